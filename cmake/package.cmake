# The Windows package: `cmake --build --preset mingw --target vorlane_package`
# makes <build>/vorlane-<version>-windows-x64.zip holding vorlane.exe and
# vorlane-clipboard-keeper.exe beside it,
# resources/lexicon.db with the data notices, and the notices of the code
# built into the executable. The cross-build cannot build the dictionary (its
# builder is a host tool), so it takes the one a native build made.
set(VORLANE_PACKAGE_LEXICON "" CACHE FILEPATH "lexicon.db for the Windows package (built by a native build)")
if(NOT VORLANE_PACKAGE_LEXICON)
  foreach(candidate linux-release linux-debug)
    if(EXISTS "${PROJECT_SOURCE_DIR}/build/${candidate}/resources/lexicon.db")
      set(package_lexicon "${PROJECT_SOURCE_DIR}/build/${candidate}/resources/lexicon.db")
      break()
    endif()
  endforeach()
else()
  set(package_lexicon "${VORLANE_PACKAGE_LEXICON}")
endif()
if(NOT package_lexicon)
  set(package_lexicon "${PROJECT_SOURCE_DIR}/build/linux-release/resources/lexicon.db")
endif()

set(VORLANE_PACKAGE_ZIP "${PROJECT_BINARY_DIR}/vorlane-${PROJECT_VERSION}-windows-x64.zip")
file(GLOB package_notices CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*.txt" "${PROJECT_SOURCE_DIR}/resources/*.md")
add_custom_target(vorlane_package
  COMMAND "${CMAKE_COMMAND}"
          -DEXE=$<TARGET_FILE:vorlane>
          -DKEEPER=$<TARGET_FILE:vorlane-clipboard-keeper>
          -DLEXICON=${package_lexicon}
          "-DDATA_NOTICES=${package_notices}"
          "-DCODE_NOTICES=${VORLANE_DEPS_DIR}/iltorb/brotli/LICENSE=brotli-LICENSE.txt;/usr/share/doc/nlohmann-json3-dev/copyright=nlohmann-json-copyright.txt"
          -DSTAGE=${PROJECT_BINARY_DIR}/package
          -DZIP=${VORLANE_PACKAGE_ZIP}
          -P "${PROJECT_SOURCE_DIR}/cmake/package_zip.cmake"
  DEPENDS vorlane vorlane-clipboard-keeper
  COMMENT "Packaging ${VORLANE_PACKAGE_ZIP}"
  VERBATIM)
