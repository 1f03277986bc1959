// Large answers kept for their page: whole or cut into pieces of whole
// characters that join to the answer, each handed out once, nothing kept for
// a page that was loaded again, and none kept again that the page holds.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/kept_answers.h"

namespace vorlane {
namespace {

bool whole_utf8(std::string_view text) {
    // Neither starts inside a sequence nor ends before a sequence is complete.
    if (!text.empty() && (static_cast<unsigned char>(text.front()) & 0xC0) == 0x80) return false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length > text.size()) return false;
        i += length;
    }
    return true;
}

TEST(SplitBetweenCharacters, PiecesAreWholeCharactersAndJoinToTheText) {
    struct Case {
        std::string text;
        std::size_t max;
        std::vector<std::size_t> sizes;
    };
    const std::string e = "\u00e9";          // 2 bytes
    const std::string euro = "\u20ac";       // 3 bytes
    const std::string smile = "\U0001F600";  // 4 bytes
    const Case cases[] = {
        {"", 8, {0}},
        {"abcdefgh", 8, {8}},
        {"abcdefghi", 8, {8, 1}},
        {"abcdefg" + e, 8, {7, 2}},
        {"abcdef" + e + "x", 8, {8, 1}},
        {"abcde" + euro + "xyz", 8, {8, 3}},
        {"abcdef" + euro, 8, {6, 3}},
        {"abcdefg" + smile + "z", 8, {7, 5}},
        {smile + smile + smile, 4, {4, 4, 4}},
        {smile + smile, 5, {4, 4}},
        {"abc", 1, {3}},  // never below the longest sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nlohmann::json(c.text).dump() + " in " + std::to_string(c.max));
        const auto pieces = split_between_characters(c.text, c.max);
        std::vector<std::size_t> sizes;
        std::string joined;
        for (const auto piece : pieces) {
            sizes.push_back(piece.size());
            joined += piece;
            EXPECT_TRUE(whole_utf8(piece)) << nlohmann::json(std::string(piece)).dump();
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(joined, c.text);
    }
}

TEST(KeptAnswers, EachPieceIsAJsonStringHandedOutOnceAndTheAnswerGoesWithItsLast) {
    KeptAnswers store;
    // Text around the piece size, with two- and four-byte characters over
    // the cuts and the characters an answer's JSON holds.
    std::string text;
    while (text.size() < 2 * kAnswerPieceBytes + 100) text += "{\"w\":\"caf\u00e9 \U0001F600\\\"\\n\"},";
    const auto kept = store.keep(text, store.page());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->count, 3u);
    EXPECT_FALSE(store.take_piece(kept->id, 3)) << "there is no fourth piece";
    EXPECT_FALSE(store.take_piece(kept->id + 1, 0)) << "nor another answer";

    std::vector<std::string> pieces(3);
    for (const std::size_t index : {1u, 0u, 2u}) {  // in any order
        const auto piece = store.take_piece(kept->id, index);
        ASSERT_TRUE(piece) << index;
        const auto value = nlohmann::json::parse(*piece);
        ASSERT_TRUE(value.is_string());
        pieces[index] = value.get<std::string>();
        EXPECT_LE(pieces[index].size(), kAnswerPieceBytes);
        EXPECT_FALSE(store.take_piece(kept->id, index)) << "handed out once: " << index;
        EXPECT_FALSE(store.take(kept->id)) << "nor whole once begun in pieces";
    }
    EXPECT_EQ(pieces[0] + pieces[1] + pieces[2], text);
    EXPECT_EQ(store.kept(), 0u) << "dropped with its last piece";
}

TEST(KeptAnswers, AWholeAnswerIsHandedOutOnce) {
    KeptAnswers store;
    const std::string text(kAnswerPieceBytes * 3, 'x');
    const auto kept = store.keep(text, store.page());
    ASSERT_TRUE(kept);
    EXPECT_EQ(store.take(kept->id), text);
    EXPECT_FALSE(store.take(kept->id));
    EXPECT_FALSE(store.take_piece(kept->id, 0));
    EXPECT_EQ(store.kept(), 0u);
}

TEST(KeptAnswers, NothingIsKeptForAPageThatWasLoadedAgain) {
    KeptAnswers store;
    const std::string text(kAnswerPieceBytes + 1, 'x');
    const auto before = store.page();
    const auto early = store.keep(text, before);
    ASSERT_TRUE(early);
    store.clear();
    EXPECT_FALSE(store.take(early->id)) << "the new page never asked for it";
    EXPECT_FALSE(store.keep(text, before)) << "an answer for the old page arriving late";
    EXPECT_EQ(store.kept(), 0u);
    EXPECT_TRUE(store.keep(text, store.page()));
}

// The page holds the values of the last answers handed to it: one of those
// again is not kept (`same`), unless the page says it no longer holds it; a
// page loaded again holds none.
TEST(KeptAnswers, AnAnswerThePageHoldsIsNotHandedOverAgain) {
    KeptAnswers store;
    const std::string vault(kAnswerPieceBytes + 10, 'v');
    const std::string other = vault.substr(1) + "w";  // the same size
    const std::string third(kAnswerPieceBytes + 10, 't');

    const auto first = store.hand(vault, store.page(), false);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->same);
    EXPECT_EQ(first->kept.count, 2u);
    const auto again = store.hand(vault, store.page(), false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->same);
    EXPECT_EQ(again->digest, first->digest);
    EXPECT_EQ(store.kept(), 1u) << "the repeated answer is not kept";
    EXPECT_FALSE(store.take(first->kept.id)) << "handed out in pieces only";
    std::string joined;
    for (std::size_t index = 0; index < first->kept.count; ++index) {
        const auto piece = store.take_piece(first->kept.id, index);
        ASSERT_TRUE(piece) << index;
        joined += nlohmann::json::parse(*piece).get<std::string>();
    }
    EXPECT_EQ(joined, vault);
    EXPECT_EQ(store.kept(), 0u);

    const auto changed = store.hand(other, store.page(), false);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->same) << "a text of the same size that differs";
    EXPECT_NE(changed->digest, first->digest);
    const auto fresh = store.hand(vault, store.page(), true);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->same) << "the page no longer held it";
    EXPECT_NE(fresh->kept.id, first->kept.id);

    // Held: the vault (handed last) and `other`; a third answer pushes out `other`.
    ASSERT_TRUE(store.hand(third, store.page(), false));
    EXPECT_TRUE(store.hand(vault, store.page(), false)->same);
    EXPECT_FALSE(store.hand(other, store.page(), false)->same) << "only the last two are held";

    const auto before = store.page();
    store.clear();
    EXPECT_FALSE(store.hand(vault, before, false)) << "an answer for the old page arriving late";
    const auto reloaded = store.hand(vault, store.page(), false);
    ASSERT_TRUE(reloaded);
    EXPECT_FALSE(reloaded->same) << "the page loaded again holds nothing";
}

}  // namespace
}  // namespace vorlane
