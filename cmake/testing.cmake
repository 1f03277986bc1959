if(CMAKE_CROSSCOMPILING)
  # Debian ships GoogleTest as source; the cross-build compiles it for Windows.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# vorlane_test(<name> SOURCES <files>... [LIBS <targets>...] [LABELS <labels>...] [ENV <k=v>...]
#              [TIMEOUT <seconds>])
# One GoogleTest executable; on the native build each test case becomes a CTest
# test. Cross-built executables are run under wine by scripts/test.sh.
function(vorlane_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock vorlane_warnings)
  # The modules' headers come with LIBS, as for a module; tests/ has the shared test code.
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    VORLANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VORLANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(CMAKE_CROSSCOMPILING)
    set_property(GLOBAL APPEND PROPERTY VORLANE_WINE_TESTS "$<TARGET_FILE:${name}>")
  else()
    set(props)
    if(ARG_TIMEOUT)
      # Over the test command's default for every case of a slow executable;
      # first, as the labels' list is flattened after it.
      list(APPEND props TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_LABELS)
      list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    if(ARG_ENV)
      # gtest_discover_tests flattens list-valued properties, so the variables
      # reach the tests through env(1), used for discovery and for every run.
      set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${ARG_ENV})
    endif()
    if(props)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
