# vorlane_embed_assets(<target> FUNCTION <cxx_function_name> DIR <folder> [DEPENDS <targets or files>...])
#
# Adds to <target> a generated source defining
# `const vorlane::AssetTable& <cxx_function_name>()` (a name like
# `vorlane::page_assets` is declared in its namespace) with every file below
# <folder>, brotli-compressed, served by shell/assets.h. The generated file
# lives in the build tree; the tool reruns when a file below <folder> changes,
# appears or goes. DEPENDS names what produces the folder (for example the
# page build's target), when the build makes it.
#
# The tool runs on the build machine: the cross-build builds a host copy of
# tools/embed_assets with the host's compiler first.
function(vorlane_embed_assets target)
  cmake_parse_arguments(ARG "" "FUNCTION;DIR" "DEPENDS" ${ARGN})
  if(NOT ARG_FUNCTION OR NOT ARG_DIR)
    message(FATAL_ERROR "vorlane_embed_assets(${target}) needs FUNCTION and DIR")
  endif()
  get_filename_component(dir "${ARG_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${ARG_FUNCTION}" stem)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${stem}_assets.cpp")

  if(CMAKE_CROSSCOMPILING)
    vorlane_host_embed_tool(tool tool_target)
  else()
    set(tool vorlane-embed-assets)
    set(tool_target vorlane-embed-assets)
  endif()

  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${tool} "${ARG_FUNCTION}" "${dir}" "${out}" "${out}.d"
    DEPFILE "${out}.d"
    DEPENDS ${tool_target} ${ARG_DEPENDS}
    COMMENT "Embedding ${dir} as ${ARG_FUNCTION}()"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # The table's types (shell/assets.h).
  target_link_libraries(${target} PRIVATE vorlane_shell_port)
endfunction()

# The host build of the tool, made once per build tree.
function(vorlane_host_embed_tool out_tool out_target)
  set(bin "${PROJECT_BINARY_DIR}/_host_tools/embed_assets")
  set(exe "${bin}/vorlane-embed-assets")
  if(NOT TARGET vorlane_host_embed_assets)
    include(ExternalProject)
    ExternalProject_Add(vorlane_host_embed_assets
      SOURCE_DIR "${PROJECT_SOURCE_DIR}/tools/embed_assets"
      BINARY_DIR "${bin}"
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS "${exe}")
  endif()
  set(${out_tool} "${exe}" PARENT_SCOPE)
  set(${out_target} vorlane_host_embed_assets PARENT_SCOPE)
endfunction()
