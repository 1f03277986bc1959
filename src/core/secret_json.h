#pragma once

// Reading JSON text that may carry a secret (a page call with the API key).

#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlane {

// As nlohmann::json::parse(text, nullptr, false), a discarded value for text
// that is not one JSON value, but the reader's own buffers are left holding
// nothing of the text when they are freed. The parsed strings are the
// caller's to wipe.
nlohmann::json parse_json_wiping(std::string_view text);

}  // namespace vorlane
