#include "db/json_forms.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/unicode.h"

namespace vorlane {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80) {
            // Re-encoding the decoded code point keeps valid UTF-8 byte for byte
            // and turns an ill-formed sequence into U+FFFD.
            unicode::append_utf8(out, unicode::next_code_point(text, pos));
            continue;
        }
        ++pos;
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 0x08:
                out += "\\b";
                break;
            case 0x09:
                out += "\\t";
                break;
            case 0x0A:
                out += "\\n";
                break;
            case 0x0C:
                out += "\\f";
                break;
            case 0x0D:
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 0xF]);
                } else {
                    out.push_back(static_cast<char>(byte));
                }
        }
    }
    out.push_back('"');
}

void append_json_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) {
        out += "null";
        return;
    }
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    auto exp = text.find('e');
    if (exp == std::string_view::npos) {
        out += text;
        if (text.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    // to_chars writes printf-style exponents ("1e+21", "1e-07"); JSON's
    // shortest form has neither the plus sign nor the padding zero.
    out += text.substr(0, exp + 1);
    auto digits = text.substr(exp + 1);
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        if (digits[0] == '-') out.push_back('-');
        digits.remove_prefix(1);
    }
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    out += digits;
}

void append_json_int(std::string& out, std::int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

void append_json_uint(std::string& out, std::uint64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

void PageJsonWriter::before_value() {
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (!m_has_member.empty()) {
        if (m_has_member.back()) m_out.push_back(',');
        m_has_member.back() = true;
    }
}

PageJsonWriter& PageJsonWriter::begin_object() {
    before_value();
    m_out.push_back('{');
    m_has_member.push_back(false);
    return *this;
}

PageJsonWriter& PageJsonWriter::end_object() {
    m_out.push_back('}');
    if (!m_has_member.empty()) m_has_member.pop_back();
    return *this;
}

PageJsonWriter& PageJsonWriter::begin_array() {
    before_value();
    m_out.push_back('[');
    m_has_member.push_back(false);
    return *this;
}

PageJsonWriter& PageJsonWriter::end_array() {
    m_out.push_back(']');
    if (!m_has_member.empty()) m_has_member.pop_back();
    return *this;
}

PageJsonWriter& PageJsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(m_out, name);
    m_out.push_back(':');
    m_after_key = true;
    return *this;
}

PageJsonWriter& PageJsonWriter::string(std::string_view text) {
    before_value();
    append_json_string(m_out, text);
    return *this;
}

PageJsonWriter& PageJsonWriter::optional_string(const std::optional<std::string>& text) {
    return text ? string(*text) : null();
}

PageJsonWriter& PageJsonWriter::boolean(bool value) {
    before_value();
    m_out += value ? "true" : "false";
    return *this;
}

PageJsonWriter& PageJsonWriter::int64(std::int64_t value) {
    before_value();
    append_json_int(m_out, value);
    return *this;
}

PageJsonWriter& PageJsonWriter::uint64(std::uint64_t value) {
    before_value();
    append_json_uint(m_out, value);
    return *this;
}

PageJsonWriter& PageJsonWriter::number(double value) {
    before_value();
    append_json_double(m_out, value);
    return *this;
}

PageJsonWriter& PageJsonWriter::null() {
    before_value();
    m_out += "null";
    return *this;
}

PageJsonWriter& PageJsonWriter::string_array(const std::vector<std::string>& items) {
    begin_array();
    for (const auto& item : items) string(item);
    return end_array();
}

PageJsonWriter& PageJsonWriter::raw(std::string_view json) {
    before_value();
    m_out += json;
    return *this;
}

nlohmann::json optional_json(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

std::string write_json_string_list(const std::vector<std::string>& items) {
    std::string out;
    PageJsonWriter(out).string_array(items);
    return out;
}

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The common form of a stored list, read without a JSON tree: an array of
// strings without escapes. Anything else (escapes, other values, broken
// text) is left to the full reader, which decides as before.
bool read_plain_string_list(std::string_view text, std::vector<std::string>& items) {
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < text.size() && is_json_space(text[i])) ++i;
    };
    skip_space();
    if (i == text.size() || text[i] != '[') return false;
    ++i;
    skip_space();
    if (i < text.size() && text[i] == ']') {
        ++i;
    } else {
        for (;;) {
            if (i == text.size() || text[i] != '"') return false;
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' || static_cast<unsigned char>(text[i]) < 0x20) return false;
                ++i;
            }
            if (i == text.size()) return false;
            items.emplace_back(text.substr(start, i - start));
            ++i;
            skip_space();
            if (i == text.size()) return false;
            if (text[i] == ']') {
                ++i;
                break;
            }
            if (text[i] != ',') return false;
            ++i;
            skip_space();
        }
    }
    skip_space();
    return i == text.size() && unicode::is_valid_utf8(text);
}

}  // namespace

std::vector<std::string> read_json_string_list(std::string_view text) {
    std::vector<std::string> plain;
    if (read_plain_string_list(text, plain)) return plain;
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    std::vector<std::string> items;
    if (!parsed.is_array()) return items;
    items.reserve(parsed.size());
    for (auto& element : parsed) {
        if (!element.is_string()) return {};
        items.push_back(std::move(element.get_ref<std::string&>()));
    }
    return items;
}

std::vector<std::string> read_json_string_list(const std::optional<std::string>& text) {
    if (!text) return {};
    return read_json_string_list(std::string_view(*text));
}

}  // namespace vorlane
