#pragma once

// Unicode properties and case mapping from tables generated at build time out
// of Debian's unicode-data, so Windows and Linux share one implementation.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlane::unicode {

inline constexpr char32_t kReplacement = 0xFFFD;

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
// A number character: general category Nd, Nl or No (what Rust's
// char::is_numeric tests), so '٣' and '½' count.
bool is_numeric(char32_t c);
// Alphabetic or numeric.
bool is_alphanumeric(char32_t c);

// Full case mapping with the unconditional special casings (ß -> SS, İ -> i̇)
// and final-sigma handling in to_lower (Σ -> ς after a cased letter when no
// cased letter follows, case-ignorable characters skipped). Ill-formed input
// sequences come out as U+FFFD.
std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);
// Simple one-to-one mapping of a single code point; unmapped ones come back.
char32_t simple_lower(char32_t c);
char32_t simple_upper(char32_t c);

// Decoding: ill-formed sequences become U+FFFD (one per maximal subpart).
// Encoding: surrogates, values above U+10FFFF and unpaired UTF-16 surrogate
// units become U+FFFD.
std::u32string utf8_to_utf32(std::string_view utf8);
std::string utf32_to_utf8(std::u32string_view text);
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);
void append_utf8(std::string& out, char32_t c);
// Replaces ill-formed sequences by U+FFFD; valid input comes back unchanged.
std::string sanitize_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Decodes the code point starting at `pos`, advancing `pos` past it (past the
// maximal subpart for an ill-formed sequence, which gives U+FFFD). Call with
// pos < utf8.size(); at the end it answers U+FFFD and leaves `pos` alone.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

// The number of code points (Unicode scalar values once decoded).
std::size_t count_code_points(std::string_view utf8);
// The text without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace vorlane::unicode
