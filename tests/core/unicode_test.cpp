#include "core/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane::unicode {
namespace {

// Shows bytes as hex in failure messages; most cases are not printable.
std::string hex(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : s) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct PropertyCase {
    char32_t c;
    const char* what;
    bool white, alpha, upper, lower, numeric;
};

TEST(UnicodeProperties, TrickyCharacters) {
    const std::vector<PropertyCase> cases = {
        {U'a', "ASCII small", false, true, false, true, false},
        {U'Z', "ASCII capital", false, true, true, false, false},
        {U'7', "ASCII digit", false, false, false, false, true},
        {U'_', "underscore", false, false, false, false, false},
        {U' ', "space", true, false, false, false, false},
        {U'\t', "tab", true, false, false, false, false},
        {U'\r', "carriage return", true, false, false, false, false},
        {0x1C, "file separator: not White_Space", false, false, false, false, false},
        {0x85, "next line", true, false, false, false, false},
        {0xA0, "no-break space", true, false, false, false, false},
        {0x2028, "line separator", true, false, false, false, false},
        {0x3000, "ideographic space", true, false, false, false, false},
        {0x200B, "zero width space: not White_Space", false, false, false, false, false},
        {0xFEFF, "byte-order mark: not White_Space", false, false, false, false, false},
        {U'ß', "sharp s", false, true, false, true, false},
        {U'İ', "capital I with dot", false, true, true, false, false},
        {U'Σ', "capital sigma", false, true, true, false, false},
        {U'ς', "final sigma", false, true, false, true, false},
        {U'Ж', "Cyrillic capital", false, true, true, false, false},
        {U'ж', "Cyrillic small", false, true, false, true, false},
        {0x01C5, "titlecase Dž: neither upper nor lower", false, true, false, false, false},
        {0x02B0, "modifier letter h: Lowercase by Other_Lowercase", false, true, false, true, false},
        {0x2160, "Roman numeral one: Uppercase and numeric", false, true, true, false, true},
        {0x0301, "combining acute: not alphabetic", false, false, false, false, false},
        {0x0345, "combining ypogegrammeni: alphabetic lowercase", false, true, false, true, false},
        {U'中', "CJK ideograph", false, true, false, false, false},
        {U'٣', "Arabic-Indic three", false, false, false, false, true},
        {U'½', "vulgar half", false, false, false, false, true},
        {U'²', "superscript two", false, false, false, false, true},
        {0x1D7D8, "mathematical double-struck zero (astral)", false, false, false, false, true},
        {0x10400, "Deseret capital (astral)", false, true, true, false, false},
        {0x1F600, "emoji", false, false, false, false, false},
        {0xD800, "surrogate", false, false, false, false, false},
        {0x110000, "beyond Unicode", false, false, false, false, false},
        {0xFFFFFFFF, "far beyond Unicode", false, false, false, false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(is_white_space(t.c), t.white);
        EXPECT_EQ(is_alphabetic(t.c), t.alpha);
        EXPECT_EQ(is_uppercase(t.c), t.upper);
        EXPECT_EQ(is_lowercase(t.c), t.lower);
        EXPECT_EQ(is_numeric(t.c), t.numeric);
        EXPECT_EQ(is_alphanumeric(t.c), t.alpha || t.numeric);
    }
}

TEST(UnicodeProperties, AsciiAgreesWithTables) {
    // The ASCII shortcuts must give what the tables give for the same bytes.
    for (char32_t c = 0; c < 0x80; ++c) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        EXPECT_EQ(is_alphabetic(c), letter);
        EXPECT_EQ(is_numeric(c), c >= '0' && c <= '9');
        EXPECT_EQ(is_white_space(c), c == ' ' || (c >= 9 && c <= 13));
        EXPECT_EQ(simple_lower(c), c >= 'A' && c <= 'Z' ? c + 32 : c);
        EXPECT_EQ(simple_upper(c), c >= 'a' && c <= 'z' ? c - 32 : c);
    }
}

struct CaseCase {
    const char* what;
    const char* input;
    const char* lower;
    const char* upper;
};

TEST(UnicodeCase, FullMappingOfTexts) {
    const std::vector<CaseCase> cases = {
        {"ASCII", "Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!"},
        {"empty", "", "", ""},
        {"sharp s grows to SS", "Straße", "straße", "STRASSE"},
        {"capital I with dot lowers to i + combining dot", "İstanbul", "i\u0307stanbul", "İSTANBUL"},
        {"dotless i", "ı", "ı", "I"},
        {"ligatures expand", "ﬁﬂ ﬀ ﬃ", "ﬁﬂ ﬀ ﬃ", "FIFL FF FFI"},
        {"n preceded by apostrophe", "ŉ", "ŉ", "ʼN"},
        {"Greek with ypogegrammeni", "ᾳ", "ᾳ", "ΑΙ"},
        {"Greek with dialytika and tonos", "ΐ", "ΐ", "\u0399\u0308\u0301"},
        {"titlecase digraph", "ǅ", "ǆ", "Ǆ"},
        {"Cyrillic", "Привет, МИР", "привет, мир", "ПРИВЕТ, МИР"},
        {"Greek word", "ΑΘΗΝΑ", "αθηνα", "ΑΘΗΝΑ"},
        {"combining marks are kept", "E\u0301COLE", "e\u0301cole", "E\u0301COLE"},
        {"precomposed accented", "ÉCOLE à", "école à", "ÉCOLE À"},
        {"Deseret (astral)", "\U00010400\U00010428", "\U00010428\U00010428", "\U00010400\U00010400"},
        {"Kelvin sign lowers to k", "\u212A", "k", "\u212A"},
        {"digits and symbols untouched", "٣½€", "٣½€", "٣½€"},
        {"ill-formed bytes become U+FFFD",
         "A\xFF"
         "B",
         "a\uFFFD"
         "b",
         "A\uFFFD"
         "B"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(to_lower(t.input), t.lower) << hex(to_lower(t.input));
        EXPECT_EQ(to_upper(t.input), t.upper) << hex(to_upper(t.input));
    }
}

TEST(UnicodeCase, FinalSigma) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ΟΔΟΣ", "οδος"},          // end of word
        {"ΟΔΟΣ ΚΑΙ", "οδος και"},  // before a space
        {"ΟΔΟΣ.", "οδος."},        // before punctuation
        {"ΣΟΦΙΑ", "σοφια"},        // word start: medial form
        {"ΑΣΑ", "ασα"},            // inside a word
        {"Σ", "σ"},                // alone: no cased letter before
        {" Σ ", " σ "},            // alone between spaces
        {"ΑΣ\u0301", "ας\u0301"},  // a combining mark after is ignorable
        {"Α\u0301Σ", "α\u0301ς"},  // and before as well
        {"Α'Σ", "α'ς"},            // apostrophe is case-ignorable
        {"Α'ΣΑ", "α'σα"},          // ... so the next letter still counts
        {"AΣ", "aς"},              // any cased letter counts, Latin too
        {"1Σ", "1σ"},              // a digit is not cased
        {"ΑΣΣ", "ασς"},            // the first is medial, the second final
        {"ΑΣ\xFF", "ας\uFFFD"},    // an ill-formed byte is not cased
    };
    for (const auto& [input, lower] : cases) {
        EXPECT_EQ(to_lower(input), lower) << input;
    }
}

TEST(UnicodeCase, SimpleMappings) {
    const std::vector<std::tuple<char32_t, char32_t, char32_t>> cases = {
        // c, simple_lower, simple_upper
        {U'A', U'a', U'A'},       {U'ß', U'ß', U'ß'},  // full upper is SS; simple has none
        {U'İ', U'i', U'İ'},                            // simple lower drops the dot
        {U'Σ', U'σ', U'Σ'},       {U'ς', U'ς', U'Σ'},          {U'ǅ', U'ǆ', U'Ǆ'},
        {0x0100, 0x0101, 0x0100},  // alternating capital/small block
        {0x0101, 0x0101, 0x0100}, {0x012F, 0x012F, 0x012E},    {U'ÿ', U'ÿ', 0x0178},
        {0x212A, U'k', 0x212A},   {0x10400, 0x10428, 0x10400}, {0x1E921, 0x1E943, 0x1E921},  // Adlam
        {U'中', U'中', U'中'},    {0xD800, 0xD800, 0xD800},    {0x110000, 0x110000, 0x110000},
    };
    for (const auto& [c, lower, upper] : cases) {
        EXPECT_EQ(simple_lower(c), lower) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(simple_upper(c), upper) << std::hex << static_cast<unsigned>(c);
    }
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::u32string decoded;
};

TEST(UnicodeUtf8, IllFormedBecomesReplacementPerMaximalSubpart) {
    const char32_t R = kReplacement;
    const std::vector<DecodeCase> cases = {
        {"ASCII", "abc", U"abc"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"é€😀"},
        {"boundaries", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         U"\x7F\x80\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
        {"NUL is kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"0xFF",
         "a\xFF"
         "b",
         {U'a', R, U'b'}},
        {"0xFE", "\xFE", {R}},
        {"lone continuation bytes", "\x80\xBF", {R, R}},
        {"overlong slash, two bytes", "\xC0\xAF", {R, R}},
        {"overlong NUL, two bytes", "\xC1\x80", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"surrogate encoded", "\xED\xA0\x80", {R, R, R}},
        {"surrogate pair encoded", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"F5 lead", "\xF5\x80\x80\x80", {R, R, R, R}},
        {"truncated two-byte at end", "a\xC3", {U'a', R}},
        {"truncated three-byte at end", "\xE2\x82", {R}},
        {"truncated four-byte at end", "\xF0\x9F\x98", {R}},
        {"truncated then ASCII",
         "\xE2\x82"
         "a",
         {R, U'a'}},
        {"truncated then a new lead", "\xF0\x9F\xC3\xA9", {R, U'é'}},
        {"Unicode's own example",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(utf8_to_utf32(t.bytes), t.decoded);
        const bool valid = t.decoded.find(R) == std::u32string::npos;
        EXPECT_EQ(is_valid_utf8(t.bytes), valid);
        const std::string clean = sanitize_utf8(t.bytes);
        EXPECT_EQ(clean, utf32_to_utf8(t.decoded)) << hex(clean);
        EXPECT_TRUE(is_valid_utf8(clean));
        if (valid) {
            EXPECT_EQ(clean, t.bytes);
        }
        EXPECT_EQ(count_code_points(t.bytes), t.decoded.size());
        // The stepping decoder walks the same subparts.
        std::u32string stepped;
        for (std::size_t pos = 0; pos < t.bytes.size();) stepped.push_back(next_code_point(t.bytes, pos));
        EXPECT_EQ(stepped, t.decoded);
        // UTF-16 goes through the same decoding.
        EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(t.bytes)), clean);
    }
}

TEST(UnicodeUtf8, NextCodePointAdvancesAndStopsAtEnd) {
    const std::string s = "\xC3\xA9\xE2\x82";
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(s, pos), U'é');
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(next_code_point(s, pos), kReplacement);
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(next_code_point(s, pos), kReplacement);
    EXPECT_EQ(pos, 4u);
}

TEST(UnicodeUtf16, UnpairedSurrogatesBecomeReplacement) {
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"héllo", "h\xC3\xA9llo"},
        {u"😀", "\xF0\x9F\x98\x80"},
        {{0xD83D}, "\xEF\xBF\xBD"},  // lone high at end
        {{0xDE00, u'a'},
         "\xEF\xBF\xBD"
         "a"},  // lone low
        {{0xD83D, u'a'},
         "\xEF\xBF\xBD"
         "a"},                                                       // high before ASCII
        {{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a pair
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},              // reversed pair
    };
    for (const auto& [units, utf8] : cases) {
        EXPECT_EQ(utf16_to_utf8(units), utf8) << hex(utf16_to_utf8(units));
    }
    EXPECT_EQ(utf8_to_utf16("a😀é"), (std::u16string{u'a', 0xD83D, 0xDE00, 0xE9}));
}

TEST(UnicodeUtf32, InvalidScalarsBecomeReplacement) {
    EXPECT_EQ(utf32_to_utf8(U"a€😀"), "a\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(utf32_to_utf8(std::u32string{0xD800, 0x110000, U'b'}),
              "\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    std::string out;
    append_utf8(out, 0xDFFF);
    append_utf8(out, 0x10FFFF);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xF4\x8F\xBF\xBF");
    EXPECT_EQ(utf8_to_utf16(utf32_to_utf8(std::u32string{0xDC00})), u"\uFFFD");
}

TEST(UnicodeText, TrimWhiteSpace) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  word\t\n", "word"},
        {"\xC2\xA0\xE3\x80\x80word\xE3\x80\x80", "word"},  // NBSP and U+3000
        {"\xE2\x80\xA8 a b \xC2\x85", "a b"},              // line separator, next line
        {"\xE2\x80\x8Bword", "\xE2\x80\x8Bword"},          // zero width space stays
        {" \t ", ""},
        {"", ""},
        {"word\x80 ", "word\x80"},                   // ill-formed bytes are not white space
        {"\xE2\x80\x80\x80", "\x80"},                // U+2000, then a stray byte
        {"a\xE2\x80\x80\x80", "a\xE2\x80\x80\x80"},  // the stray byte ends it
        {"\xF0\xE2\x80\x80", "\xF0"},                // a lone lead, then U+2000
    };
    for (const auto& [input, trimmed] : cases) {
        EXPECT_EQ(trim_white_space(input), trimmed) << hex(input);
    }
}

}  // namespace
}  // namespace vorlane::unicode
