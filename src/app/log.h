#pragma once

// The desktop program's log subscriber and status lines on standard output.
// The filter is fixed ("vorlane=info"): the program's own records at info and
// above, nothing from libraries, whatever the environment says.

#include "app/services.h"

namespace vorlane {

// Colour unless NO_COLOR holds a non-empty value.
bool log_colour_wanted(const char* no_color);

// One log line: time, level, target, message; colour codes when asked.
std::string format_log_line(const char* level, const std::string& message, bool colour);

AppOutput make_standard_output();

}  // namespace vorlane
