# The page: the game compiled to WebAssembly with emscripten (emcmake cmake), written with its
# own index.html into one folder that any static server serves. Included from the top-level
# CMakeLists.txt in place of the desktop targets.
#
# The media come from the native build's mediagen (TROLVAN_HOST_TOOLS), as for the Windows
# build; the page carries only what the race reads (the models' footprints and the villages).
set(TROLVAN_HOST_TOOLS "" CACHE PATH "Folder holding the native mediagen")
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

# The media the race reads, packed into trolvan.data and mounted below /game/media.
set(WEB_MEDIA ${CMAKE_BINARY_DIR}/media)
set(WEB_MEDIA_STAMP ${CMAKE_BINARY_DIR}/media.stamp)
add_custom_command(OUTPUT ${WEB_MEDIA_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WEB_MEDIA}
  COMMAND ${TROLVAN_HOST_TOOLS}/mediagen ${WEB_MEDIA}
  COMMAND ${CMAKE_COMMAND} -E touch ${WEB_MEDIA_STAMP}
  DEPENDS ${TROLVAN_HOST_TOOLS}/mediagen
  COMMENT "Writing the media folder of the page")
add_custom_target(web_media DEPENDS ${WEB_MEDIA_STAMP})
add_dependencies(trolvan web_media)
set(WEB_PACKED skyDome lstreet sstreet trolvan wheel kubo wall fence store carabao house watertower
    roof palm palmleaf)
set(WEB_PRELOAD "")
foreach(model ${WEB_PACKED})
  list(APPEND WEB_PRELOAD "SHELL:--preload-file ${WEB_MEDIA}/${model}.a3f@/game/media/${model}.a3f")
endforeach()
list(APPEND WEB_PRELOAD "SHELL:--preload-file ${WEB_MEDIA}/map.bmp@/game/media/map.bmp"
     "SHELL:--preload-file ${WEB_MEDIA}/villages@/game/media/villages")

target_link_options(trolvan PRIVATE -O2 ${WEB_PRELOAD}
  "SHELL:-s ENVIRONMENT=web" "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s EXPORTED_FUNCTIONS=_main,_trolvan_check"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=ccall,FS")
set_property(TARGET trolvan APPEND PROPERTY LINK_DEPENDS ${WEB_MEDIA_STAMP})

# The page itself: emcc's own page is not used.
add_custom_command(OUTPUT ${TROLVAN_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/index.html
          ${TROLVAN_WEB_OUT}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/index.html)
add_custom_target(web_page ALL DEPENDS ${TROLVAN_WEB_OUT}/index.html)
