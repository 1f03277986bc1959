#include "ai_context/text.h"
#include "ai_context/clean_answer.h"
#include "core/unicode.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(unicode::trim_white_space("  \t\n word \r"), "word");
    // NO-BREAK SPACE, IDEOGRAPHIC SPACE, LINE SEPARATOR are white space.
    EXPECT_EQ(unicode::trim_white_space("\xC2\xA0"
                                        "a b"
                                        "\xE3\x80\x80\xE2\x80\xA8"),
              "a b");
    // ZERO WIDTH SPACE is not.
    EXPECT_EQ(unicode::trim_white_space("\xE2\x80\x8B"
                                        "x"),
              "\xE2\x80\x8B"
              "x");
    EXPECT_EQ(unicode::trim_white_space("   "), "");
    EXPECT_EQ(unicode::trim_white_space(""), "");
}

TEST(Text, LossyUtf8ReplacesEachMaximalSubpart) {
    EXPECT_EQ(unicode::sanitize_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(unicode::sanitize_utf8("a\xFF"
                                     "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A truncated three-byte sequence is one replacement, not two.
    EXPECT_EQ(unicode::sanitize_utf8("\xE2\x82"
                                     "x"),
              "\xEF\xBF\xBD"
              "x");
    // Surrogates encoded in UTF-8 are ill-formed byte by byte.
    EXPECT_EQ(unicode::sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Text, BaseAddressLosesSpacesThenTrailingSlashes) {
    EXPECT_EQ(trim_base_address("  http://h:1/// "), "http://h:1");
    EXPECT_EQ(trim_base_address(" "), "");
}

TEST(Text, StatusWithReasonPhrase) {
    EXPECT_EQ(status_with_reason(429), "429 Too Many Requests");
    EXPECT_EQ(status_with_reason(404), "404 Not Found");
    EXPECT_EQ(status_with_reason(599), "599 <unknown status code>");
}

TEST(CleanModelAnswer, StripsWhiteSpaceAndFences) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
        {"  ```json```json{}``````  ", "{}"},
        {"```\n{}\n```", "{}"},
        {"```JSON\n{}\n```", "JSON\n{}"},
        {"plain", "plain"},
        {"\n ``` ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_model_answer(c.in), c.out) << c.in;
    EXPECT_EQ(trim_trailing_fences("x``````"), "x");
    EXPECT_EQ(trim_trailing_fences("x``"), "x``");
}

}  // namespace
}  // namespace vorlane
