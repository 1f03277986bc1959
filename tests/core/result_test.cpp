#include "core/result.h"
#include "core/format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorlane {
namespace {

Result<int> parse_positive(int v) {
    if (v <= 0) return make_error(fill("Not positive: {}", v));
    return v;
}

Status chain(int v) {
    VORLANE_TRY(parse_positive(v));
    return {};
}

// Each step runs only after the one before succeeded.
Result<std::string> steps(int a, int b, std::vector<int>& ran) {
    auto record = [&](int v) {
        ran.push_back(v);
        return parse_positive(v);
    };
    const int first = VORLANE_TRY(record(a));
    const int second = VORLANE_TRY(record(VORLANE_TRY(record(b)) - 3));
    VORLANE_TRY(chain(first));
    auto owned = VORLANE_TRY(Result<std::unique_ptr<int>>(std::make_unique<int>(first + second)));
    return std::to_string(*owned);
}

TEST(Result, CarriesValueOrTheMessageUnchanged) {
    auto good = parse_positive(3);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 3);
    auto bad = parse_positive(-2);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Not positive: -2");
    EXPECT_EQ(chain(-1).error(), "Not positive: -1");
    EXPECT_TRUE(chain(1).ok());
}

TEST(Result, TryGivesTheValueOrReturnsTheFirstFailure) {
    struct Case {
        int a, b;
        const char* answer;
        std::vector<int> ran;
    };
    const Case cases[] = {
        {2, 5, "4", {2, 5, 2}},
        {-1, 5, "Not positive: -1", {-1}},
        {2, 0, "Not positive: 0", {2, 0}},
        {2, 3, "Not positive: 0", {2, 3, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int> ran;
        auto answer = steps(c.a, c.b, ran);
        EXPECT_EQ(answer ? *answer : answer.error(), c.answer) << c.a << " " << c.b;
        EXPECT_EQ(ran, c.ran) << c.a << " " << c.b;
    }
}

TEST(Fill, ReplacesPlaceholdersInOrderAndKeepsExtras) {
    EXPECT_EQ(fill("Failed to open lexicon.db at {}: {}", "a/b", "no such file"),
              "Failed to open lexicon.db at a/b: no such file");
    EXPECT_EQ(fill("only {}", "one", "two"), "only one");
    EXPECT_EQ(fill("{} and {}", "x"), "x and {}");
}

}  // namespace
}  // namespace vorlane
