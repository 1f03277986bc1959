// UTF-8 decoding, the UTF-16/32 conversions and case mapping on arbitrary
// bytes: no crash, every output well-formed, and the conversions agree with
// each other (decoding the sanitized text gives what decoding the raw bytes
// gave, and so on).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/unicode.h"

using namespace vorlane::unicode;

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void check_code_point(char32_t c) {
    require(is_alphanumeric(c) == (is_alphabetic(c) || is_numeric(c)));
    require(!(is_uppercase(c) && is_lowercase(c)));
    require(!(is_white_space(c) && is_alphanumeric(c)));
    std::string one;
    append_utf8(one, simple_lower(c));
    append_utf8(one, simple_upper(c));
    require(is_valid_utf8(one));
}

void check_utf8(std::string_view bytes) {
    const std::u32string decoded = utf8_to_utf32(bytes);
    const std::string clean = sanitize_utf8(bytes);
    require(is_valid_utf8(clean));
    require(!is_valid_utf8(bytes) || clean == bytes);
    require(utf32_to_utf8(decoded) == clean);
    require(utf8_to_utf32(clean) == decoded);
    require(count_code_points(bytes) == decoded.size());
    require(utf16_to_utf8(utf8_to_utf16(bytes)) == clean);

    std::u32string stepped;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t before = pos;
        stepped.push_back(next_code_point(bytes, pos));
        require(pos > before && pos <= bytes.size());
    }
    require(stepped == decoded);
    for (char32_t c : decoded) check_code_point(c);

    // Case mapping works on the decoded text, so raw and sanitized input map
    // alike, and mapping a mapped text again changes nothing.
    const std::string lower = to_lower(bytes);
    const std::string upper = to_upper(bytes);
    require(is_valid_utf8(lower) && is_valid_utf8(upper));
    require(to_lower(clean) == lower && to_upper(clean) == upper);
    require(to_lower(lower) == lower);
    require(to_upper(upper) == upper);

    const std::string_view trimmed = trim_white_space(bytes);
    require(trimmed.data() >= bytes.data() && trimmed.data() + trimmed.size() <= bytes.data() + bytes.size());
    if (!trimmed.empty()) {
        std::size_t pos = 0;
        require(!is_white_space(next_code_point(trimmed, pos)));
    }
    require(trim_white_space(trimmed) == trimmed);
}

void check_utf16(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::string utf8 = utf16_to_utf8(units);
    require(is_valid_utf8(utf8));
    // Once the unpaired surrogates are replaced the text survives both ways.
    const std::u16string back = utf8_to_utf16(utf8);
    require(back.size() == units.size());
    require(utf16_to_utf8(back) == utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
    check_utf16(data, size);
    return 0;
}
