# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> [-DHEADER=<include>] -P embed_file.cmake
# Writes a C++ source whose vorlane::<name>() returns the file's bytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
set(include_line "")
if(HEADER)
  set(include_line "#include \"${HEADER}\"\n")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n${include_line}#include <string_view>\n\nnamespace vorlane {\n\n"
  "namespace {\nconstexpr char kData[${size}] = {\n    ${bytes}\n};\n}  // namespace\n\n"
  "std::string_view ${FUNCTION}() { return {kData, sizeof(kData)}; }\n\n}  // namespace vorlane\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
