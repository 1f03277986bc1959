#pragma once

// Small UTF-8 scanning helpers shared by the look-up's text analyses. The
// ASCII cases are answered inline; the Unicode tables only for the rest.

#include <string_view>

#include "core/unicode.h"

namespace vorlane::text_scan {

inline bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return unicode::is_alphanumeric(c);
}

inline bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return unicode::is_white_space(c);
}

inline bool is_word_char(char32_t c) { return is_alphanumeric(c); }

// The code point that ends just before byte `end` (end > 0); `start`, when
// given, receives where it begins.
inline char32_t code_point_before(std::string_view text, std::size_t end, std::size_t* start_out = nullptr) {
    std::size_t start = end - 1;
    for (int back = 0; start > 0 && back < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80;
         ++back)
        --start;
    std::size_t pos = start;
    char32_t c = unicode::next_code_point(text, pos);
    if (pos != end) {
        // A stray continuation byte: take it as one broken character.
        start = end - 1;
        c = unicode::kReplacement;
    }
    if (start_out) *start_out = start;
    return c;
}

}  // namespace vorlane::text_scan
