#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexicon_builder/inflect.h"
#include "lexicon_builder/ipa.h"
#include "lexicon_builder/js_literal.h"
#include "lexicon_builder/lexicon.h"
#include "lexicon_builder/wordnet.h"

namespace vorlane::lexicon {
namespace {

TEST(DataLine, WordCountsAndLexIdsAreHexPointerCountIsDecimal) {
    // 0x10 = 16 words with hexadecimal lex ids, then "010" = ten pointers.
    std::string line = "00012345 07 s 10";
    for (int i = 0; i < 16; ++i) line += " w" + std::to_string(i) + " " + "0123456789abcdef"[i];
    line += " 010";
    for (int i = 0; i < 10; ++i) line += " + 00000042 n 0a0b";
    line += " | a gloss; \"an example\"  ";

    auto synset = parse_data_line(line);
    ASSERT_TRUE(synset.ok()) << synset.error();
    EXPECT_EQ(synset->offset, 12345u);
    EXPECT_EQ(synset->pos, Pos::adj);  // satellites are adjectives
    ASSERT_EQ(synset->words.size(), 16u);
    EXPECT_EQ(synset->words[15], "w15");
    ASSERT_EQ(synset->pointers.size(), 10u);
    EXPECT_EQ(synset->pointers[0].source, 10);
    EXPECT_EQ(synset->pointers[0].target, 11);
    EXPECT_EQ(synset->gloss, "a gloss; \"an example\"");
}

TEST(DataLine, RealAdjectiveLineWithMarkersAndVerbFrames) {
    auto able = parse_data_line(
        "00001740 00 a 01 able 0 005 = 05207437 n 0000 = 05624029 n 0000 + 05624029 n 0101 + 05207437 n 0101 "
        "! 00002098 a 0101 | (usually followed by `to') having the necessary means; \"able to swim\"  ");
    ASSERT_TRUE(able.ok()) << able.error();
    ASSERT_EQ(able->pointers.size(), 5u);
    EXPECT_EQ(able->pointers[4].symbol, "!");
    EXPECT_EQ(able->pointers[4].target_offset, 2098u);
    EXPECT_EQ(able->pointers[4].source, 1);
    EXPECT_EQ(able->pointers[0].source, 0);  // 0000: the whole synset

    auto marked = parse_data_line("00005000 00 a 02 galore(ip) 0 elect(p) 0 000 | in plenty");
    ASSERT_TRUE(marked.ok());
    EXPECT_EQ(marked->words, (std::vector<std::string>{"galore", "elect"}));

    auto verb = parse_data_line("00000700 00 v 01 run 0 000 02 + 01 00 + 02 00 | change state");
    ASSERT_TRUE(verb.ok());
    EXPECT_EQ(verb->gloss, "change state");

    EXPECT_FALSE(parse_data_line("00001740 00 a zz able 0 000 | x").ok());
    EXPECT_FALSE(parse_data_line("00001740 00 a 01 able 0 002 ! 00002098 a 0101 | cut short").ok());
}

TEST(Gloss, SplitsAtSemicolonsOutsideQuotes) {
    struct Case {
        const char* gloss;
        const char* definition;
        std::vector<std::string> examples;
    };
    const Case cases[] = {
        {"flee; take to one's heels; \"If you see this man, run!\"; \"the thief ran\"",
         "flee; take to one's heels",
         {"If you see this man, run!", "the thief ran"}},
        {"a quality; \"he said; she said\"", "a quality", {"he said; she said"}},
        {"arrive in a vehicle: \"He rolled up in a black Mercedes\"",
         "arrive in a vehicle",
         {"He rolled up in a black Mercedes"}},
        {"incapable of being changed; e.g. \"frozen prices\"",
         "incapable of being changed",
         {"frozen prices"}},
        {"coordinated; \"well coordinated\"- Mary McCarthy", "coordinated", {"well coordinated"}},
        {"promise of reward as in \"carrot and stick\"", "promise of reward as in \"carrot and stick\"", {}},
        {"no examples at all", "no examples at all", {}},
    };
    for (const auto& c : cases) {
        auto gloss = split_gloss(c.gloss);
        EXPECT_EQ(gloss.definition, c.definition) << c.gloss;
        EXPECT_EQ(gloss.examples, c.examples) << c.gloss;
    }
}

TEST(Gloss, PrefersTheExampleThatContainsTheWord) {
    std::vector<std::string> examples{"the thief escaped", "If you see this man, Run!"};
    EXPECT_EQ(pick_example(examples, "run"), "If you see this man, Run!");
    EXPECT_EQ(pick_example(examples, "scat"), "the thief escaped");
    EXPECT_EQ(pick_example({}, "run"), std::nullopt);
}

TEST(IndexLines, OffsetsInSenseOrderAndTagCounts) {
    auto entry = parse_index_line("run v 3 2 ! @ 3 2 02079296 01930264 02691775  ");
    ASSERT_TRUE(entry.ok()) << entry.error();
    EXPECT_EQ(entry->lemma, "run");
    EXPECT_EQ(entry->pos, Pos::verb);
    EXPECT_EQ(entry->offsets, (std::vector<std::uint32_t>{2079296, 1930264, 2691775}));

    auto tag = parse_sense_index_line("good%5:00:00:beneficial:00 00065107 3 12");
    ASSERT_TRUE(tag.ok());
    EXPECT_EQ(tag->lemma, "good");
    EXPECT_EQ(tag->pos, Pos::adj);  // satellite counts towards the adjectives
    EXPECT_EQ(tag->tag_count, 12);

    auto exception = parse_exception_line("better good well");
    ASSERT_TRUE(exception.has_value());
    EXPECT_EQ(exception->inflected, "better");
    EXPECT_EQ(exception->lemmas, (std::vector<std::string>{"good", "well"}));
}

TEST(Ipa, StressMarksOpenTheirSyllables) {
    const std::pair<const char*, const char*> cases[] = {
        {"R AH1 N", "ˈɹʌn"},         {"S EH2 R AH0 N D IH1 P IH0 T IY0", "ˌsɛɹənˈdɪpɪti"},
        {"AH0 B AW1 T", "əˈbaʊt"},   {"B AH1 T ER0", "ˈbʌtɚ"},
        {"B ER1 D", "ˈbɝd"},         {"IH0 K S P L EY1 N", "ɪkˈspleɪn"},
        {"P IY1 P AH0 L", "ˈpipəl"}, {"IH0 N AH1 F", "ɪˈnʌf"},
        {"S IH1 NG ER0", "ˈsɪŋɚ"},
    };
    for (const auto& [phones, ipa] : cases) EXPECT_EQ(arpabet_to_ipa(phones), ipa) << phones;
    EXPECT_EQ(arpabet_to_ipa("R AH1 QQ"), std::nullopt);
    EXPECT_EQ(final_vowel_stress("P R IH0 F ER1"), 1);
    EXPECT_EQ(final_vowel_stress("V IH1 Z AH0 T"), 0);
}

TEST(Inflections, EnglishSpellingRules) {
    struct Case {
        const char* lemma;
        Pos pos;
        int stress;
        std::vector<std::string> forms;
    };
    const Case cases[] = {
        {"stop", Pos::verb, 1, {"stops", "stopped", "stopping"}},
        {"run", Pos::verb, 1, {"runs", "runned", "running"}},
        {"visit", Pos::verb, 0, {"visits", "visited", "visiting"}},
        {"prefer", Pos::verb, 1, {"prefers", "preferred", "preferring"}},
        {"quit", Pos::verb, -1, {"quits", "quitted", "quitting"}},
        {"bake", Pos::verb, -1, {"bakes", "baked", "baking"}},
        {"agree", Pos::verb, -1, {"agrees", "agreed", "agreeing"}},
        {"die", Pos::verb, -1, {"dies", "died", "dying"}},
        {"carry", Pos::verb, -1, {"carries", "carried", "carrying"}},
        {"play", Pos::verb, -1, {"plays", "played", "playing"}},
        {"fix", Pos::verb, -1, {"fixes", "fixed", "fixing"}},
        {"city", Pos::noun, -1, {"cities"}},
        {"box", Pos::noun, -1, {"boxes"}},
        {"church", Pos::noun, -1, {"churches"}},
        {"potato", Pos::noun, -1, {"potatoes", "potatos"}},
        {"day", Pos::noun, -1, {"days"}},
        {"happy", Pos::adj, -1, {"happier", "happiest"}},
        {"big", Pos::adj, -1, {"bigger", "biggest"}},
        {"large", Pos::adj, -1, {"larger", "largest"}},
        {"free", Pos::adj, -1, {"freer", "freest"}},
        {"soon", Pos::adv, -1, {"sooner", "soonest"}},
        {"quickly", Pos::adv, -1, {}},
        {"ice cream", Pos::noun, -1, {}},
        {"Paris", Pos::noun, -1, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(regular_inflections(c.lemma, c.pos, c.stress), c.forms) << c.lemma;
}

TEST(JsLiterals, ArraysAndObjectsWithEscapesAndComments) {
    auto words =
        parse_js_string_array("// ranked\nvar words = ['the', 'don\\'t',\n 'caf\\u00e9' ]\n\nexport {words}");
    ASSERT_TRUE(words.ok()) << words.error();
    EXPECT_EQ(*words, (std::vector<std::string>{"the", "don't", "café"}));

    auto object = parse_js_string_object(
        "/** @type {{ [word: string]: string }} */\nexport const dictionary = {\n  \"'bout\": \"B AW1 T\",\n"
        "  \"a\": \"AH0\",\n  \"a(2)\": \"EY1\"\n}\n");
    ASSERT_TRUE(object.ok()) << object.error();
    ASSERT_EQ(object->size(), 3u);
    auto pronunciations = pronunciations_from_entries(*object);
    EXPECT_EQ(pronunciations.size(), 2u);
    EXPECT_EQ(pronunciations.at("a"), "AH0");  // the first pronunciation, not "a(2)"

    EXPECT_FALSE(parse_js_string_array("var words = ['the', 'of").ok());
    EXPECT_FALSE(parse_js_string_object("export const dictionary = {\"a\" \"AH0\"}").ok());
}

TEST(Frequencies, OccurrencesPerBillionFromRank) {
    auto freqs = frequencies_from_ranking({"the", "of", "and", "of"});
    EXPECT_EQ(freqs.at("the"), 100000000);
    EXPECT_EQ(freqs.at("of"), 50000000);  // a repeated word keeps its better rank
    EXPECT_EQ(freqs.at("and"), 33333333);
}

}  // namespace
}  // namespace vorlane::lexicon
