#pragma once

// Text helpers shared by the context AI and the local-model setup.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/http.h"

namespace vorlane {

// A server base address: trimmed of white space, then of every trailing "/".
std::string trim_base_address(std::string_view endpoint);

// "404 Not Found"; "<unknown status code>" in place of a phrase the code lacks.
std::string status_with_reason(int status);

bool is_success_status(int status);

// Bodies are read whole into memory, so each is bounded: a broken or hostile
// peer must not exhaust memory with an endless one. A model's answer or a
// model list is a few kilobytes; an error body is only quoted in a message.
inline constexpr std::size_t kMaxBodyBytes = 4u * 1024u * 1024u;
inline constexpr std::size_t kMaxErrorBodyBytes = 64u * 1024u;

// The secret as it is, and as a JSON text may quote it (non-ASCII characters
// as \u escapes in either letter case, "/" as "\/"): a service that echoes a
// refused key back inside its JSON error must not carry it past redaction.
std::vector<SecretText> secret_forms(std::string_view secret);

// "4 MiB", "64 KiB" or "100 bytes".
std::string byte_size_text(std::size_t bytes);

// The whole body, or the failure that broke it off; a body (declared or
// received) longer than `limit` is refused without reading the rest.
Result<std::string> read_whole_body(HttpResponse& response, std::size_t limit = kMaxBodyBytes);

// The whole body as text for an error message: ill-formed UTF-8 replaced, an
// unreadable body counting as empty, one past `limit` described instead.
std::string read_body_text_lossy(HttpResponse& response, std::size_t limit = kMaxErrorBodyBytes);

}  // namespace vorlane
