#include "core/json.h"

#include <charconv>
#include <cmath>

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

namespace {

template <typename J>
void append_value(std::string& out, const J& value) {
    switch (value.type()) {
        case J::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                append_json_string(out, it.key());
                out.push_back(':');
                append_value(out, it.value());
            }
            out.push_back('}');
            return;
        }
        case J::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : value) {
                if (!first) out.push_back(',');
                first = false;
                append_value(out, item);
            }
            out.push_back(']');
            return;
        }
        case J::value_t::string:
            append_json_string(out, value.template get_ref<const typename J::string_t&>());
            return;
        case J::value_t::null:
            out += "null";
            return;
        case J::value_t::boolean:
            out += value.template get<bool>() ? "true" : "false";
            return;
        case J::value_t::number_integer:
            append_json_int(out, value.template get<std::int64_t>());
            return;
        case J::value_t::number_unsigned:
            append_json_uint(out, value.template get<std::uint64_t>());
            return;
        case J::value_t::binary: {
            const auto& raw = value.get_binary();
            if (raw.has_subtype() && raw.subtype() == kRawJsonSubtype) {
                out.append(raw.begin(), raw.end());
                return;
            }
            break;
        }
        default:
            break;
    }
    // Floating-point numbers in the library's own form.
    out += value.dump(-1, ' ', false, J::error_handler_t::replace);
}

}  // namespace

template <typename J>
void append_compact_json(std::string& out, const J& value) {
    append_value(out, value);
}

template void append_compact_json<PageJson>(std::string&, const PageJson&);
template void append_compact_json<HostJson>(std::string&, const HostJson&);

}  // namespace vorlane
