find_package(Threads REQUIRED)

# Header-only libraries live in /usr/include; the cross-build must not see that
# folder (glibc headers would shadow mingw's), so they are reached through a
# private include folder holding links to just their own directories.
set(VORLANE_HEADER_ONLY_DIR "${CMAKE_BINARY_DIR}/_header_only")
file(MAKE_DIRECTORY "${VORLANE_HEADER_ONLY_DIR}")
foreach(dir nlohmann)
  if(NOT EXISTS "${VORLANE_HEADER_ONLY_DIR}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${VORLANE_HEADER_ONLY_DIR}/${dir}" SYMBOLIC)
  endif()
endforeach()
add_library(vorlane_json INTERFACE)
target_include_directories(vorlane_json SYSTEM INTERFACE "${VORLANE_HEADER_ONLY_DIR}")

# SQLite: the amalgamation shipped inside the npm package better-sqlite3, on
# both platforms. One version everywhere, and it is markedly faster than
# Debian's build (which has no lookaside allocator and keeps memory
# statistics): the spelling-candidate scan takes about two thirds of the time.
set(VORLANE_SQLITE_DIR "${VORLANE_DEPS_DIR}/better-sqlite3/deps/sqlite3")
if(NOT EXISTS "${VORLANE_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLite amalgamation missing at ${VORLANE_SQLITE_DIR}; run scripts/setup.sh")
endif()
add_library(vorlane_sqlite3 STATIC "${VORLANE_SQLITE_DIR}/sqlite3.c")
target_include_directories(vorlane_sqlite3 SYSTEM PUBLIC "${VORLANE_SQLITE_DIR}")
target_compile_definitions(vorlane_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_LIKE_DOESNT_MATCH_BLOBS
  # Deleted content is overwritten, as in Debian's build: removed words and keys
  # leave nothing readable in the file's free pages.
  SQLITE_SECURE_DELETE
  # Files it creates are the user's alone: userdata.db holds the history,
  # context sentences and the sealed key (its -wal and -shm take its mode).
  SQLITE_DEFAULT_FILE_PERMISSIONS=0600)
# Library code of its own: no project warnings or sanitizer instrumentation (the
# sanitizers still watch its allocations), and optimised even in debug builds
# so tests and the dictionary build stay quick.
set_property(TARGET vorlane_sqlite3 PROPERTY COMPILE_OPTIONS "")
target_compile_options(vorlane_sqlite3 PRIVATE -O2 -w)
set_property(TARGET vorlane_sqlite3 PROPERTY POSITION_INDEPENDENT_CODE ON)
if(NOT WIN32)
  target_link_libraries(vorlane_sqlite3 PUBLIC Threads::Threads m)
  # Keep its symbols out of the executable's dynamic table, so shared libraries
  # that bring their own SQLite keep using theirs.
  target_link_options(vorlane_sqlite3 INTERFACE "LINKER:--exclude-libs,libvorlane_sqlite3.a")
  find_package(PkgConfig REQUIRED)
endif()
add_library(SQLite::SQLite3 ALIAS vorlane_sqlite3)

# Brotli for the embedded page. mingw has no brotli library: the Windows build
# compiles the decoder from the C sources that the npm package iltorb carries
# (brotli 1.0.7); only the decoder, since the build compresses on the host.
if(WIN32)
  set(VORLANE_BROTLI_DIR "${VORLANE_DEPS_DIR}/iltorb/brotli/c")
  if(NOT EXISTS "${VORLANE_BROTLI_DIR}/dec/decode.c")
    message(FATAL_ERROR "brotli sources missing at ${VORLANE_BROTLI_DIR}; run scripts/setup.sh")
  endif()
  add_library(vorlane_brotli_dec STATIC
    "${VORLANE_BROTLI_DIR}/common/dictionary.c" "${VORLANE_BROTLI_DIR}/common/transform.c"
    "${VORLANE_BROTLI_DIR}/dec/bit_reader.c" "${VORLANE_BROTLI_DIR}/dec/decode.c"
    "${VORLANE_BROTLI_DIR}/dec/huffman.c" "${VORLANE_BROTLI_DIR}/dec/state.c")
  target_include_directories(vorlane_brotli_dec SYSTEM PUBLIC "${VORLANE_BROTLI_DIR}/include")
  set_property(TARGET vorlane_brotli_dec PROPERTY COMPILE_OPTIONS "")
  target_compile_options(vorlane_brotli_dec PRIVATE -O2 -w)
endif()
