#pragma once

// The JSON value of the host's wire format: objects are sorted maps, so every
// object the host writes has its keys in ascending byte order.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vorlane {

using HostJson = nlohmann::json;

// Compact text; text that is not valid UTF-8 is written with U+FFFD.
std::string dump_host_json(const HostJson& value);

// A number of a request's id kept as the text it was sent as: a binary value
// of this subtype (JSON text never yields binary values). The id is echoed
// unchanged, and a double would turn a 30-digit id into 1.2345678901234568e+29.
inline constexpr std::uint64_t kRawNumberSubtype = 0x7261;

// Compact text like dump_host_json, with raw numbers written as they were sent.
void append_echoed_json(std::string& out, const HostJson& value);

}  // namespace vorlane
