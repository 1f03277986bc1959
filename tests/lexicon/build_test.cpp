#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lexicon_builder/db_writer.h"
#include "lexicon_builder/lexicon.h"

namespace vorlane::lexicon {
namespace {

// A miniature WordNet: every pitfall the builder must avoid has a line here.
SourceTexts fixture() {
    SourceTexts s;
    s.data[static_cast<int>(Pos::noun)] =
        "  1 This software and database is being provided to you, the LICENSEE, by  \n"
        "00000300 00 n 02 goodness 0 fullness 0 000 | the quality of being good\n"
        "00000600 00 n 01 Good 0 000 | benefit; \"for your own good\"\n"
        "00000900 00 n 01 runner 0 001 + 00000700 v 0101 | someone who runs\n"
        "00001100 00 n 01 city 0 000 | a large town\n";
    s.data[static_cast<int>(Pos::verb)] =
        "00000700 00 v 02 run 0 go 1 001 + 00000900 n 0101 02 + 01 00 + 02 00 | change state; \"the milk ran "
        "dry\"\n"
        "00000800 00 v 04 run 0 scat 0 run_away 0 go 0 000 01 + 02 00 | flee; take to one's heels; "
        "\"the thief escaped\"; \"If you see this man, run!\"\n"
        "00001000 00 v 01 stop 0 000 | come to a halt\n";
    s.data[static_cast<int>(Pos::adj)] =
        // good -> bad is an antonym of the word good only; full -> fullness a derivation of full only;
        // good -> Good (noun) links the word to itself.
        "00000100 00 a 02 good 0 full 0 004 ! 00000200 a 0101 + 00000300 n 0202 + 00000300 n 0101 "
        "+ 00000600 n 0101 | having desirable qualities\n"
        "00000200 00 a 01 bad 0 001 ! 00000100 a 0101 | having undesirable qualities\n"
        "00000400 00 s 02 happy(a) 0 felicitous 0 001 ! 00000500 a 0101 | enjoying well-being\n"
        "00000500 00 a 01 unhappy 0 001 ! 00000400 a 0101 | not happy\n";
    s.index[static_cast<int>(Pos::noun)] =
        "  1 This software and database is being provided to you, the LICENSEE, by  \n"
        "city n 1 0 1 0 00001100  \n"
        "fullness n 1 0 1 0 00000300  \n"
        "good n 1 0 1 0 00000600  \n"
        "goodness n 1 0 1 0 00000300  \n"
        "runner n 1 1 + 1 0 00000900  \n";
    // run's senses in sense-number order: 800 before 700.
    s.index[static_cast<int>(Pos::verb)] =
        "go v 2 0 2 0 00000800 00000700  \n"
        "run v 2 1 + 2 2 00000800 00000700  \n"
        "run_away v 1 0 1 0 00000800  \n"
        "scat v 1 0 1 0 00000800  \n"
        "stop v 1 0 1 0 00001000  \n";
    s.index[static_cast<int>(Pos::adj)] =
        "bad a 1 1 ! 1 0 00000200  \n"
        "felicitous a 1 0 1 0 00000400  \n"
        "full a 1 1 + 1 0 00000100  \n"
        "good a 1 2 ! + 1 1 00000100  \n"
        "happy a 1 1 ! 1 0 00000400  \n"
        "unhappy a 1 1 ! 1 0 00000500  \n";
    // The adjective good is used more than the noun: its group comes first.
    s.sense_index =
        "good%1:07:00:: 00000600 1 3\n"
        "good%3:00:01:: 00000100 1 12\n";
    s.exceptions[static_cast<int>(Pos::verb)] = "ran run\n";
    s.exceptions[static_cast<int>(Pos::noun)] = "geese goose\n";
    s.exceptions[static_cast<int>(Pos::adj)] = "better good well\n";
    s.frequency_list =
        "var words = "
        "['the','run','go','cities','city','stopped','happier','runs','running','scat']\n\nexport {words}";
    s.pronunciations =
        "/** @type {{ [word: string]: string }} */\nexport const dictionary = {\n"
        "  \"away\": \"AH0 W EY1\",\n  \"run\": \"R AH1 N\",\n  \"run(2)\": \"R UH1 N\",\n  \"stop\": \"S T "
        "AA1 P\"\n}\n";
    return s;
}

const WordRow& word(const Lexicon& lexicon, std::string_view lemma) {
    auto it = std::find_if(lexicon.words.begin(), lexicon.words.end(),
                           [&](const WordRow& w) { return w.lemma == lemma; });
    if (it == lexicon.words.end()) throw std::runtime_error("no word " + std::string(lemma));
    return *it;
}

std::vector<const SenseRow*> senses(const Lexicon& lexicon, std::string_view lemma) {
    auto id = word(lexicon, lemma).id;
    std::vector<const SenseRow*> out;
    for (const auto& s : lexicon.senses)
        if (s.word_id == id) out.push_back(&s);
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->rank < b->rank; });
    return out;
}

std::vector<std::string> derivation_words(const WordRow& w) {
    std::vector<std::string> out;
    for (const auto& d : w.derivations) out.push_back(d.word + "/" + pos_name(d.pos));
    return out;
}

using Strings = std::vector<std::string>;

TEST(BuildLexicon, OneWordPerLemmaIgnoringCaseWithCleanLemmas) {
    auto lexicon = build_lexicon(fixture());
    ASSERT_TRUE(lexicon.ok()) << lexicon.error();
    Strings lemmas;
    for (const auto& w : lexicon->words) lemmas.push_back(w.lemma);
    EXPECT_EQ(lemmas, (Strings{"bad", "city", "felicitous", "full", "fullness", "go", "good", "goodness",
                               "happy", "run", "run away", "runner", "scat", "stop", "unhappy"}));
    for (std::size_t i = 0; i < lexicon->words.size(); ++i)
        EXPECT_EQ(lexicon->words[i].id, std::int64_t(i) + 1);
}

TEST(BuildLexicon, WordToWordPointersFollowTheSourceWord) {
    auto lexicon = build_lexicon(fixture());
    ASSERT_TRUE(lexicon.ok()) << lexicon.error();

    auto good = senses(*lexicon, "good");
    ASSERT_EQ(good.size(), 2u);
    EXPECT_EQ(good[0]->antonyms, Strings{"bad"});
    EXPECT_EQ(good[0]->synonyms, Strings{"full"});
    auto full = senses(*lexicon, "full");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_TRUE(full[0]->antonyms.empty());
    EXPECT_EQ(full[0]->synonyms, Strings{"good"});

    // The link to the noun Good is a self link and is dropped.
    EXPECT_EQ(derivation_words(word(*lexicon, "good")), Strings{"goodness/noun"});
    EXPECT_EQ(derivation_words(word(*lexicon, "full")), Strings{"fullness/noun"});
    EXPECT_EQ(derivation_words(word(*lexicon, "run")), Strings{"runner/noun"});

    EXPECT_EQ(senses(*lexicon, "happy")[0]->antonyms, Strings{"unhappy"});
    EXPECT_TRUE(senses(*lexicon, "felicitous")[0]->antonyms.empty());
    EXPECT_EQ(senses(*lexicon, "felicitous")[0]->synonyms, Strings{"happy"});
}

TEST(BuildLexicon, SensesInWordNetOrderGroupsByTagCount) {
    auto lexicon = build_lexicon(fixture());
    ASSERT_TRUE(lexicon.ok()) << lexicon.error();

    auto good = senses(*lexicon, "good");
    EXPECT_EQ(pos_name(good[0]->pos), std::string("adj"));
    EXPECT_EQ(pos_name(good[1]->pos), std::string("noun"));
    EXPECT_EQ(good[1]->definition, "benefit");
    EXPECT_EQ(good[1]->example, "for your own good");

    auto run = senses(*lexicon, "run");
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0]->rank, 1);
    EXPECT_EQ(run[0]->definition, "flee; take to one's heels");
    EXPECT_EQ(run[0]->example, "If you see this man, run!");
    // The other words of the synset, the most frequent first, never the word itself.
    EXPECT_EQ(run[0]->synonyms, (Strings{"go", "scat", "run away"}));
    EXPECT_EQ(run[1]->rank, 2);
    EXPECT_EQ(run[1]->definition, "change state");
    EXPECT_EQ(run[1]->synonyms, Strings{"go"});
}

TEST(BuildLexicon, FrequenciesAndPronunciations) {
    auto lexicon = build_lexicon(fixture());
    ASSERT_TRUE(lexicon.ok()) << lexicon.error();
    EXPECT_EQ(word(*lexicon, "run").freq, 50000000);
    EXPECT_EQ(word(*lexicon, "scat").freq, 10000000);
    EXPECT_EQ(word(*lexicon, "happy").freq, 0);
    EXPECT_EQ(word(*lexicon, "run").phonetic, "/ˈɹʌn/");
    EXPECT_EQ(word(*lexicon, "run away").phonetic, "/ˈɹʌn əˈweɪ/");
    EXPECT_EQ(word(*lexicon, "happy").phonetic, std::nullopt);
}

TEST(BuildLexicon, FormsAreRealWordsAndIrregularExceptions) {
    auto lexicon = build_lexicon(fixture());
    ASSERT_TRUE(lexicon.ok()) << lexicon.error();
    std::set<std::string> forms;
    for (const auto& f : lexicon->forms) forms.insert(f.inflected + ">" + f.lemma);
    // Not kept: "runned", "stops" (no real words), geese (goose is no word here), better -> well.
    EXPECT_EQ(forms, (std::set<std::string>{"better>good", "cities>city", "happier>happy", "ran>run",
                                            "running>run", "runs>run", "stopped>stop"}));
}

TEST(BuildLexicon, MalformedSynsetFailsTheBuild) {
    auto sources = fixture();
    sources.data[static_cast<int>(Pos::adv)] = "00000042 00 r 01 fast 0 003 | too few pointers\n";
    auto lexicon = build_lexicon(sources);
    ASSERT_FALSE(lexicon.ok());
    EXPECT_NE(lexicon.error().find("malformed data line"), std::string::npos);
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WriteLexiconDb, SameRowsGiveTheSameBytesAndCaseFreeLookups) {
    auto lexicon = build_lexicon(fixture());
    ASSERT_TRUE(lexicon.ok()) << lexicon.error();
    auto dir = std::filesystem::temp_directory_path() /
               ("vorlane_lexicon_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    auto first = dir / "a.db", second = dir / "b.db";
    ASSERT_TRUE(write_lexicon_db(*lexicon, first.string()).ok());
    ASSERT_TRUE(write_lexicon_db(*lexicon, second.string()).ok());
    // Writing again over an existing file replaces it.
    ASSERT_TRUE(write_lexicon_db(*lexicon, second.string()).ok());
    auto bytes = read_bytes(first);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, read_bytes(second));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(first.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto one_text = [&](const char* sql, const char* arg) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, arg, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return out;
    };
    EXPECT_EQ(one_text("SELECT derivations FROM words WHERE lemma = ?1 COLLATE NOCASE LIMIT 1", "RUN"),
              R"([{"word":"runner","pos":"noun"}])");
    EXPECT_EQ(one_text("SELECT lemma FROM forms WHERE inflected = ?1 COLLATE NOCASE", "Ran"), "run");
    EXPECT_EQ(one_text("SELECT synonyms FROM senses WHERE word_id = (SELECT id FROM words WHERE lemma = ?1) "
                       "ORDER BY rank LIMIT 1",
                       "run"),
              R"(["go","scat","run away"])");
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorlane::lexicon
