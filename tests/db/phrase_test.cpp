#include "db/phrase.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorlane {
namespace {

std::vector<std::string> originals(const PhraseAnalysis& analysis) {
    std::vector<std::string> out;
    for (const auto& fix : analysis.clutter_fixes) out.push_back(fix.original);
    return out;
}

TEST(PhraseAnalysisTest, FixesAndSimplifiedPhrase) {
    struct Case {
        std::string input;
        std::vector<std::string> fixes;
        std::optional<std::string> simplified;
    };
    const Case cases[] = {
        {"In order to win, we must make a decision",
         {"in order to", "make a decision"},
         "To win, we must decide"},
        {"We did this in order to help and in order to learn",
         {"in order to"},
         "We did this to help and in order to learn"},
        // Phrases count only as whole words: no "very bad" in "every badge".
        {"every badge", {}, std::nullopt},
        {"everyday very badly", {}, std::nullopt},
        {"hello world", {}, std::nullopt},
        {"It was very bad.", {"very bad"}, "It was terrible."},
        {"VERY BAD idea", {"very bad"}, "Terrible idea"},
        {"each and every end result", {"each and every", "end result"}, "every result"},
        {"tr\u00e8s very good, \u00fcber", {"very good"}, "tr\u00e8s excellent, \u00fcber"},
        // The lower-cased text has a whole "very bad" only after the first,
        // embedded one; the replacement goes to the whole one too.
        {"every badge, very bad", {"very bad"}, "every badge, terrible"},
        {"(prior to) launch", {"prior to"}, "(before) launch"},
        // Lower-cased, the capital dotted I leaves a combining dot before the
        // phrase, which is no word boundary: the phrase is inside a word.
        {"\u0130very bad", {}, std::nullopt},
        {"stra\u00dfe \u0130subsequent to", {}, std::nullopt},
        {"\u0130very bad, very bad", {"very bad"}, "\u0130very bad, terrible"},
    };
    for (const auto& c : cases) {
        PhraseAnalysis analysis = analyze_phrase(c.input);
        EXPECT_EQ(originals(analysis), c.fixes) << c.input;
        EXPECT_EQ(analysis.simplified_phrase, c.simplified) << c.input;
    }
}

TEST(PhraseAnalysisTest, FixCarriesTheTableRow) {
    PhraseAnalysis analysis = analyze_phrase("due to the fact that it rained");
    ASSERT_EQ(analysis.clutter_fixes.size(), 1u);
    EXPECT_EQ(analysis.clutter_fixes[0].original, "due to the fact that");
    EXPECT_EQ(analysis.clutter_fixes[0].concise, "because");
    EXPECT_EQ(analysis.clutter_fixes[0].reason, "Wordy conjunction");
    EXPECT_EQ(analysis.simplified_phrase, "because it rained");
}

TEST(PhraseAnalysisTest, CountsWordsAndCharacters) {
    PhraseAnalysis analysis = analyze_phrase("h\u00e9llo \u00a0 w\u00f6rld\tnow");
    EXPECT_EQ(analysis.word_count, 3u);
    EXPECT_EQ(analysis.char_count, 17u);
    EXPECT_EQ(count_words("  a  b "), 2u);
    EXPECT_EQ(count_words(""), 0u);
}

TEST(PhraseAnalysisTest, LargeTextStaysLinear) {
    std::string text;
    while (text.size() < (1u << 20)) text += "every badge in the house ";
    text += "very bad";
    PhraseAnalysis analysis = analyze_phrase(text);
    EXPECT_EQ(originals(analysis), std::vector<std::string>{"very bad"});
    ASSERT_TRUE(analysis.simplified_phrase);
    EXPECT_TRUE(analysis.simplified_phrase->ends_with("house terrible"));
}

TEST(IdentifierPartsTest, PartsAndHeadPart) {
    struct Case {
        const char* word;
        std::vector<std::string> parts;
        const char* head;
    };
    const Case cases[] = {
        {"getUserName", {"get", "user", "name"}, "name"},
        {"JSONParserError", {"json", "parser", "error"}, "parser"},
        {"XMLDocumentReader", {"xml", "document", "reader"}, "document"},
        {"parse_JSON_v2", {"parse", "json"}, "parse"},
        {"my-var-name", {"my", "var", "name"}, "name"},
        {"setMaxValue", {"set", "max", "value"}, "value"},
        {"btn_ok", {"btn", "ok"}, "btn"},
        {"snake_case", {"snake", "case"}, "snake"},
        {"get_get_value", {"get", "get", "value"}, "value"},
        {"\u00e9t\u00e9Fran\u00e7ais", {"\u00e9t\u00e9", "fran\u00e7ais"}, "fran\u00e7ais"},
    };
    for (const auto& c : cases) {
        auto parts = identifier_parts(c.word);
        EXPECT_EQ(parts, c.parts) << c.word;
        if (parts.size() >= 2) {
            EXPECT_EQ(identifier_head_part(parts), c.head) << c.word;
        }
    }
}

TEST(IdentifierPartsTest, NotIdentifierLike) {
    for (const char* word :
         {"iPhone", "xml2json", "a_b", "ab", "word", "Hello", "a b_c", "__", "--x", "ÉCOLE"})
        EXPECT_TRUE(identifier_parts(word).empty()) << word;
}

TEST(IdentifierPartsTest, HeadPartFallsBackToTheLongestPart) {
    EXPECT_EQ(identifier_head_part({"is", "id"}), "id");
    EXPECT_EQ(identifier_head_part({"get", "set"}), "set");
    EXPECT_EQ(identifier_head_part({"cfg", "ok", "tmp"}), "tmp");
    EXPECT_EQ(identifier_head_part({"user", "name", "get"}), "name");
}

}  // namespace
}  // namespace vorlane
