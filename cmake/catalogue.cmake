# catalogue.cmake - the message catalogues against what they translate (cmake -P).
#   MODE=pot    writes the templates into the source tree: po/korrin.pot, every
#               text the sources look up (plat::Tr(context, id), plat::TrNoop),
#               and po/desktop/korrin-desktop.pot, the desktop entry's and the
#               metainfo's texts
#   MODE=check  the test: the templates are those of today's sources, and every
#               catalogue (po/*.po, po/desktop/*.po) translates each text of its
#               template, none fuzzy, and holds nothing the template lacks; the
#               metainfo names every language (OUT: a folder to work in)
cmake_minimum_required(VERSION 3.20)

set(_common --from-code=UTF-8 --add-location=file --sort-by-file --package-name=korrin
            --package-version=${VERSION} --msgid-bugs-address=https://github.com/korrin/korrin/issues
            --copyright-holder=korrin)

function(run_xgettext out)
  get_filename_component(_dir ${out} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  execute_process(COMMAND ${XGETTEXT} ${_common} ${ARGN} -o ${out}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "xgettext failed for ${out}")
  endif()
  # The date would make every run a change.
  file(READ ${out} _pot)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\\\\n\"\n" "" _pot "${_pot}")
  file(WRITE ${out} "${_pot}")
endfunction()

function(write_templates folder)
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
  list(SORT _files)
  list(JOIN _files "\n" _list)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/sources.txt "${_list}\n")
  run_xgettext(${folder}/korrin.pot --language=C++ --keyword --keyword=Tr:1c,2 --keyword=TrNoop:1c,2
               --add-comments=TRANSLATORS: --files-from=${folder}/sources.txt)
  file(REMOVE ${folder}/sources.txt)
  run_xgettext(${folder}/desktop/korrin-desktop.pot data/korrin.desktop.in data/korrin.installed.desktop.in
               data/korrin.metainfo.xml.in)
endfunction()

if(MODE STREQUAL "pot")
  write_templates(${SOURCE_DIR}/po)
  return()
endif()

set(_failed FALSE)
write_templates(${OUT})
foreach(template korrin.pot desktop/korrin-desktop.pot)
  file(READ ${OUT}/${template} _fresh)
  file(READ ${SOURCE_DIR}/po/${template} _kept)
  if(NOT _fresh STREQUAL _kept)
    message(SEND_ERROR "po/${template} is not the sources' template: run cmake --build BUILD --target korrin-pot")
    set(_failed TRUE)
  endif()
endforeach()

file(GLOB _pos ${SOURCE_DIR}/po/*.po)
file(GLOB _desktop_pos ${SOURCE_DIR}/po/desktop/*.po)
foreach(po ${_pos} ${_desktop_pos})
  file(RELATIVE_PATH _name ${SOURCE_DIR} ${po})
  if(po IN_LIST _pos)
    set(_template ${OUT}/korrin.pot)
  else()
    set(_template ${OUT}/desktop/korrin-desktop.pot)
  endif()
  # Every text of the template, translated (msgcmp counts untranslated and fuzzy
  # entries as missing).
  execute_process(COMMAND ${MSGCMP} ${po} ${_template} RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_QUIET)
  if(NOT _rc EQUAL 0)
    message(SEND_ERROR "${_name}: texts missing or untranslated:\n${_err}")
    set(_failed TRUE)
  endif()
  execute_process(COMMAND ${MSGATTRIB} --only-fuzzy --no-obsolete ${po} OUTPUT_VARIABLE _fuzzy)
  if(NOT _fuzzy STREQUAL "")
    message(SEND_ERROR "${_name}: fuzzy entries (check and unmark them):\n${_fuzzy}")
    set(_failed TRUE)
  endif()
  # Entries no longer looked up: merged onto the template, they become obsolete.
  get_filename_component(_base ${po} NAME)
  execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching --no-wrap -o ${OUT}/merged-${_base} ${po} ${_template}
                  RESULT_VARIABLE _rc)
  execute_process(COMMAND ${MSGATTRIB} --only-obsolete --no-wrap ${OUT}/merged-${_base} OUTPUT_VARIABLE _stale)
  if(NOT _rc EQUAL 0 OR NOT _stale STREQUAL "")
    message(SEND_ERROR "${_name}: entries nothing looks up (remove them):\n${_stale}")
    set(_failed TRUE)
  endif()
endforeach()

# The metainfo tells software centres the game's languages: its own and each catalogue's.
file(READ ${SOURCE_DIR}/data/korrin.metainfo.xml.in _metainfo)
foreach(language ja ${_pos})
  get_filename_component(language ${language} NAME_WE)
  if(NOT _metainfo MATCHES "<lang>${language}</lang>")
    message(SEND_ERROR "data/korrin.metainfo.xml.in: <languages> lacks <lang>${language}</lang>")
    set(_failed TRUE)
  endif()
endforeach()
# A desktop catalogue that LINGUAS does not name is never used.
file(STRINGS ${SOURCE_DIR}/po/desktop/LINGUAS _linguas REGEX "^[^#]")
foreach(po ${_desktop_pos})
  get_filename_component(language ${po} NAME_WE)
  if(NOT language IN_LIST _linguas)
    message(SEND_ERROR "po/desktop/LINGUAS does not name ${language}")
    set(_failed TRUE)
  endif()
endforeach()

if(_failed)
  message(FATAL_ERROR "the catalogues do not match what they translate")
endif()
message(STATUS "the catalogues match what they translate")
