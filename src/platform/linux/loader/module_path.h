#pragma once

#include <string>

namespace vorlane {

// `file_name` in the folder of the running executable (/proc/self/exe), so
// the modules are found wherever the program was copied.
std::string module_beside_executable(const char* file_name);

}  // namespace vorlane
