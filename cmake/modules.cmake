# The modules of the tree and how they see each other.
#
# korrin_module(<target> <folder> [<folder>...]) makes a static library of the
# sources in the folders (all below one top folder of src/, the module). Its
# headers are included as "<module>/file.h", and only by the module itself and by
# what links it: the library exposes a generated include folder of its own
# (build/include/<target>) that holds one link, named after the module, to
# src/<module>. There is no include root common to all, so a header of a module
# that a target does not link is not found, and an include against the layering
# fails to build instead of creeping in.
function(korrin_module name)
  set(_srcs)
  set(_module)
  foreach(dir ${ARGN})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/src ${dir})
    string(REGEX REPLACE "/.*" "" _top "${_rel}")
    if(_module AND NOT _module STREQUAL _top)
      message(FATAL_ERROR "korrin_module(${name}): ${ARGN} are not one module")
    endif()
    set(_module ${_top})
    file(GLOB _s CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND _srcs ${_s})
  endforeach()
  if(NOT _srcs)
    message(FATAL_ERROR "korrin_module(${name}): no sources in ${ARGN}")
  endif()
  add_library(${name} STATIC ${_srcs})
  set(_inc ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${_inc})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${_module} ${_inc}/${_module} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${_inc})
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()
