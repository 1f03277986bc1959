#include "db/lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/format.h"
#include "db/lexicon_fixture.h"
#include "db/user_data.h"

namespace vorlane {
namespace {

using testing::fixture_state;
using testing::query_text;
using testing::run_sql;
using testing::TempFolder;

constexpr std::string_view kRows = R"SQL(
INSERT INTO words (id, lemma, phonetic, derivations, freq) VALUES
  (1, 'run', 'ɹʌn', '[{"word":"runner","pos":"noun"},["runny","adj"]]', 30000),
  (2, 'cat', NULL, NULL, 20000),
  (3, 'mouse', NULL, 'not json', 9000),
  (4, 'bank', NULL, NULL, 15000),
  (5, 'name', NULL, NULL, 40000),
  (6, 'word', NULL, NULL, 500),
  (7, 'use', NULL, NULL, 800),
  (8, 'bu', NULL, NULL, 1),
  (9, 'api', NULL, NULL, 100),
  (10, 'broken', NULL, NULL, 100),
  (11, 'many', NULL, NULL, 100),
  (12, 'sprint', NULL, NULL, 700),
  (13, 'Dash', NULL, NULL, 600),
  (14, 'a1', NULL, NULL, 1), (15, 'a6', NULL, NULL, 6), (16, 'a7', NULL, NULL, 7), (17, 'b1', NULL, NULL, 11),
  (18, 'd1', NULL, NULL, 41), (19, 'e1', NULL, NULL, 51), (20, 'wordy', NULL, NULL, 3);
INSERT INTO senses (id, word_id, pos, definition, example, synonyms, antonyms, rank) VALUES
  (1, 1, 'verb', 'move fast on foot', 'run home', '["sprint","dash","Sprint"]', '["walk"]', 1),
  (2, 1, 'noun', 'a score in baseball', NULL, NULL, NULL, 2),
  (3, 1, NULL, 'unreadable: no part of speech', NULL, NULL, NULL, 3),
  (4, 2, 'noun', 'a small feline', NULL, '[]', NULL, 1),
  (5, 3, 'noun', 'a small rodent', NULL, NULL, NULL, 1),
  (6, 4, 'noun', 'sloping land beside a river', NULL, NULL, NULL, 1),
  (7, 4, 'noun', 'an institution that keeps money', NULL, NULL, NULL, 2),
  (8, 5, 'noun', 'a word by which a thing is known', NULL, NULL, NULL, 1),
  (9, 7, 'verb', 'put into service', NULL, NULL, NULL, 1),
  (10, 9, 'noun', 'dictionary api', NULL, NULL, NULL, 1),
  (11, 10, 'adj', 'not working', NULL, '["a", "b"', NULL, 1),
  (12, 11, 'adj', 's1', NULL, '["a1","a2","a3","a4","a5","a6","a7","a8"]', NULL, 1),
  (13, 11, 'adj', 's2', NULL, '["A1","b1"]', NULL, 2),
  (14, 11, 'adj', 's3', NULL, '[]', NULL, 3),
  (15, 11, 'adj', 's4', NULL, '["d1"]', NULL, 4),
  (16, 11, 'adj', 's5', NULL, '["e1"]', NULL, 5),
  (17, 6, 'noun', 'a unit of language', NULL, NULL, NULL, 1);
INSERT INTO forms (inflected, lemma) VALUES ('mice', 'mouse'), ('ran', 'run'), ('ran', 'run');
)SQL";

LookupResult look_up(const DbState& db, std::string_view text, std::optional<std::string_view> context = {}) {
    auto result = lookup_text(db, text, context);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(result).value() : LookupResult{};
}

std::string history_words(const DbState& db) {
    return query_text(db.userdata_path, "SELECT COALESCE(group_concat(word, ','), '') FROM lookup_history");
}

bool is_hundredths(double ms) { return std::fabs(ms * 100.0 - std::round(ms * 100.0)) < 1e-6; }

class LookupTest : public ::testing::Test {
protected:
    TempFolder folder;
    DbState db = fixture_state(folder, kRows);
};

TEST(LookupEmptyInputTest, NoWordCharacterTouchesNoDatabase) {
    TempFolder folder;
    DbState db = fixture_state(folder, "", testing::kLexiconTables, /*with_userdata=*/false);
    for (std::string input : {"   ", "?!", "", "\t\n", "(\u00a0)"}) {
        LookupResult r = look_up(db, input);
        EXPECT_EQ(r.query, input);
        EXPECT_EQ(r.lemma, "");
        EXPECT_FALSE(r.found);
        EXPECT_FALSE(r.phrase_analysis);
        EXPECT_TRUE(r.code_tokens.empty());
        EXPECT_EQ(r.source, "lexicon");
        EXPECT_FALSE(r.is_stowed);
        EXPECT_GE(r.lookup_ms, 0.0);
    }
    EXPECT_FALSE(std::filesystem::exists(db.userdata_path));
}

TEST_F(LookupTest, FoundWordCarriesItsEntry) {
    LookupResult r = look_up(db, "  Running.  ");
    EXPECT_EQ(r.query, "Running.");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.lemma, "run");
    EXPECT_EQ(r.phonetic, "ɹʌn");
    EXPECT_EQ(r.source, "lexicon");
    ASSERT_EQ(r.derivations.size(), 2u);
    EXPECT_EQ(r.derivations[1].word, "runny");
    // The sense without a part of speech cannot be read and is skipped.
    ASSERT_EQ(r.senses.size(), 2u);
    EXPECT_EQ(r.senses[0].example, "run home");
    EXPECT_EQ(r.senses[0].antonyms, std::vector<std::string>{"walk"});
    EXPECT_FALSE(r.senses[1].example);
    EXPECT_TRUE(r.senses[1].synonyms.empty());
    EXPECT_EQ(r.synonym_freqs,
              (std::unordered_map<std::string, std::int32_t>{{"sprint", 700}, {"dash", 600}}));
    EXPECT_TRUE(r.suggestions.empty());
    EXPECT_FALSE(r.phrase_analysis);
    EXPECT_TRUE(is_hundredths(r.lookup_ms));
    EXPECT_FALSE(r.is_stowed);
    EXPECT_EQ(history_words(db), "run");

    run_sql(db.userdata_path, "INSERT INTO stowed_words (word, definition) VALUES ('RUN', 'x')");
    EXPECT_TRUE(look_up(db, "ran").is_stowed);
}

TEST_F(LookupTest, FormsAndSuffixRulesFindTheLemma) {
    struct Case {
        const char* input;
        const char* lemma;
    };
    const Case cases[] = {
        {"cats", "cat"}, {"mice", "mouse"}, {"RAN", "run"},
        {"uses", "use"}, {"(cat),", "cat"}, {"Mouse", "mouse"},
    };
    for (const auto& c : cases) {
        LookupResult r = look_up(db, c.input);
        EXPECT_TRUE(r.found) << c.input;
        EXPECT_EQ(r.lemma, c.lemma) << c.input;
    }
    // No suffix rule for three bytes: "bus" never tries "bu".
    LookupResult bus = look_up(db, "bus");
    EXPECT_FALSE(bus.found);
    EXPECT_EQ(bus.lemma, "bus");
    // Unreadable derivations text is an empty list, not a failure.
    EXPECT_TRUE(look_up(db, "mice").derivations.empty());
}

TEST_F(LookupTest, SuffixStems) {
    struct Case {
        const char* lower;
        std::vector<std::string> stems;
    };
    const Case cases[] = {
        {"running", {"runn", "runne", "run"}},
        {"stopped", {"stopp", "stoppe", "stop"}},
        {"happily", {"happi", "happy", "happile"}},
        {"happiness", {"happi", "happy", "happines"}},
        {"cats", {"cat"}},
        {"boxes", {"box", "boxe"}},
        {"uses", {"use"}},
        {"bus", {}},
        {"tried", {"try", "tri", "trie"}},
        {"bigger", {"bigg", "bigge"}},
        {"largest", {"larg", "large"}},
    };
    for (const auto& c : cases) EXPECT_EQ(suffix_stems(c.lower), c.stems) << c.lower;
}

TEST_F(LookupTest, CustomWordWinsOverTheDictionary) {
    run_sql(db.userdata_path,
            "INSERT INTO custom_words (word, pos, definition, synonyms) VALUES "
            "('API', 'noun', 'application interface', '[\"interface\"]'), ('odd', 'adj', 'x', 'broken');");
    LookupResult r = look_up(db, "api");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.source, "custom");
    EXPECT_EQ(r.lemma, "API");
    EXPECT_EQ(r.query, "api");
    ASSERT_EQ(r.senses.size(), 1u);
    EXPECT_EQ(r.senses[0].definition, "application interface");
    EXPECT_EQ(r.senses[0].synonyms, std::vector<std::string>{"interface"});
    EXPECT_EQ(r.senses[0].rank, 0);
    EXPECT_FALSE(r.senses[0].example);
    EXPECT_FALSE(r.phonetic);
    EXPECT_TRUE(r.synonym_freqs.empty());
    EXPECT_TRUE(is_hundredths(r.lookup_ms));
    EXPECT_EQ(history_words(db), "API");
    EXPECT_TRUE(look_up(db, "odd").senses[0].synonyms.empty());
}

TEST(LookupCustomTest, CustomWordNeedsNoDictionary) {
    TempFolder folder;
    DbState db = fixture_state(folder, "", /*tables=*/"");
    run_sql(db.userdata_path, "INSERT INTO custom_words (word, definition) VALUES ('zork', 'a game')");
    LookupResult r = look_up(db, "Zork");
    EXPECT_EQ(r.source, "custom");
    EXPECT_EQ(r.senses[0].pos, "noun");

    // Without the custom word the broken dictionary is the look-up's error.
    auto failed = lookup_text(db, "other");
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("no such table: words"), std::string::npos) << failed.error();
    EXPECT_EQ(history_words(db), "zork");
}

TEST(LookupBrokenDictionaryTest, MissingTables) {
    TempFolder folder;
    DbState no_senses = fixture_state(folder, "INSERT INTO words (id, lemma, freq) VALUES (1, 'cat', 5);",
                                      "CREATE TABLE words (id INTEGER PRIMARY KEY, lemma TEXT COLLATE "
                                      "NOCASE, phonetic TEXT, derivations TEXT,"
                                      " freq INTEGER);");
    auto failed = lookup_text(no_senses, "cats");
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("no such table: senses"), std::string::npos) << failed.error();

    TempFolder other;
    DbState no_forms = fixture_state(other,
                                     "INSERT INTO words (id, lemma, freq) VALUES (1, 'cat', 5); INSERT INTO "
                                     "senses VALUES (1, 1, 'noun', 'x', NULL, NULL, NULL, 1);",
                                     "CREATE TABLE words (id INTEGER PRIMARY KEY, lemma TEXT COLLATE NOCASE, "
                                     "phonetic TEXT, derivations TEXT,"
                                     " freq INTEGER); CREATE TABLE senses (id INTEGER PRIMARY KEY, word_id "
                                     "INTEGER, pos TEXT, definition TEXT,"
                                     " example TEXT, synonyms TEXT, antonyms TEXT, rank INTEGER);");
    LookupResult r = look_up(no_forms, "cats");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.lemma, "cat");
}

TEST_F(LookupTest, IdentifierFindsItsHeadPart) {
    LookupResult r = look_up(db, "getUserName");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.lemma, "name");
    EXPECT_EQ(r.query, "getUserName");
    EXPECT_EQ(r.code_tokens, (std::vector<std::string>{"get", "user", "name"}));
}

TEST_F(LookupTest, PhraseMissHasAnalysisButNoSuggestions) {
    LookupResult r = look_up(db, "we must make a decision");
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.suggestions.empty());
    ASSERT_TRUE(r.phrase_analysis);
    EXPECT_EQ(r.phrase_analysis->word_count, 5u);
    EXPECT_EQ(r.phrase_analysis->simplified_phrase, "we must decide");
    EXPECT_TRUE(r.code_tokens.empty());
    EXPECT_EQ(r.lemma, "we must make a decision");
    EXPECT_EQ(history_words(db), "");
}

TEST_F(LookupTest, MissProposesSpellings) {
    run_sql(db.userdata_path, "INSERT INTO stowed_words (word, definition) VALUES ('Wrod', 'x')");
    LookupResult r = look_up(db, "Wrod");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.lemma, "Wrod");
    EXPECT_EQ(r.suggestions, (std::vector<std::string>{"word", "wordy"}));
    EXPECT_TRUE(r.senses.empty());
    EXPECT_TRUE(r.is_stowed);
    EXPECT_TRUE(is_hundredths(r.lookup_ms));
    EXPECT_EQ(history_words(db), "");
    EXPECT_TRUE(look_up(db, "zq").suggestions.empty());  // under 3 bytes
}

TEST_F(LookupTest, SynonymFrequencyGathering) {
    LookupResult r = look_up(db, "many");
    // First six synonyms of each of the first four senses, once each; the
    // fifth sense's e1 and the seventh synonym a7 are never asked for.
    EXPECT_EQ(r.synonym_freqs,
              (std::unordered_map<std::string, std::int32_t>{{"a1", 1}, {"a6", 6}, {"b1", 11}, {"d1", 41}}));
    EXPECT_EQ(gather_freq_synonyms(r.senses),
              (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5", "a6", "b1", "d1"}));
    EXPECT_EQ(synonym_freqs_sql(3),
              "SELECT LOWER(lemma), freq FROM words WHERE lemma COLLATE NOCASE IN (?,?,?)");

    // Unreadable synonyms text contributes nothing and fails nothing.
    LookupResult broken = look_up(db, "broken");
    EXPECT_TRUE(broken.found);
    EXPECT_TRUE(broken.senses[0].synonyms.empty());
}

TEST_F(LookupTest, GatheringStopsAtTwentyFour) {
    std::vector<Sense> senses(5);
    for (int s = 0; s < 5; ++s)
        for (int i = 0; i < 8; ++i) senses[s].synonyms.push_back(fill("S{}x{}", s, i));
    auto gathered = gather_freq_synonyms(senses);
    ASSERT_EQ(gathered.size(), 24u);
    EXPECT_EQ(gathered.front(), "s0x0");
    EXPECT_EQ(gathered.back(), "s3x5");
}

TEST_F(LookupTest, ContextReordersSenses) {
    LookupResult plain = look_up(db, "bank");
    ASSERT_EQ(plain.senses.size(), 2u);
    EXPECT_EQ(plain.senses[0].rank, 1);
    LookupResult r = look_up(db, "bank", "I put my money in the bank.");
    ASSERT_EQ(r.senses.size(), 2u);
    EXPECT_EQ(r.senses[0].definition, "an institution that keeps money");
    EXPECT_EQ(r.senses[0].rank, 2);
}

TEST_F(LookupTest, HostileInputIsOnlyData) {
    for (std::string input : {"x'); DROP TABLE words;--", "w%d", "_at", "' OR 1=1 --", "c?t"}) {
        auto r = lookup_text(db, input);
        EXPECT_TRUE(r.ok()) << input;
        if (r.ok()) {
            EXPECT_FALSE(r->found) << input;
        }
    }
    EXPECT_EQ(query_text(db.lexicon_path, "SELECT COUNT(*) FROM words"), "20");
    EXPECT_TRUE(look_up(db, "cat").found);
}

TEST_F(LookupTest, BrokenUtf8IsRepaired) {
    LookupResult r = look_up(db, "cat\xC3", std::string_view("money \xFF bank"));
    EXPECT_EQ(r.query, "cat\uFFFD");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.lemma, "cat");
    std::string page;
    serialize_lookup_result(r, page);
    EXPECT_TRUE(nlohmann::json::accept(page));
}

TEST_F(LookupTest, MegabyteSelections) {
    std::string phrase;
    while (phrase.size() < (1u << 20)) phrase += "in order to run very fast ";
    std::string context = phrase;
    LookupResult r = look_up(db, phrase, context);
    EXPECT_FALSE(r.found);
    ASSERT_TRUE(r.phrase_analysis);
    EXPECT_EQ(r.phrase_analysis->clutter_fixes.size(), 2u);
    EXPECT_GT(r.phrase_analysis->word_count, 200000u);

    std::string word(1u << 20, 'a');
    word += "ing";
    LookupResult w = look_up(db, word, context);
    EXPECT_FALSE(w.found);
    EXPECT_TRUE(w.suggestions.empty());

    LookupResult ranked = look_up(db, "bank", context + " money");
    EXPECT_EQ(ranked.senses[0].rank, 2);

    std::string identifier;
    while (identifier.size() < (1u << 20)) identifier += "getUserName_";
    LookupResult id = look_up(db, identifier);
    EXPECT_TRUE(id.found);
    EXPECT_EQ(id.lemma, "name");
}

// Look-ups share one dictionary connection per state; states come and go
// (host and tests), and threads look up at the same time.
TEST_F(LookupTest, ConcurrentLookUpsAndSeveralStates) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const char* words[] = {"cats", "wrod", "bank", "getUserName"};
            for (int i = 0; i < 25; ++i) {
                auto r = lookup_text(db, words[(i + t) % 4], "money");
                if (!r.ok()) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);

    {
        TempFolder other_folder;
        DbState other =
            fixture_state(other_folder,
                          "INSERT INTO words (id, lemma) VALUES (1, 'zebra');"
                          "INSERT INTO senses VALUES (1, 1, 'noun', 'striped', NULL, NULL, NULL, 1);");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(look_up(other, "zebras").lemma, "zebra");
            EXPECT_FALSE(look_up(other, "cat").found);
            EXPECT_TRUE(look_up(db, "cat").found);
            EXPECT_FALSE(look_up(db, "zebra").found);
        }
    }
    EXPECT_EQ(look_up(db, "mice").lemma, "mouse");
}

// Every found word writes the history; the user database's log must not grow
// with the number of look-ups, or every later open re-reads all of it.
TEST_F(LookupTest, HistoryWritesKeepTheLogBounded) {
    run_sql(db.userdata_path, "PRAGMA journal_mode = WAL;");
    const char* words[] = {"cat", "run", "bank", "mouse", "name"};
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(look_up(db, words[i % 5]).found);
    auto wal = db.userdata_path;
    wal += "-wal";
    std::error_code ec;
    auto size = std::filesystem::file_size(wal, ec);
    EXPECT_LT(ec ? 0u : size, 1u << 20) << "log of " << size << " bytes after 400 look-ups";
    EXPECT_EQ(query_text(db.userdata_path, "SELECT COUNT(*) FROM lookup_history"), "5");
}

// A look-up keeps one read of the user database from its custom-word check to
// its stowed test. Parked in its dictionary phase, it must hold up no writer:
// another operation's stow and history write go through at once.
TEST_F(LookupTest, ALookUpWaitingForTheDictionaryHoldsUpNoWriter) {
    run_sql(db.userdata_path, "PRAGMA journal_mode = WAL;");
    std::optional<LookupResult> parked;
    std::thread looking;
    {
        auto dictionary = db.lexicon->lock();
        looking = std::thread([&] { parked = look_up(db, "cats"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past its custom-word check
        // A write the parked look-up held up would fail after the 500 ms busy wait.
        auto stowed = toggle_stowed_entry(db.userdata_path, "cat", std::nullopt, "a small feline", {},
                                          std::nullopt, std::nullopt);
        EXPECT_TRUE(stowed.ok()) << stowed.error();
        auto recorded = record_lookup_history(db, "bank");
        EXPECT_TRUE(recorded.ok()) << recorded.error();
    }
    looking.join();
    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->lemma, "cat");
    EXPECT_EQ(history_words(db), "bank,cat");
    EXPECT_TRUE(look_up(db, "cat").is_stowed);
}

TEST(LookupRealLexiconTest, CommonWords) {
    std::filesystem::path path = std::filesystem::path(VORLANE_BINARY_DIR) / "resources" / "lexicon.db";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no lexicon.db at " << path;
    TempFolder folder;
    DbState db;
    db.lexicon_path = path;
    db.userdata_path = folder.path() / "userdata.db";
    run_sql(db.userdata_path, testing::kUserTables);
    auto connection = sqlite::Connection::open(path, sqlite::kReadOnly);
    ASSERT_TRUE(connection.ok()) << connection.error();
    db.lexicon = std::make_unique<LexiconConnection>(std::move(*connection));

    LookupResult run = look_up(db, "  Ran. ");
    EXPECT_TRUE(run.found);
    EXPECT_EQ(run.lemma, "run");
    EXPECT_TRUE(run.phonetic);
    EXPECT_FALSE(run.senses.empty());
    EXPECT_LE(run.senses.size(), 16u);
    EXPECT_FALSE(run.synonym_freqs.empty());

    EXPECT_EQ(look_up(db, "mice").lemma, "mouse");
    EXPECT_EQ(look_up(db, "walked").lemma, "walk");
    EXPECT_EQ(look_up(db, "Houses").lemma, "house");
    LookupResult miss = look_up(db, "recieve");
    EXPECT_FALSE(miss.found);
    ASSERT_FALSE(miss.suggestions.empty());
    EXPECT_EQ(miss.suggestions.front(), "receive");
    EXPECT_EQ(look_up(db, "getUserName").lemma, "name");

    LookupResult bank = look_up(db, "bank", "I deposited money at the bank.");
    ASSERT_FALSE(bank.senses.empty());
    std::string first = bank.senses[0].definition + " " + std::string(bank.senses[0].example.value_or(""));
    EXPECT_TRUE(first.find("money") != std::string::npos || first.find("deposit") != std::string::npos)
        << first;
}

}  // namespace
}  // namespace vorlane
