# Install rules, laid out as Debian lays out a game (debian/ packages them).
#
#   cmake --install build --prefix P     (any P, chosen at install time)
#     P/games/korrin, P/games/korrin-replay   the launcher (finds the rest beside
#                                         itself) and the replay verifier
#     P/lib/games/korrin/korrin           the game program
#     P/share/games/korrin/               the game data (the game's working folder)
#     P/share/applications/, P/share/icons/hicolor/*/apps/, P/share/metainfo/,
#     P/share/man/man6/, P/share/doc/korrin/
#   dpkg-buildpackage -b                  korrin (the programs) and korrin-data (all)
#
# The launcher's paths are relative to its own folder, so the tree can be moved.
set(KORRIN_APP_ID io.github.korrin.korrin)
set(KORRIN_INSTALL_BIN_DIR games)
set(KORRIN_INSTALL_GAME_DIR lib/games/korrin)
set(KORRIN_INSTALL_DATA_DIR share/games/korrin)

# The game tells its installed data folder (which it never writes to) by this path
# from its own folder.
file(RELATIVE_PATH _data_from_game /x/${KORRIN_INSTALL_GAME_DIR} /x/${KORRIN_INSTALL_DATA_DIR})
target_compile_definitions(kplat_core PRIVATE KORRIN_DATA_FROM_GAME="${_data_from_game}"
                                              KORRIN_APP_ID="${KORRIN_APP_ID}")

add_executable(korrin_installed_launcher ${CMAKE_SOURCE_DIR}/src/launcher/launcher.cpp
                                         ${CMAKE_SOURCE_DIR}/src/platform/core/process.cpp)
target_include_directories(korrin_installed_launcher PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(korrin_installed_launcher PRIVATE
  KORRIN_INSTALLED_GAME="../${KORRIN_INSTALL_GAME_DIR}/korrin"
  KORRIN_INSTALLED_DATA="../${KORRIN_INSTALL_DATA_DIR}")
set_target_properties(korrin_installed_launcher PROPERTIES OUTPUT_NAME korrin
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installed)

install(TARGETS korrin_installed_launcher RUNTIME DESTINATION ${KORRIN_INSTALL_BIN_DIR})
install(TARGETS korrin RUNTIME DESTINATION ${KORRIN_INSTALL_GAME_DIR})
# The generated data, without the game program and what a development run leaves.
install(DIRECTORY ${KORRIN_BIN_DIR}/ DESTINATION ${KORRIN_INSTALL_DATA_DIR}
        PATTERN korrin EXCLUDE PATTERN locale EXCLUDE PATTERN "*.stamp" EXCLUDE PATTERN "zzz.txt" EXCLUDE
        PATTERN "*.tmp" EXCLUDE PATTERN "*.log" EXCLUDE)
foreach(tool korrin-replay)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${KORRIN_INSTALL_BIN_DIR})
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
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION share/doc/korrin)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/korrin.6 ${CMAKE_SOURCE_DIR}/docs/man/korrin-replay.6
        DESTINATION share/man/man6)

# The bitmap icons the desktops look for first, made from the SVG at build time.
find_program(KORRIN_RSVG_CONVERT rsvg-convert REQUIRED)
set(_icons)
foreach(size 16 32 48 64 128 256 512)
  set(_png ${CMAKE_BINARY_DIR}/installed/icons/${size}x${size}/${KORRIN_APP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/installed/icons/${size}x${size}
    COMMAND ${KORRIN_RSVG_CONVERT} -w ${size} -h ${size} -o ${_png} ${CMAKE_SOURCE_DIR}/data/korrin.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/data/korrin.svg VERBATIM)
  list(APPEND _icons ${_png})
  install(FILES ${_png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(korrin_icons ALL DEPENDS ${_icons})

