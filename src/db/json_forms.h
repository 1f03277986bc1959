#pragma once

// The page's JSON form of every record: compact, every member present in
// declaration order, absent optionals as null. The page parses these texts
// directly, so the escaping and the number forms are fixed here once for all
// records (look-up results, settings, stowed words, ...).
//
// The host's form is a nlohmann::json tree (std::map objects, so members come
// out sorted by key in byte order); see records.h for the look-up builders.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlane {

// Host form of an optional text: the string, or null.
nlohmann::json optional_json(const std::optional<std::string>& text);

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

// The stored form of a text list (synonym columns): a compact JSON array of
// strings, "[]" when empty.
std::string write_json_string_list(const std::vector<std::string>& items);

// Reads a stored text list. NULL, text that is not JSON, or JSON that is not
// an array made only of strings all give an empty list: a damaged column never
// fails the operation that reads it.
std::vector<std::string> read_json_string_list(const std::optional<std::string>& text);
std::vector<std::string> read_json_string_list(std::string_view text);

// A compact writer that places the commas. Usage:
//   PageJsonWriter w(out);
//   w.begin_object().key("id").int64(3).key("word").string("x").end_object();
class PageJsonWriter {
public:
    explicit PageJsonWriter(std::string& out) : m_out(out) {}

    PageJsonWriter& begin_object();
    PageJsonWriter& end_object();
    PageJsonWriter& begin_array();
    PageJsonWriter& end_array();
    PageJsonWriter& key(std::string_view name);

    PageJsonWriter& string(std::string_view text);
    PageJsonWriter& optional_string(const std::optional<std::string>& text);
    PageJsonWriter& boolean(bool value);
    PageJsonWriter& int64(std::int64_t value);
    PageJsonWriter& uint64(std::uint64_t value);
    PageJsonWriter& number(double value);
    PageJsonWriter& null();
    PageJsonWriter& string_array(const std::vector<std::string>& items);
    // Appends an already-written JSON value (another record's page form).
    PageJsonWriter& raw(std::string_view json);

    std::string& out() { return m_out; }

private:
    void before_value();

    std::string& m_out;
    // One entry per open container: whether it already holds a member.
    std::vector<bool> m_has_member;
    bool m_after_key = false;
};

}  // namespace vorlane
