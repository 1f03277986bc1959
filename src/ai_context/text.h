#pragma once

// Text helpers shared by the context AI and the local-model setup.

#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/http.h"

namespace vorlane {

// A server base address: trimmed of white space, then of every trailing "/".
std::string trim_base_address(std::string_view endpoint);

// "404 Not Found"; "<unknown status code>" in place of a phrase the code lacks.
std::string status_with_reason(int status);

bool is_success_status(int status);

// The whole body, or the failure that broke it off.
Result<std::string> read_whole_body(HttpResponse& response);

// The whole body as text for an error message: ill-formed UTF-8 replaced, an
// unreadable body counting as empty.
std::string read_body_text_lossy(HttpResponse& response);

}  // namespace vorlane
