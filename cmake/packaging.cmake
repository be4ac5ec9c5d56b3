# Install rules and the Debian package.
#
#   cmake --install build --prefix P     (any P, chosen at install time)
#     P/bin/korrin                        the launcher: finds the rest beside itself
#     P/lib/korrin/korrin                 the game program
#     P/share/korrin/                     the game data (the game's working folder)
#     P/share/applications/, P/share/icons/hicolor/scalable/apps/, P/share/metainfo/
#   cd build && cpack -G DEB              korrin_<version>_<arch>.deb for /usr
#
# The launcher's paths are relative to its own folder, so the tree can be moved.
set(KORRIN_APP_ID io.github.korrin.korrin)
set(KORRIN_INSTALL_GAME_DIR lib/korrin)
set(KORRIN_INSTALL_DATA_DIR share/korrin)

# The game tells its installed data folder (which it never writes to) by this path
# from its own folder.
file(RELATIVE_PATH _data_from_game /x/${KORRIN_INSTALL_GAME_DIR} /x/${KORRIN_INSTALL_DATA_DIR})
target_compile_definitions(kplat_core PRIVATE KORRIN_DATA_FROM_GAME="${_data_from_game}")

add_executable(korrin_installed_launcher ${CMAKE_SOURCE_DIR}/src/launcher/launcher.cpp
                                         ${CMAKE_SOURCE_DIR}/src/platform/core/process.cpp)
target_include_directories(korrin_installed_launcher PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(korrin_installed_launcher PRIVATE
  KORRIN_INSTALLED_GAME="../${KORRIN_INSTALL_GAME_DIR}/korrin"
  KORRIN_INSTALLED_DATA="../${KORRIN_INSTALL_DATA_DIR}")
set_target_properties(korrin_installed_launcher PROPERTIES OUTPUT_NAME korrin
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installed)

install(TARGETS korrin_installed_launcher RUNTIME DESTINATION bin)
install(TARGETS korrin RUNTIME DESTINATION ${KORRIN_INSTALL_GAME_DIR})
# The generated data, without the game program and what a development run leaves.
install(DIRECTORY ${KORRIN_BIN_DIR}/ DESTINATION ${KORRIN_INSTALL_DATA_DIR}
        PATTERN korrin EXCLUDE PATTERN locale EXCLUDE PATTERN "*.stamp" EXCLUDE PATTERN "zzz.txt" EXCLUDE
        PATTERN "*.tmp" EXCLUDE PATTERN "*.log" EXCLUDE)
foreach(tool korrin-replay)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
  endif()
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/data/korrin.installed.desktop.in
               ${CMAKE_BINARY_DIR}/installed/${KORRIN_APP_ID}.desktop.in @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/korrin.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/installed/${KORRIN_APP_ID}.metainfo.xml.in @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/installed/${KORRIN_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/korrin.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${KORRIN_APP_ID}.svg)
install(FILES ${CMAKE_BINARY_DIR}/installed/${KORRIN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/korrin)

set(CPACK_PACKAGE_NAME korrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "korrin maintainers <korrin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D flying-car racing game (VELGRANE)")
set(CPACK_PACKAGE_DESCRIPTION "Race flying cars round five 3D courses for a set number of laps, alone or two\nplayers on a split screen; record a race and watch the replay.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)  # the debug information stays in the build
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/korrin/korrin")
# The libraries the programs link (Xlib and its MIT-SHM extension directly, for the
# window path), by their Debian 12 package names, and the data
# the game reads at run time: a Japanese font for its texts, a GM SoundFont for the music.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0 (>= 2.0.14), libx11-6, libxext6, libfreetype6, libfontconfig1, fonts-ipafont-gothic, libfluidsynth3, fluid-soundfont-gm, libenet7, libsodium23, zlib1g")
include(CPack)
