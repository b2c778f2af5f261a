# The page: the game compiled to WebAssembly with emscripten (emcmake cmake), written with its
# own index.html into one folder that any static server serves. Included from the top-level
# CMakeLists.txt in place of the desktop targets.
set(TROLVAN_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the page is written")

# The game's code, as the desktop programs have it. The globs name the folders old and new,
# so that files moving between them stay in.
set(WEB_GLOBS src/core/*.cpp src/resources/*.cpp src/raster/*.cpp src/formats/*.cpp
    src/village/*.cpp src/race/*.cpp src/replay/*.cpp src/render/*.cpp src/audio/*.cpp
    src/input/*.cpp src/net/*.cpp src/hud/*.cpp src/game/*.cpp src/app/*.cpp src/page/*.cpp)
# trolvan-replay's checker, which check mode runs as it is.
set(WEB_TOOL_GLOBS tools/replay/*.cpp)
# The page's own part above the game is src/page/: check mode, the media made at start, the
# launcher's forms and the villages list. The page's back end. Files and folders are the Linux back end's (POSIX calls in emscripten's
# file system), the HUD's canvas the portable rasteriser's with the browser's glyphs. There is
# no joystick and no network race (a browser cannot send UDP): those are the null back end's.
set(WEB_PLATFORM src/platform/web/entry.cpp src/platform/web/window.cpp src/platform/web/system.cpp
    src/platform/web/font_glyphs.cpp src/platform/web/gamepad.cpp src/platform/web/audio.cpp
    src/platform/linux/files.cpp src/platform/linux/process.cpp
    src/platform/raster_canvas/canvas.cpp src/platform/null/joystick.cpp src/platform/null/net.cpp)
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${WEB_GLOBS})
list(REMOVE_DUPLICATES WEB_SOURCES)
file(GLOB WEB_TOOLS CONFIGURE_DEPENDS ${WEB_TOOL_GLOBS})
list(FILTER WEB_TOOLS EXCLUDE REGEX ".*/main\\.cpp$")

add_executable(trolvan ${WEB_SOURCES} ${WEB_TOOLS} ${WEB_PLATFORM})
target_include_directories(trolvan PRIVATE src tools/replay)
set_target_properties(trolvan PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TROLVAN_WEB_OUT})
math(EXPR TROLVAN_VERSION_NUMBER
     "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}")
set_source_files_properties(${WEB_SOURCES} PROPERTIES
  COMPILE_DEFINITIONS TROLVAN_VERSION_NUMBER=${TROLVAN_VERSION_NUMBER})

# The media are made in the page at start by mediagen's generators (page/media.cpp):
# nothing to download.
file(GLOB WEB_MEDIAGEN CONFIGURE_DEPENDS tools/mediagen/*.cpp)
list(FILTER WEB_MEDIAGEN EXCLUDE REGEX ".*/main\\.cpp$")
target_sources(trolvan PRIVATE ${WEB_MEDIAGEN})
target_include_directories(trolvan PRIVATE tools/mediagen)

# What the page calls; the game draws with OpenGL 1.1 through emscripten's emulation on
# WebGL 1.
set(WEB_EXPORTS _main,_trolvan_check,_trolvan_make_media,_trolvan_command,_trolvan_pick_file)
string(APPEND WEB_EXPORTS ",_trolvan_frames_shown,_trolvan_fill_sound,_trolvan_add_village")
string(APPEND WEB_EXPORTS ",_trolvan_village_report,_trolvan_villages,_trolvan_choose_village")
string(APPEND WEB_EXPORTS ",_trolvan_setting,_trolvan_set_setting,_trolvan_control_text")
string(APPEND WEB_EXPORTS ",_trolvan_settings_layout")
target_link_options(trolvan PRIVATE "SHELL:-s LEGACY_GL_EMULATION=1"
                    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/src/platform/web/page.js")
set_property(TARGET trolvan APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/page.js)
target_link_options(trolvan PRIVATE -O2
  "SHELL:-s ENVIRONMENT=web" "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s EXPORTED_FUNCTIONS=${WEB_EXPORTS}"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=ccall,FS,addRunDependency,removeRunDependency" -lidbfs.js)

# The page itself: emcc's own page is not used.
add_custom_command(OUTPUT ${TROLVAN_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/index.html
          ${TROLVAN_WEB_OUT}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/index.html)
add_custom_target(web_page ALL DEPENDS ${TROLVAN_WEB_OUT}/index.html)
