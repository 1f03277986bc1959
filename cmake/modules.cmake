# vorlane_module(<name> [DEPS <targets>...])
# A static library vorlane_<name> from every .cpp in the calling folder (not
# recursive). Sources are found again at each build, so adding a file needs no
# edit here. Portable modules must not include OS headers.
function(vorlane_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(vorlane_${name} STATIC ${sources})
    target_include_directories(vorlane_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(vorlane_${name} PUBLIC ${ARG_DEPS} PRIVATE vorlane_warnings ${ARG_PRIVATE_DEPS})
  else()
    add_library(vorlane_${name} INTERFACE)
    target_include_directories(vorlane_${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(vorlane_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
