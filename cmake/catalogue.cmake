# catalogue.cmake - the message catalogue from the sources (cmake -P).
#   MODE=pot    writes the template of every text the sources look up (OUT)
#   MODE=check  the test: po/korrin.pot is the sources' template, and every
#               catalogue (po/*.po) translates each of its texts, none fuzzy,
#               and holds nothing the sources no longer look up (OUT: a folder)
# The texts are the calls plat::Tr(context, id) and plat::TrNoop(context, id).
cmake_minimum_required(VERSION 3.20)

function(write_template out)
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
  list(SORT _files)
  list(JOIN _files "\n" _list)
  get_filename_component(_dir ${out} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  file(WRITE ${out}.files "${_list}\n")
  execute_process(COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword --keyword=Tr:1c,2
                          --keyword=TrNoop:1c,2 --add-comments=TRANSLATORS: --add-location=file
                          --sort-by-file --package-name=korrin --package-version=${VERSION}
                          --msgid-bugs-address=https://github.com/korrin/korrin/issues
                          --copyright-holder=korrin --files-from=${out}.files -o ${out}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "xgettext failed")
  endif()
  file(REMOVE ${out}.files)
  # The date would make every run a change.
  file(READ ${out} _pot)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\\\\n\"\n" "" _pot "${_pot}")
  file(WRITE ${out} "${_pot}")
endfunction()

if(MODE STREQUAL "pot")
  write_template(${OUT})
  return()
endif()

set(_failed FALSE)
write_template(${OUT}/korrin.pot)
file(READ ${OUT}/korrin.pot _fresh)
file(READ ${SOURCE_DIR}/po/korrin.pot _kept)
if(NOT _fresh STREQUAL _kept)
  message(SEND_ERROR "po/korrin.pot is not the sources' template: run cmake --build BUILD --target korrin-pot")
  set(_failed TRUE)
endif()
file(GLOB _pos ${SOURCE_DIR}/po/*.po)
foreach(po ${_pos})
  get_filename_component(_name ${po} NAME)
  # Every text of the sources, translated (msgcmp counts untranslated and fuzzy
  # entries as missing).
  execute_process(COMMAND ${MSGCMP} ${po} ${OUT}/korrin.pot RESULT_VARIABLE _rc
                  ERROR_VARIABLE _err OUTPUT_QUIET)
  if(NOT _rc EQUAL 0)
    message(SEND_ERROR "po/${_name}: texts of the sources missing or untranslated:\n${_err}")
    set(_failed TRUE)
  endif()
  execute_process(COMMAND ${MSGATTRIB} --only-fuzzy --no-obsolete ${po} OUTPUT_VARIABLE _fuzzy)
  if(NOT _fuzzy STREQUAL "")
    message(SEND_ERROR "po/${_name}: fuzzy entries (check and unmark them):\n${_fuzzy}")
    set(_failed TRUE)
  endif()
  # Entries the sources no longer look up: merged onto the template, they are
  # what becomes obsolete.
  execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching --no-wrap -o ${OUT}/${_name} ${po} ${OUT}/korrin.pot
                  RESULT_VARIABLE _rc)
  execute_process(COMMAND ${MSGATTRIB} --only-obsolete --no-wrap ${OUT}/${_name} OUTPUT_VARIABLE _stale)
  if(NOT _rc EQUAL 0 OR NOT _stale STREQUAL "")
    message(SEND_ERROR "po/${_name}: entries no source looks up (remove them):\n${_stale}")
    set(_failed TRUE)
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "the catalogues do not match the sources")
endif()
message(STATUS "catalogues match the sources: ${_pos}")
