# Install rules and CPack: a Debian package from the Linux build tree, a zip from the Windows
# one. `make package` runs cpack in both.
set(TROLVAN_MAINTAINER "Tarnwick Software <games@tarnwick-software.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME trolvan-races)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnwick Software")
set(CPACK_PACKAGE_CONTACT ${TROLVAN_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# A player's saved options and settings in the build tree's media folder are not part of the
# game, nor the maps a player put into its villages folder: the shipped villages are named.
set(MEDIA_INSTALL_EXCLUDE PATTERN "options.opt*" EXCLUDE PATTERN "settings.txt*" EXCLUDE
    PATTERN "villages" EXCLUDE PATTERN "replays" EXCLUDE)
set(SHIPPED_VILLAGES ${MEDIA_DIR}/villages/riverside.bmp ${MEDIA_DIR}/villages/market.bmp)

if(WIN32)
  # A portable folder: the program, its media beside it and a short README.
  install(TARGETS trolvan RUNTIME DESTINATION .)
  if(TARGET trolvan-mapcheck)
    install(TARGETS trolvan-mapcheck RUNTIME DESTINATION .)
  endif()
  install(TARGETS trolvan-replay RUNTIME DESTINATION .)
  install(DIRECTORY ${MEDIA_DIR}/ DESTINATION media ${MEDIA_INSTALL_EXCLUDE})
  install(FILES ${SHIPPED_VILLAGES} DESTINATION media/villages)
  configure_file(${PACKAGING_SOURCE}/README.txt ${PACKAGING_DIR}/README.txt @ONLY
                 NEWLINE_STYLE WIN32)
  install(FILES ${PACKAGING_DIR}/README.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME trolvan-races-${PROJECT_VERSION}-windows)
else()
  # Laid out as Debian lays out games; the game finds share/games/trolvan-races/media from
  # games/ by itself.
  install(TARGETS trolvan RUNTIME DESTINATION games)
  if(TARGET trolvan-mapcheck)
    install(TARGETS trolvan-mapcheck RUNTIME DESTINATION games)
  endif()
  install(TARGETS trolvan-replay RUNTIME DESTINATION games)
  install(DIRECTORY ${MEDIA_DIR}/ DESTINATION share/games/trolvan-races/media
          ${MEDIA_INSTALL_EXCLUDE})
  install(FILES ${SHIPPED_VILLAGES} DESTINATION share/games/trolvan-races/media/villages)
  install(FILES ${PACKAGING_SOURCE}/trolvan-races.desktop DESTINATION share/applications)
  # What software centres show: named after its component id, as AppStream asks.
  set(APPSTREAM_ID example.tarnwick_software.trolvan_races)
  configure_file(${PACKAGING_SOURCE}/trolvan-races.metainfo.xml
                 ${PACKAGING_DIR}/${APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PACKAGING_DIR}/${APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)

  # The desktop icons are the game's own icon, drawn by mediagen at the menus' sizes and the
  # larger ones software centres and high-resolution menus show.
  set(package_outputs)
  foreach(size 32 48 64 128 256)
    set(png ${PACKAGING_DIR}/trolvan-races-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_DIR}
      COMMAND ${MEDIAGEN_EXE} --icon-png ${size} ${png}
      DEPENDS ${MEDIAGEN_TARGET} ${MEDIAGEN_SOURCES}
      COMMENT "Drawing the ${size} x ${size} desktop icon")
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME trolvan-races.png)
    list(APPEND package_outputs ${png})
  endforeach()

  # Debian wants the manual page and the changelog compressed, without name or time stamp.
  set(manual_pages trolvan.6 trolvan-replay.6)
  if(TARGET trolvan-mapcheck)
    list(APPEND manual_pages trolvan-mapcheck.6)
  endif()
  foreach(page ${manual_pages})
    configure_file(${PACKAGING_SOURCE}/${page} ${PACKAGING_DIR}/${page} @ONLY)
  endforeach()
  configure_file(${PACKAGING_SOURCE}/changelog ${PACKAGING_DIR}/changelog @ONLY)
  configure_file(${PACKAGING_SOURCE}/copyright ${PACKAGING_DIR}/copyright @ONLY)
  foreach(file ${manual_pages} changelog)
    add_custom_command(OUTPUT ${PACKAGING_DIR}/${file}.gz
      COMMAND gzip -9 -n -k -f ${PACKAGING_DIR}/${file}
      DEPENDS ${PACKAGING_DIR}/${file}
      COMMENT "Compressing ${file}")
    list(APPEND package_outputs ${PACKAGING_DIR}/${file}.gz)
  endforeach()
  add_custom_target(package_files ALL DEPENDS ${package_outputs})
  list(TRANSFORM manual_pages APPEND .gz)
  list(TRANSFORM manual_pages PREPEND ${PACKAGING_DIR}/)
  install(FILES ${manual_pages} DESTINATION share/man/man6)
  install(FILES ${PACKAGING_DIR}/copyright ${PACKAGING_DIR}/changelog.gz
          DESTINATION share/doc/trolvan-races)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 3-D van race round a lowland village")
  # Debian's lines stay under 80 characters.
  set(CPACK_PACKAGE_DESCRIPTION "\
Four boxy vans race three laps round a sunny lowland village of nipa huts,
palms, fences and a water buffalo. The player drives the blue van with the
mouse, the keyboard, a game pad or a joystick, the computer drives the other
three. Vans bump into each other and into the buildings, every engine is heard
from where it is, and a small panel shows the starting light, the speed, the
race time, the laps and the winner.
.
Three villages come with the game and a player may paint more. A cup races
them in turn for points, a time trial races a ghost of the player's best race,
every race is kept as a replay, each village keeps its best lap and best race,
and up to four players race over the network.")
  # The libraries come from what the binary really links; the HUD draws with DejaVu Sans.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-dejavu-extra")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
