# vorlane_headers(<target> <folder> [RECURSE] [EXCEPT <names>...] [ONLY <names>...])
# Makes the headers of src/<folder> reachable as "<folder>/<name>" to <target>
# and to what links it, and to nothing else: no target has src/ itself on its
# include path, so an include of a module that is not a declared dependency
# finds no file. The target's include root in the build tree holds, for each
# header, a forwarding header that includes the real one by its absolute path,
# so that diagnostics, clang-tidy's header filter and editors see the source
# tree. RECURSE takes the headers of sub-folders too (an adapter's own
# sub-folders; not those that are modules of their own). The forwarders follow
# the headers at each build, as the sources do.
function(vorlane_headers target folder)
  cmake_parse_arguments(ARG "RECURSE" "" "EXCEPT;ONLY" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/src/${folder}")
  if(ARG_ONLY)
    set(headers ${ARG_ONLY})
  elseif(ARG_RECURSE)
    file(GLOB_RECURSE headers RELATIVE "${dir}" CONFIGURE_DEPENDS "${dir}/*.h")
  else()
    file(GLOB headers RELATIVE "${dir}" CONFIGURE_DEPENDS "${dir}/*.h")
  endif()
  if(ARG_EXCEPT)
    list(REMOVE_ITEM headers ${ARG_EXCEPT})
  endif()

  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  file(GLOB_RECURSE stale RELATIVE "${root}" "${root}/*")
  foreach(header IN LISTS headers)
    # Rewritten only when its text changes, so a configure rebuilds nothing.
    file(CONFIGURE OUTPUT "${root}/${folder}/${header}"
      CONTENT "#pragma once\n#include \"${dir}/${header}\"\n" @ONLY)
    list(REMOVE_ITEM stale "${folder}/${header}")
  endforeach()
  # A header that moved away is no longer found at its old place.
  foreach(gone IN LISTS stale)
    file(REMOVE "${root}/${gone}")
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# vorlane_module(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [HEADERS_EXCEPT <names>...])
# A static library vorlane_<name> from every .cpp in the calling folder (not
# recursive), whose headers are included as "<folder>/<name>.h" with the
# folder's path below src/ (vorlane_headers). Sources are found again at each
# build, so adding a file needs no edit here. Portable modules must not
# include OS headers. DEPS are the modules its headers and sources include.
function(vorlane_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;HEADERS_EXCEPT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(vorlane_${name} STATIC ${sources})
    target_link_libraries(vorlane_${name} PUBLIC ${ARG_DEPS} PRIVATE vorlane_warnings ${ARG_PRIVATE_DEPS})
  else()
    add_library(vorlane_${name} INTERFACE)
    target_link_libraries(vorlane_${name} INTERFACE ${ARG_DEPS})
  endif()
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  vorlane_headers(vorlane_${name} "${folder}" EXCEPT ${ARG_HEADERS_EXCEPT})
endfunction()
