# The page: the game compiled to WebAssembly with emscripten (emcmake cmake), written with its
# own index.html into one folder that any static server serves. Included from the top-level
# CMakeLists.txt in place of the desktop targets.
set(TROLVAN_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the page is written")

# The portable code below game/. The globs name the folders old and new, so that files moving
# between them stay in.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS
  src/core/*.cpp src/resources/*.cpp src/raster/*.cpp src/formats/*.cpp src/village/*.cpp
  src/race/*.cpp src/replay/*.cpp src/render/bmp.cpp)
# The checker of trolvan-replay, which check mode runs as it is.
list(APPEND WEB_SOURCES tools/replay/check.cpp)
# Files and folders are POSIX calls in emscripten's file system, as on Linux; no devices yet.
file(GLOB WEB_PLATFORM CONFIGURE_DEPENDS src/platform/null/*.cpp src/platform/web/*.cpp)
list(APPEND WEB_PLATFORM src/platform/linux/files.cpp src/platform/linux/process.cpp)

add_executable(trolvan ${WEB_SOURCES} ${WEB_PLATFORM})
target_include_directories(trolvan PRIVATE src tools/replay)
set_target_properties(trolvan PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TROLVAN_WEB_OUT})

# The media are made in the page at start by mediagen's generators (platform/web/media.cpp):
# nothing to download.
file(GLOB WEB_MEDIAGEN CONFIGURE_DEPENDS tools/mediagen/*.cpp)
list(FILTER WEB_MEDIAGEN EXCLUDE REGEX ".*/main\\.cpp$")
target_sources(trolvan PRIVATE ${WEB_MEDIAGEN})
target_include_directories(trolvan PRIVATE tools/mediagen)

target_link_options(trolvan PRIVATE -O2
  "SHELL:-s ENVIRONMENT=web" "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s EXPORTED_FUNCTIONS=_main,_trolvan_check,_trolvan_make_media"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=ccall,FS")

# The page itself: emcc's own page is not used.
add_custom_command(OUTPUT ${TROLVAN_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/index.html
          ${TROLVAN_WEB_OUT}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/index.html)
add_custom_target(web_page ALL DEPENDS ${TROLVAN_WEB_OUT}/index.html)
