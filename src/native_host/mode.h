#pragma once

#include <string>
#include <vector>

namespace vorlane {

// True when the command line (program path first) was written by a browser
// starting its native-messaging host, or asks for host mode by hand.
bool is_native_host_invocation(const std::vector<std::string>& args);

}  // namespace vorlane
