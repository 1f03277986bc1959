#include "capture/filter.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlane {
namespace {

struct FilterCase {
    const char* name;
    std::string text;
    bool paragraph;
    std::optional<std::string> expected;  // nullopt: rejected
};

std::string repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

// Three prose lines holding `symbols` of the density characters in `length` characters.
std::string prose_with_symbols(std::size_t length, int symbols) {
    std::string text = "one line of words\nanother line of words\nthird ";
    text += repeat("<", symbols);
    while (text.size() < length) text += "a";
    return text;
}

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, AcceptsOrRejects) {
    const auto& c = GetParam();
    EXPECT_EQ(filter_selection_text(c.text, c.paragraph), c.expected) << c.name;
}

const std::string k180 = repeat("a", 180);
const std::string k1500 = repeat("b", 1500);
// Accented letters count once each: 180 characters, 360 bytes.
const std::string k180Accented = repeat("\xC3\xA9", 180);

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTable,
    ::testing::Values(
        FilterCase{"trimmed", "  word \t\n", false, "word"},
        FilterCase{"trimmed non-breaking space", "\xC2\xA0word\xE2\x80\x83", false, "word"},
        FilterCase{"empty", "", false, std::nullopt},
        FilterCase{"white space only", " \r\n\t ", false, std::nullopt},
        FilterCase{"180 chars pass", k180, false, k180},
        FilterCase{"181 chars rejected", k180 + "a", false, std::nullopt},
        FilterCase{"180 accented chars pass", k180Accented, false, k180Accented},
        FilterCase{"two lines pass", "one\r\ntwo", false, "one\r\ntwo"},
        FilterCase{"three lines rejected", "one\ntwo\nthree", false, std::nullopt},
        FilterCase{"empty middle line counts", "one\n\nthree", false, std::nullopt},
        FilterCase{"1500 chars in paragraph mode", k1500, true, k1500},
        FilterCase{"1501 chars in paragraph mode", k1500 + "b", true, std::nullopt},
        FilterCase{"25 lines in paragraph mode", repeat("w\n", 24) + "w", true, repeat("w\n", 24) + "w"},
        FilterCase{"26 lines in paragraph mode", repeat("w\n", 25) + "w", true, std::nullopt},
        FilterCase{"three code lines", "int a = 1;\nint b = 2;\nreturn a;", true, std::nullopt},
        FilterCase{"code markers", "import os\nx => y\nstd::cout", true, std::nullopt},
        FilterCase{"one brace in prose", "Some prose here {\nmore prose here\nand the end", true,
                   "Some prose here {\nmore prose here\nand the end"},
        FilterCase{"two code lines in paragraph mode", "int a = 1;\nint b = 2;", true,
                   "int a = 1;\nint b = 2;"},
        FilterCase{"dense symbols rejected", prose_with_symbols(100, 8), true, std::nullopt},
        FilterCase{"sparse symbols pass", prose_with_symbols(200, 8), true, prose_with_symbols(200, 8)},
        FilterCase{"seven symbols pass", prose_with_symbols(60, 7), true, prose_with_symbols(60, 7)},
        FilterCase{"symbol share is floored", prose_with_symbols(150, 8), true,
                   prose_with_symbols(150, 8)},  // 800 / 150 = 5.33 -> 5, not above 5
        FilterCase{"half the lines code", "a = 1;\nprose words here\nb = 2;\nmore prose words", true,
                   std::nullopt},
        FilterCase{"code in normal mode passes", "let x = y;", false, "let x = y;"},
        FilterCase{"web address", "https://example.org", false, std::nullopt},
        FilterCase{"web address in capitals", "HTTP://EXAMPLE.ORG", false, std::nullopt},
        FilterCase{"www with dot", "www.example.org", false, std::nullopt},
        FilterCase{"www without dot", "wwwhat", false, "wwwhat"},
        FilterCase{"file address", "File://x", false, std::nullopt},
        FilterCase{"drive path backslash", "C:\\Users", false, std::nullopt},
        FilterCase{"drive path slash", "d:/tmp", false, std::nullopt},
        FilterCase{"colon then letter", "a:b", false, "a:b"},
        FilterCase{"network path", "\\\\server\\share", false, std::nullopt},
        FilterCase{"root path", "/usr", false, std::nullopt},
        FilterCase{"slash word", "/word", false, std::nullopt},
        FilterCase{"number", "12345", false, std::nullopt},
        FilterCase{"punctuation", "!?...", false, std::nullopt},
        FilterCase{"accented word", "caf\xC3\xA9", false, "caf\xC3\xA9"},
        FilterCase{"cyrillic word", "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE", false,
                   "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE"},
        FilterCase{"greek word", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", false,
                   "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82"}),
    [](const ::testing::TestParamInfo<FilterCase>& param_info) {
        std::string name = param_info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(FilterMargins, WhatTheTrimTookOffIsKeptAndARejectedTextLeavesThemAlone) {
    TextMargins margins;
    EXPECT_EQ(filter_selection_text("  word \t\n", false, &margins), "word");
    EXPECT_EQ(margins, (TextMargins{"  ", " \t\n"}));
    EXPECT_EQ(filter_selection_text("\xC2\xA0word", false, &margins), "word");
    EXPECT_EQ(margins, (TextMargins{"\xC2\xA0", ""}));
    margins = {"x", "y"};
    EXPECT_FALSE(filter_selection_text(" /usr/bin ", false, &margins));
    EXPECT_EQ(margins, (TextMargins{"x", "y"}));
}

TEST(HasLetter, FindsAnyAlphabeticCharacter) {
    EXPECT_TRUE(has_letter("42 apples"));
    EXPECT_TRUE(has_letter("\xE6\xBC\xA2"));  // a CJK ideograph is alphabetic
    EXPECT_FALSE(has_letter("3.14 - 2"));
    EXPECT_FALSE(has_letter(""));
}

}  // namespace
}  // namespace vorlane
