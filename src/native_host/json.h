#pragma once

// The JSON value of the host's wire format: objects are sorted maps, so every
// object the host writes has its keys in ascending byte order.

#include <nlohmann/json.hpp>

namespace vorlane {

using HostJson = nlohmann::json;

// Compact text; text that is not valid UTF-8 is written with U+FFFD.
std::string dump_host_json(const HostJson& value);

}  // namespace vorlane
