// Character properties from the generated flag table, with ASCII answered
// before any table is touched since most look-ups are ASCII.

#include "core/unicode.h"
#include "core/unicode_tables.h"

namespace vorlane::unicode {

namespace {

bool has(char32_t c, std::uint8_t flag) { return (tables::flags_of(c) & flag) != 0; }
bool ascii_letter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return has(c, tables::kWhiteSpace);
}

bool is_alphabetic(char32_t c) {
    if (c < 0x80) return ascii_letter(c);
    return has(c, tables::kAlphabetic);
}

bool is_uppercase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return has(c, tables::kUppercase);
}

bool is_lowercase(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    return has(c, tables::kLowercase);
}

bool is_numeric(char32_t c) {
    if (c < 0x80) return ascii_digit(c);
    return has(c, tables::kNumeric);
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return ascii_letter(c) || ascii_digit(c);
    return has(c, tables::kAlphabetic | tables::kNumeric);
}

}  // namespace vorlane::unicode
