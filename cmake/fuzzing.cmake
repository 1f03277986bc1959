# libFuzzer targets, built only with VORLANE_FUZZ=ON (the fuzz preset, clang).
#
# The whole tree is compiled with coverage instrumentation and the sanitizers
# so that a fuzz target finds faults in the libraries it links, not only in its
# own few lines; the libraries themselves link as usual. Each target links
# libFuzzer's main and ends up in ${PROJECT_BINARY_DIR}/fuzz/<name>, where
# scripts/test.sh runs every executable for a short bounded time, seeded from
# fuzz/corpus/<name>/ when that folder exists.
if(NOT VORLANE_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VORLANE_FUZZ needs clang (cmake --preset fuzz)")
endif()

# UndefinedBehaviorSanitizer as well, and fatal: a report that only prints
# would never make libFuzzer stop and keep the input.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# vorlane_fuzz(<name> SOURCES <files>... [LIBS <targets>...])
# One libFuzzer executable; its sources define LLVMFuzzerTestOneInput.
function(vorlane_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vorlane_warnings)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
endfunction()
