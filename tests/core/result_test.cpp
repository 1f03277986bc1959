#include "core/result.h"
#include "core/format.h"

#include <gtest/gtest.h>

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

TEST(Fill, ReplacesPlaceholdersInOrderAndKeepsExtras) {
    EXPECT_EQ(fill("Failed to open lexicon.db at {}: {}", "a/b", "no such file"),
              "Failed to open lexicon.db at a/b: no such file");
    EXPECT_EQ(fill("only {}", "one", "two"), "only one");
    EXPECT_EQ(fill("{} and {}", "x"), "x and {}");
}

}  // namespace
}  // namespace vorlane
