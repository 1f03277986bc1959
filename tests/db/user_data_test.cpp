#include "db/user_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db/pending_history.h"
#include "db/user_connections.h"
#include "db/user_db_fixture.h"

namespace vorlane {
namespace {

using testing::UserDbFixture;

struct UserDataTest : UserDbFixture {
    DbState state;
    void SetUp() override {
        UserDbFixture::SetUp();
        state = open();
    }
    bool toggle(const std::string& word, const std::vector<std::string>& synonyms = {},
                std::optional<std::string> context = std::nullopt) {
        auto r = toggle_stowed_entry(state.userdata_path, word, std::string("noun"), "a definition", synonyms,
                                     context, std::nullopt);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() && *r;
    }
    std::vector<std::string> stowed(const std::optional<std::string>& search) {
        auto list = query_stowed_words(state.userdata_path, search);
        EXPECT_TRUE(list.ok()) << list.error();
        std::vector<std::string> words;
        if (list.ok())
            for (const auto& w : *list) words.push_back(w.word);
        return words;
    }
    std::vector<std::string> recent() {
        auto list = query_recent_lookups(state.userdata_path);
        EXPECT_TRUE(list.ok()) << list.error();
        std::vector<std::string> words;
        if (list.ok())
            for (const auto& r : *list) words.push_back(r.word);
        return words;
    }
    bool is_stowed(const std::string& word) {
        auto r = is_word_stowed(state.userdata_path, word);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() && *r;
    }
};

using Words = std::vector<std::string>;

TEST_F(UserDataTest, ToggleStowsAndRemovesIgnoringAsciiCase) {
    EXPECT_TRUE(toggle("apple", {"pome", "fruit"}, std::string("I ate an apple.")));
    EXPECT_TRUE(is_stowed("APPLE"));
    EXPECT_FALSE(toggle("Apple"));
    EXPECT_FALSE(is_stowed("apple"));

    // SQLite's LOWER folds ASCII only: É and é are different words.
    EXPECT_TRUE(toggle("\xC3\x89t\xC3\xA9"));  // Été
    EXPECT_TRUE(toggle("\xC3\xA9t\xC3\xA9"));  // été
    EXPECT_EQ(stowed(std::nullopt).size(), 2u);

    auto list = query_stowed_words(state.userdata_path, std::nullopt);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->front().selected_pos, std::optional<std::string>("noun"));
    EXPECT_FALSE(list->front().source_app.has_value());
    EXPECT_EQ(list->front().created_at.size(), 19u);  // YYYY-MM-DD HH:MM:SS
}

TEST_F(UserDataTest, StowedRowsRoundTripEveryFieldAndHostileText) {
    const std::string hostile = "x'); DELETE FROM stowed_words; --\"%_\\";
    const std::string big(kMaxStowedTextBytes, 'q');
    auto r = toggle_stowed_entry(state.userdata_path, hostile, std::nullopt, big, {"a\"b", "c,d", hostile},
                                 std::string("ctx"), std::string("gedit"));
    ASSERT_TRUE(r.ok() && *r) << (r.ok() ? "" : r.error());
    EXPECT_EQ(scalar(state.userdata_path, "SELECT synonyms FROM stowed_words"),
              "[\"a\\\"b\",\"c,d\",\"x'); DELETE FROM stowed_words; --\\\"%_\\\\\"]");
    auto list = query_stowed_words(state.userdata_path, std::nullopt);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 1u);
    const StowedWord& w = list->front();
    EXPECT_EQ(w.word, hostile);
    EXPECT_EQ(w.definition, big);
    EXPECT_EQ(w.synonyms, (Words{"a\"b", "c,d", hostile}));
    EXPECT_FALSE(w.selected_pos.has_value());
    EXPECT_EQ(w.context_sentence, std::optional<std::string>("ctx"));
    EXPECT_EQ(w.source_app, std::optional<std::string>("gedit"));
    EXPECT_TRUE(is_stowed(hostile));
}

// One stowed row must always fit in an answer to the browser.
TEST_F(UserDataTest, OversizedTextsAreRefusedAndNothingIsStowed) {
    const std::string over(kMaxStowedTextBytes + 1, 'q');
    const std::optional<std::string> none;
    struct Case {
        std::string word, definition;
        Words synonyms;
        std::optional<std::string> pos, context, app;
        const char* error;
    } cases[] = {
        {over, "d", {}, none, none, none, "The word is too long to stow (at most 16384 bytes)."},
        {"w", over, {}, none, none, none, "The definition is too long to stow (at most 16384 bytes)."},
        {"w", "d", {over}, none, none, none, "The synonym list is too long to stow (at most 16384 bytes)."},
        {"w", "d", {}, over, none, none, "The part of speech is too long to stow (at most 16384 bytes)."},
        {"w", "d", {}, none, over, none, "The context sentence is too long to stow (at most 16384 bytes)."},
        {"w", "d", {}, none, none, over, "The source application is too long to stow (at most 16384 bytes)."},
    };
    for (const auto& c : cases) {
        auto r = toggle_stowed_entry(state.userdata_path, c.word, c.pos, c.definition, c.synonyms, c.context,
                                     c.app);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM stowed_words"), "0");
}

// LIKE's time grows with the pattern and the text: a long search is refused
// at once instead of holding the caller for minutes.
TEST_F(UserDataTest, SearchTextIsBounded) {
    const std::string field(100 * 1024, 'a');
    for (int i = 0; i < 2; ++i)
        exec(state.userdata_path, "INSERT INTO stowed_words (word, definition, context_sentence) VALUES ('w" +
                                      std::to_string(i) + "', '" + field + "', '" + field + "')");
    const std::string longest(kMaxSearchChars, 'a');
    auto found = query_stowed_words(state.userdata_path, " " + longest + " ");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->size(), 2u);
    auto refused = query_stowed_words(state.userdata_path, std::string(40'000, 'a') + "b");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "The search text is too long (at most 200 characters).");
}

TEST_F(UserDataTest, SearchMatchesWordDefinitionOrContextNewestFirst) {
    toggle("alpha", {}, std::string("it costs 50 dollars"));
    toggle("beta");
    toggle("gamma_ray");
    exec(state.userdata_path,
         "UPDATE stowed_words SET created_at = '2020-01-01 00:00:00' WHERE word = 'alpha'");
    EXPECT_EQ(stowed(std::nullopt), (Words{"gamma_ray", "beta", "alpha"}));  // same second: larger id first
    EXPECT_EQ(stowed(std::string("   ")), (Words{"gamma_ray", "beta", "alpha"}));
    EXPECT_EQ(stowed(std::string("50%")), (Words{"alpha"}));
    EXPECT_EQ(stowed(std::string(" BETA ")), (Words{"beta"}));
    EXPECT_EQ(stowed(std::string("a_r")), (Words{"gamma_ray"}));  // "_" is a wildcard
    EXPECT_EQ(stowed(std::string("definition")).size(), 3u);
    EXPECT_EQ(stowed(std::string("' OR 1=1 --")), Words{});
}

TEST_F(UserDataTest, DamagedStowedRowsAreReadOrSkipped) {
    toggle("good");
    exec(state.userdata_path,
         "INSERT INTO stowed_words (word, definition, synonyms) VALUES ('notjson', 'd', '{oops');"
         "INSERT INTO stowed_words (word, definition, synonyms) VALUES ('mixed', 'd', '[\"a\", 3]');"
         "INSERT INTO stowed_words (word, definition, synonyms) VALUES ('nullsyn', 'd', NULL);"
         "INSERT INTO stowed_words (word, definition) VALUES (CAST(x'62616dff' AS TEXT), 'd');"
         "INSERT INTO stowed_words (word, definition, created_at) VALUES ('badtime', 'd', NULL);");
    auto list = query_stowed_words(state.userdata_path, std::nullopt);
    ASSERT_TRUE(list.ok());
    Words words;
    for (const auto& w : *list) {
        words.push_back(w.word);
        if (w.word != "good") {
            EXPECT_TRUE(w.synonyms.empty()) << w.word;
        }
    }
    // NULL created_at cannot be read as text: that row alone is skipped.
    EXPECT_EQ(words, (Words{"bam\xEF\xBF\xBD", "nullsyn", "mixed", "notjson", "good"}));
}

TEST_F(UserDataTest, DeleteByIdIgnoresUnknownIds) {
    toggle("one");
    toggle("two");
    auto list = query_stowed_words(state.userdata_path, std::nullopt);
    ASSERT_TRUE(list.ok());
    ASSERT_TRUE(delete_stowed_word_by_id(state.userdata_path, list->back().id).ok());
    EXPECT_TRUE(delete_stowed_word_by_id(state.userdata_path, 987654).ok());
    EXPECT_EQ(stowed(std::nullopt), (Words{"two"}));
}

TEST_F(UserDataTest, HistoryKeepsFirstCasingAndTheNewestFifty) {
    ASSERT_TRUE(record_lookup_history(state, "  Serendipity  ").ok());
    ASSERT_TRUE(record_lookup_history(state, "   ").ok());
    ASSERT_TRUE(record_lookup_history(state, "serendipity").ok());
    EXPECT_EQ(recent(), (Words{"Serendipity"}));

    exec(state.userdata_path, "DELETE FROM lookup_history");
    // Distinct times so the order is by time, as it is over a real day.
    for (int i = 0; i < 51; ++i) {
        ASSERT_TRUE(record_lookup_history(state, "w" + std::to_string(i)).ok());
        exec(state.userdata_path, "UPDATE lookup_history SET looked_up_at = datetime('2024-01-01', '+" +
                                      std::to_string(i) + " minutes') WHERE word = 'w" + std::to_string(i) +
                                      "'");
    }
    ASSERT_TRUE(record_lookup_history(state, "w51").ok());
    Words words = recent();
    ASSERT_EQ(words.size(), 50u);
    EXPECT_EQ(words.front(), "w51");
    EXPECT_EQ(words.back(), "w2");
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM lookup_history"), "50");

    exec(state.userdata_path,
         "UPDATE lookup_history SET looked_up_at = '2024-01-02 00:00:00' WHERE word = 'w51'");
    ASSERT_TRUE(record_lookup_history(state, "W10").ok());  // an old word moves to the front
    words = recent();
    EXPECT_EQ(words.front(), "w10");
    EXPECT_EQ(words.size(), 50u);

    // The trim to fifty is best effort: its failure does not fail the record.
    exec(
        state.userdata_path,
        "CREATE TRIGGER keep_history BEFORE DELETE ON lookup_history BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_TRUE(record_lookup_history(state, "w52").ok());
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM lookup_history"), "51");
}

// Words written together come out as the same writes one by one would
// leave them: in their order, trimmed, the table cut to the newest fifty.
TEST_F(UserDataTest, HistoryWordsWrittenTogetherKeepTheirOrderAndTheNewestFifty) {
    auto db = open_user_database(state.userdata_path, Durability::normal);
    ASSERT_TRUE(db.ok()) << db.error();
    std::vector<std::string> words{" first ", "  "};
    for (int i = 0; i < 60; ++i) words.push_back("w" + std::to_string(i));
    ASSERT_TRUE(record_lookup_history(*db, words).ok());
    Words listed = recent();
    ASSERT_EQ(listed.size(), 50u);
    EXPECT_EQ(listed.front(), "w59");
    EXPECT_EQ(listed.back(), "w10");
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM lookup_history"), "50");
}

// The host's history: written after the answer; a write that meets another
// writer's lock stops waiting once a request waits, keeps its words for the
// next write, and past the cap waits as any write does.
TEST_F(UserDataTest, PendingHistoryStopsWaitingForALockWhenARequestWaits) {
    auto other = open_user_database(state.userdata_path);
    ASSERT_TRUE(other.ok()) << other.error();
    {
        PendingHistory history(state.userdata_path);
        history.record("  alpha ");
        history.record("   ");
        history.record("beta");
        EXPECT_EQ(history.waiting(), 2u);

        ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
        int polls = 0;
        const std::function<bool()> request_after_three_polls = [&] { return ++polls >= 3; };
        const auto start = std::chrono::steady_clock::now();
        history.write(request_after_three_polls);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400))
            << "not the time-out";
        EXPECT_EQ(polls, 3);
        EXPECT_EQ(history.waiting(), 2u);
        ASSERT_TRUE(other->exec("COMMIT").ok());

        history.record("gamma");
        history.write(request_after_three_polls);
        EXPECT_TRUE(history.empty());
        EXPECT_EQ(recent(), (Words{"gamma", "beta", "alpha"}));

        // At the cap the words wait for the lock however many requests wait.
        ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
        for (std::size_t i = 0; i < PendingHistory::kMaxWaiting; ++i) history.record("c" + std::to_string(i));
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            (void)other->exec("COMMIT");
        });
        const std::function<bool()> always = [] { return true; };
        history.write(always);
        release.join();
        EXPECT_TRUE(history.empty());
        EXPECT_EQ(recent().front(), "c63");

        history.record("delta");
    }  // what is left is written as the history goes
    EXPECT_EQ(recent().front(), "delta");
}

TEST_F(UserDataTest, CustomWordsUpsertIgnoringAsciiCase) {
    EXPECT_EQ(save_custom_word(state, "x", "noun", "   ", {}).error(), "Word and definition are required.");
    EXPECT_EQ(save_custom_word(state, " ", "noun", "d", {}).error(), "Word and definition are required.");
    ASSERT_TRUE(save_custom_word(state, " API ", "", " interface ", {"endpoint"}).ok());
    const std::string created = scalar(state.userdata_path, "SELECT created_at FROM custom_words");
    ASSERT_TRUE(save_custom_word(state, "Api", "verb", "changed", {"a'b"}).ok());
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM custom_words"), "1");

    auto db = sqlite::Connection::open(state.userdata_path);
    ASSERT_TRUE(db.ok());
    auto q = db->prepare("SELECT id, word, pos, definition, synonyms, created_at FROM custom_words");
    ASSERT_TRUE(q.ok() && q->step().value_or(false));
    auto row = read_custom_word_row(*q);
    ASSERT_TRUE(row.ok()) << row.error();
    EXPECT_EQ(row->word, "API");
    EXPECT_EQ(row->pos, "verb");
    EXPECT_EQ(row->definition, "changed");
    EXPECT_EQ(row->synonyms, (Words{"a'b"}));
    EXPECT_EQ(row->created_at, created);

    ASSERT_TRUE(save_custom_word(state, "empty-pos", "  ", "d", {}).ok());
    EXPECT_EQ(scalar(state.userdata_path, "SELECT pos FROM custom_words WHERE word = 'empty-pos'"), "noun");

    auto nulls = db->prepare("SELECT id, word, pos, definition, synonyms, NULL FROM custom_words");
    ASSERT_TRUE(nulls.ok() && nulls->step().value_or(false));
    auto failed = read_custom_word_row(*nulls);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("index: 5"), std::string::npos) << failed.error();
}

// A glossary entry is read by every look-up and every listing: its fields are
// bounded as stowed texts are, and a refused entry writes nothing. The bound
// counts the trimmed text.
TEST_F(UserDataTest, OversizedGlossaryFieldsAreRefusedAndNothingIsSaved) {
    const std::string over(kMaxStowedTextBytes + 1, 'q');
    const std::string padded_fit = "  " + std::string(kMaxStowedTextBytes, 'q') + "  ";
    struct Case {
        std::string word, pos, definition;
        Words synonyms;
        const char* error;
    } cases[] = {
        {over, "", "d", {}, "The word is too long for the glossary (at most 16384 bytes)."},
        {"w", over, "d", {}, "The part of speech is too long for the glossary (at most 16384 bytes)."},
        {"w", "", over, {}, "The definition is too long for the glossary (at most 16384 bytes)."},
        {"w", "", "d", {over}, "The synonym list is too long for the glossary (at most 16384 bytes)."},
        {"w", "", "d", Words(2000, "synonym"),
         "The synonym list is too long for the glossary (at most 16384 bytes)."},
    };
    for (const auto& c : cases) {
        auto r = save_custom_word(state, c.word, c.pos, c.definition, c.synonyms);
        ASSERT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM custom_words"), "0");
    ASSERT_TRUE(save_custom_word(state, padded_fit, padded_fit, padded_fit, {}).ok());
    EXPECT_EQ(scalar(state.userdata_path, "SELECT LENGTH(definition) FROM custom_words"), "16384");
}

TEST_F(UserDataTest, PausedAppTestFoldsAsciiCaseAndNeverFails) {
    EXPECT_TRUE(is_app_blacklisted(state, "CMD.EXE"));
    EXPECT_TRUE(is_app_blacklisted(state, "Adobe Premiere Pro.exe"));
    EXPECT_FALSE(is_app_blacklisted(state, "notepad.exe"));
    EXPECT_FALSE(is_app_blacklisted(state, ""));
    EXPECT_FALSE(is_app_blacklisted(state, "x' OR '1'='1"));
    DbState broken;
    broken.userdata_path = dir.path() / "missing-folder" / "userdata.db";
    EXPECT_FALSE(is_app_blacklisted(broken, "cmd.exe"));
}

TEST_F(UserDataTest, ListsLeaveOutRowsTheyCannotRead) {
    exec(state.userdata_path,
         "DELETE FROM blacklisted_apps;"
         "INSERT INTO blacklisted_apps (process_name, display_name) VALUES"
         " ('b.exe', 'B'), (X'41', 'blob name'), ('c.exe', X'00'), ('A.exe', NULL);"
         "INSERT INTO custom_words (word, pos, definition, synonyms) VALUES"
         " ('beta', 'noun', 'second', '[\"b\"]'), ('gamma', X'00', 'third', NULL),"
         " ('Alpha', 'verb', 'first', 'not json');");
    auto apps = list_blacklisted_apps(state.userdata_path);
    ASSERT_TRUE(apps.ok()) << apps.error();
    ASSERT_EQ(apps->size(), 2U);
    EXPECT_EQ((*apps)[0].process_name, "A.exe");
    EXPECT_FALSE((*apps)[0].display_name.has_value());
    EXPECT_EQ((*apps)[1].process_name, "b.exe");
    EXPECT_EQ((*apps)[1].display_name, "B");

    auto words = list_custom_words(state.userdata_path);
    ASSERT_TRUE(words.ok()) << words.error();
    ASSERT_EQ(words->size(), 2U);
    EXPECT_EQ((*words)[0].word, "Alpha");
    EXPECT_TRUE((*words)[0].synonyms.empty());
    EXPECT_EQ((*words)[1].word, "beta");
    EXPECT_EQ((*words)[1].synonyms, Words{"b"});
}

TEST_F(UserDataTest, CollectionCommandsOnAnUnopenableDatabaseNameTheCause) {
    const auto bad = dir.path() / "missing-folder" / "userdata.db";
    const std::string cause = "Failed to open userdata.db: unable to open database file";
    EXPECT_EQ(list_blacklisted_apps(bad).error(), cause);
    EXPECT_EQ(add_blacklisted_app(bad, "a.exe", std::nullopt).error(), cause);
    EXPECT_EQ(remove_blacklisted_app(bad, "a.exe").error(), cause);
    EXPECT_EQ(clear_recent_lookups(bad).error(), cause);
    EXPECT_EQ(list_custom_words(bad).error(), cause);
    EXPECT_EQ(delete_custom_word(bad, 1).error(), cause);
}

TEST_F(UserDataTest, OperationsOnAnUnopenableDatabaseNameTheCause) {
    const auto bad = dir.path() / "missing-folder" / "userdata.db";
    auto check = [](const std::string& error) {
        EXPECT_EQ(error, "Failed to open userdata.db: unable to open database file");
    };
    check(toggle_stowed_entry(bad, "w", std::nullopt, "d", {}, std::nullopt, std::nullopt).error());
    check(query_stowed_words(bad, std::nullopt).error());
    check(delete_stowed_word_by_id(bad, 1).error());
    check(is_word_stowed(bad, "w").error());
    check(query_recent_lookups(bad).error());
    DbState broken;
    broken.userdata_path = bad;
    check(record_lookup_history(broken, "w").error());
    check(save_custom_word(broken, "w", "", "d", {}).error());
}

TEST_F(UserDataTest, ReadOnlyDatabaseReadsAndAnswersWritesWithSqliteText) {
    toggle("kept");
    // The connection flags include URI names, so a read-only opening of the
    // real file stands in for a write-protected one (root ignores file modes).
    DbState read_only;
    std::string uri = "file:";
    uri += state.userdata_path.generic_string();
    uri += "?mode=ro";
    read_only.userdata_path = uri;
    auto found = is_word_stowed(read_only.userdata_path, "kept");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_TRUE(*found);
    const std::string refused = "attempt to write a readonly database";
    EXPECT_EQ(
        toggle_stowed_entry(read_only.userdata_path, "new", std::nullopt, "d", {}, std::nullopt, std::nullopt)
            .error(),
        refused);
    EXPECT_EQ(record_lookup_history(read_only, "new").error(), refused);
    EXPECT_EQ(save_custom_word(read_only, "new", "", "d", {}).error(), refused);
    EXPECT_TRUE(is_app_blacklisted(read_only, "cmd.exe"));
}

TEST_F(UserDataTest, LexiconStatsCountUnderTheLockAndTolerateFailures) {
    LexiconStats stats = query_lexicon_stats(state);
    EXPECT_EQ(stats.word_count, 3);
    EXPECT_EQ(stats.sense_count, 6);
    EXPECT_EQ(stats.size_bytes, std::filesystem::file_size(lexicon));

    state.lexicon_path = dir.path() / "gone.db";
    stats = query_lexicon_stats(state);
    EXPECT_EQ(stats.word_count, 3);
    EXPECT_EQ(stats.size_bytes, 0u);
}

TEST(UserDataJsonTest, PageAndHostForms) {
    StowedWord w{7,          "caf\xC3\xA9",      std::nullopt, "a \"place\"\t",
                 {"bistro"}, std::string("ctx"), std::nullopt, "2024-05-01 10:00:00"};
    EXPECT_EQ(
        serialize_stowed_words({w}),
        "[{\"id\":7,\"word\":\"caf\xC3\xA9\",\"selected_pos\":null,\"definition\":\"a \\\"place\\\"\\t\","
        "\"synonyms\":[\"bistro\"],\"context_sentence\":\"ctx\",\"source_app\":null,"
        "\"created_at\":\"2024-05-01 10:00:00\"}]");
    EXPECT_EQ(
        build_stowed_words_json({w}).dump(),
        "[{\"context_sentence\":\"ctx\",\"created_at\":\"2024-05-01 10:00:00\",\"definition\":\"a "
        "\\\"place\\\"\\t\",\"id\":7,\"selected_pos\":null,\"source_app\":null,\"synonyms\":[\"bistro\"],"
        "\"word\":\"caf\xC3\xA9\"}]");
    EXPECT_EQ(serialize_recent_lookups({{"w", "t"}}), "[{\"word\":\"w\",\"looked_up_at\":\"t\"}]");
    EXPECT_EQ(build_recent_lookups_json({{"w", "t"}}).dump(), "[{\"looked_up_at\":\"t\",\"word\":\"w\"}]");
    EXPECT_EQ(serialize_custom_words({{1, "API", "noun", "d", {}, "t"}}),
              "[{\"id\":1,\"word\":\"API\",\"pos\":\"noun\",\"definition\":\"d\",\"synonyms\":[],\"created_"
              "at\":\"t\"}]");
    EXPECT_EQ(serialize_blacklisted_apps({{2, "cmd.exe", std::nullopt}}),
              "[{\"id\":2,\"process_name\":\"cmd.exe\",\"display_name\":null}]");
    EXPECT_EQ(serialize_lexicon_stats({5, 9, 1024}),
              "{\"word_count\":5,\"sense_count\":9,\"size_bytes\":1024}");
    EXPECT_EQ(serialize_stowed_words({}), "[]");
}

}  // namespace
}  // namespace vorlane
