#pragma once

// The one JSON writer of the program. Every record is built once as a tree
// (a template over the two tree types below) and written compactly here: the
// page's answers and events, the host's answers, the request bodies.
//
// PageJson keeps members in the order they were set (the page's records list
// their fields in declaration order); HostJson keeps its objects sorted by key
// in byte order (the host's answers, the request bodies).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlane {

using PageJson = nlohmann::ordered_json;
using HostJson = nlohmann::json;

// Compact text: no spaces or line breaks; strings as append_json_string
// writes them; text kept by raw_json written as it is.
template <typename J>
void append_compact_json(std::string& out, const J& value);
template <typename J>
std::string compact_json(const J& value) {
    std::string out;
    append_compact_json(out, value);
    return out;
}
extern template void append_compact_json<PageJson>(std::string&, const PageJson&);
extern template void append_compact_json<HostJson>(std::string&, const HostJson&);

// A value already written as JSON text, kept in a tree and written unchanged:
// a binary value of this subtype (parsed JSON text never yields binary values).
inline constexpr std::uint64_t kRawJsonSubtype = 0x7261;
template <typename J>
J raw_json(std::string_view text) {
    return J::binary(typename J::binary_t::container_type(text.begin(), text.end()), kRawJsonSubtype);
}

// The optional as its value, or null.
template <typename J, typename T>
J optional_value(const std::optional<T>& value) {
    return value ? J(*value) : J();
}

// Appends `text` as a JSON string: '"' and '\\' escaped with a backslash,
// \b \t \n \f \r by their short escapes, other bytes below 0x20 as \u00xx
// (lower-case hex); everything else, '/' and non-ASCII included, as it is.
// Ill-formed UTF-8 is written as U+FFFD so the text stays valid JSON.
void append_json_string(std::string& out, std::string_view text);

// Shortest decimal form that reads back to the same double; a whole value
// keeps a fraction (0.0, 3.0); NaN and infinities become null.
void append_json_double(std::string& out, double value);

void append_json_int(std::string& out, std::int64_t value);
void append_json_uint(std::string& out, std::uint64_t value);

}  // namespace vorlane
