#include "db/ranking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

Sense sense(std::string definition, std::vector<std::string> synonyms = {},
            std::optional<std::string> example = std::nullopt, std::vector<std::string> antonyms = {}) {
    return Sense{"noun", std::move(definition), std::move(example), std::move(synonyms), std::move(antonyms),
                 0};
}

std::vector<std::string> definitions(const std::vector<Sense>& senses) {
    std::vector<std::string> out;
    for (const auto& s : senses) out.push_back(s.definition);
    return out;
}

TEST(ContextTokensTest, Tokenising) {
    struct Case {
        const char* text;
        const char* ignore;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"I deposited money at the bank.", "bank", {"deposited", "money"}},
        {"Money, MONEY and money!", "x", {"money", "money", "money"}},
        {"covid19 don't x-ray", "", {"covid", "don", "ray"}},
        // Length counts bytes: two accented letters are four bytes.
        {"\u00e9\u00e9 ab abc", "", {"\u00e9\u00e9", "abc"}},
        {"the and would their BANK", "Bank", {}},
        {"", "bank", {}},
        {"... 123 !!!", "bank", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(collect_context_tokens(c.text, c.ignore), c.tokens) << c.text;
}

TEST(ContextTokensTest, IteratorStepsOneTokenAtATime) {
    std::string_view rest = "a river, the RIVER bank";
    EXPECT_EQ(next_context_token(rest, "bank"), "river");
    EXPECT_EQ(next_context_token(rest, "bank"), "river");
    EXPECT_EQ(next_context_token(rest, "bank"), std::nullopt);
    EXPECT_TRUE(rest.empty());
}

TEST(SenseScoreTest, CountsEveryOccurrenceButNotAntonymsOrPos) {
    ContextSet context{"money", "river"};
    std::vector<Sense> senses = {
        sense("money money money"),
        sense("sloping land", {"riverside"}, "by the river"),
        sense("nothing", {}, std::nullopt, {"money"}),
        sense("a place for money", {"River"}),
    };
    auto scores = score_senses(senses, context, "bank");
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_EQ(scores[0], (std::pair<std::size_t, std::int32_t>{0, 3}));
    EXPECT_EQ(scores[1].second, 1);
    EXPECT_EQ(scores[2].second, 0);
    EXPECT_EQ(scores[3].second, 2);
}

TEST(SenseRankingTest, MovesMatchingSensesAheadStably) {
    std::vector<Sense> senses = {
        sense("sloping land beside a body of water"),
        sense("a financial institution that accepts deposits"),
        sense("a supply held in reserve"),
        sense("an institution handling money"),
    };
    auto ranked = senses;
    rank_senses_by_context(ranked, "I deposited money at the Bank.", "bank");
    EXPECT_EQ(definitions(ranked),
              (std::vector<std::string>{
                  "an institution handling money", "sloping land beside a body of water",
                  "a financial institution that accepts deposits", "a supply held in reserve"}));

    // Equal scores keep the dictionary order.
    ranked = senses;
    rank_senses_by_context(ranked, "institution", "bank");
    EXPECT_EQ(definitions(ranked)[0], "a financial institution that accepts deposits");
    EXPECT_EQ(definitions(ranked)[1], "an institution handling money");
}

TEST(SenseRankingTest, LeavesOrderAloneWithoutUsefulContext) {
    std::vector<Sense> senses = {sense("sloping land"), sense("money place")};
    for (const char* context : {"", "the bank of it", "BANK banks", "unrelated words entirely"}) {
        auto ranked = senses;
        rank_senses_by_context(ranked, context, "bank");
        EXPECT_EQ(definitions(ranked), definitions(senses)) << context;
    }
}

}  // namespace
}  // namespace vorlane
