#include "db/suggestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/unicode.h"

namespace vorlane {
namespace {

sqlite::Connection words_db(std::string_view rows) {
    auto db = sqlite::Connection::open(":memory:");
    EXPECT_TRUE(db.ok()) << db.error();
    auto made = db->exec(
        "CREATE TABLE words (id INTEGER PRIMARY KEY, lemma TEXT NOT NULL COLLATE NOCASE, phonetic TEXT,"
        " derivations TEXT, freq INTEGER NOT NULL DEFAULT 0);" +
        std::string(rows));
    EXPECT_TRUE(made.ok()) << made.error();
    return std::move(db).value();
}

TEST(OptimalStringAlignmentTest, Distances) {
    struct Case {
        std::u32string a;
        std::u32string b;
        std::size_t distance;
    };
    const Case cases[] = {
        {U"", U"", 0},
        {U"", U"abc", 3},
        {U"word", U"wrod", 1},
        {U"abcd", U"acbd", 1},
        {U"kitten", U"sitting", 3},
        {U"ca", U"abc", 3},
        {U"caf\u00e9", U"cafe", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(optimal_string_alignment(c.a, c.b), c.distance);
        EXPECT_EQ(optimal_string_alignment(c.b, c.a), c.distance);
    }
}

TEST(SpellingSuggestionsTest, ClosestFirstThenMostFrequent) {
    auto db = words_db(
        "INSERT INTO words (lemma, freq) VALUES ('word', 500), ('world', 9000), ('wood', 800), ('prod', "
        "40000),"
        " ('sword', 100), ('words', 20000), ('wordy', 0), ('w rod', 99999), ('wro', 300), ('wr', 300);");
    // wrod: word is one swap away; prod (other first letter, very frequent),
    // wood, wro one edit; world, words, sword two.
    EXPECT_EQ(spelling_suggestions(db, "wrod"),
              (std::vector<std::string>{"prod", "wood", "word", "wro", "words"}));
    EXPECT_EQ(spelling_suggestions(db, "WROD"), spelling_suggestions(db, "wrod"));
}

TEST(SpellingSuggestionsTest, DistanceOutranksFrequency) {
    auto db = words_db(
        "INSERT INTO words (lemma, freq) VALUES ('receive', 10), ('reprieve', 30000), ('recieves', 1),"
        " ('deceive', 900);");
    auto list = spelling_suggestions(db, "recieve");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "receive");
    EXPECT_EQ(list, (std::vector<std::string>{"receive", "recieves", "reprieve"}));
}

TEST(SpellingSuggestionsTest, SkipsSameWordSpacesAndFarLengths) {
    auto db = words_db(
        "INSERT INTO words (lemma, freq) VALUES ('\u00c9clair', 50000), ('\u00e9clairs', 40), ('ice cream', "
        "500),"
        " ('icecream', 400), ('eclairette', 900);");
    // The dictionary's NOCASE does not fold É, so the miss reaches here; a
    // lemma equal to the word apart from case is no suggestion.
    EXPECT_EQ(spelling_suggestions(db, "\u00e9clair"), (std::vector<std::string>{"\u00e9clairs"}));
    EXPECT_EQ(spelling_suggestions(db, "icecreem"), (std::vector<std::string>{"icecream"}));
    EXPECT_TRUE(spelling_suggestions(db, "zzzzq").empty());
}

TEST(SpellingSuggestionsTest, AtMostFiveAndKeepsStoredCase) {
    auto db = words_db(
        "INSERT INTO words (lemma, freq) VALUES ('Cat', 9), ('cot', 8), ('cut', 7), ('cap', 6), ('car', 5),"
        " ('can', 4), ('cab', 3);");
    EXPECT_EQ(spelling_suggestions(db, "cxt"), (std::vector<std::string>{"Cat", "cot", "cut", "cap", "car"}));
}

TEST(SpellingSuggestionsTest, OddFirstCharactersAndBrokenDictionary) {
    auto db = words_db("INSERT INTO words (lemma, freq) VALUES ('-ism', 5), ('''tis', 5), ('9to5', 5);");
    EXPECT_EQ(spelling_suggestions(db, "-isn"), (std::vector<std::string>{"-ism"}));
    EXPECT_EQ(spelling_suggestions(db, "'tix"), (std::vector<std::string>{"'tis"}));
    EXPECT_EQ(spelling_suggestions(db, "9to6"), (std::vector<std::string>{"9to5"}));

    auto empty = sqlite::Connection::open(":memory:");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(spelling_suggestions(*empty, "wrod").empty());
}

// The ranking, recomputed the plain way with the full distance table, over a
// dictionary of random words from a small alphabet (many near misses).
TEST(SpellingSuggestionsTest, AgreesWithTheFullDistanceTable) {
    std::mt19937 random(7);
    std::vector<std::pair<std::string, int>> words;
    std::string rows = "INSERT INTO words (lemma, freq) VALUES ";
    for (int i = 0; i < 400; ++i) {
        std::string word;
        int length = 2 + static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) word.push_back(static_cast<char>('a' + random() % 3));
        int freq = 1 + static_cast<int>(random() % 50000);
        words.emplace_back(word, freq);
        rows += (i ? ",('" : "('") + word + "'," + std::to_string(freq) + ")";
    }
    auto db = words_db(rows + ";");
    for (const char* query : {"abca", "aaa", "cabbac", "bcbcb", "acacacac"}) {
        std::u32string q = unicode::utf8_to_utf32(query);
        struct Expected {
            std::string word;
            std::size_t d;
            int freq;
        };
        std::vector<Expected> expected;
        for (const auto& [word, freq] : words) {
            std::size_t n = q.size();
            if (word.size() < std::max<std::size_t>(n > 2 ? n - 2 : 0, 2) || word.size() > n + 2) continue;
            if (word[0] != query[0] && freq <= 35000) continue;
            if (word == query) continue;
            std::size_t d = optimal_string_alignment(unicode::utf8_to_utf32(word), q);
            if (d <= 2) expected.push_back({word, d, freq});
        }
        std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
            return a.d != b.d ? a.d < b.d : a.freq > b.freq;
        });
        auto got = spelling_suggestions(db, query);
        ASSERT_EQ(got.size(), std::min<std::size_t>(5, expected.size())) << query;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Equal (distance, frequency) pairs may come in either row order.
            auto same = std::find_if(expected.begin(), expected.end(), [&](const Expected& e) {
                return e.word == got[i] && e.d == expected[i].d && e.freq == expected[i].freq;
            });
            EXPECT_NE(same, expected.end()) << query << " #" << i << " " << got[i];
        }
    }
}

}  // namespace
}  // namespace vorlane
