#pragma once

// Small dictionaries and user databases built by SQL inside a test, with the
// tables the program reads, in a temporary folder removed afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "db/database.h"
#include "db/sqlite.h"

namespace vorlane::testing {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = fs::temp_directory_path() /
                 ("vorlane-db-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline constexpr std::string_view kLexiconTables =
    "CREATE TABLE words (id INTEGER PRIMARY KEY, lemma TEXT NOT NULL COLLATE NOCASE, phonetic TEXT,"
    " derivations TEXT, freq INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX words_lemma ON words(lemma);"
    "CREATE TABLE senses (id INTEGER PRIMARY KEY, word_id INTEGER NOT NULL, pos TEXT, definition TEXT,"
    " example TEXT, synonyms TEXT, antonyms TEXT, rank INTEGER);"
    "CREATE INDEX senses_word ON senses(word_id);"
    "CREATE TABLE forms (inflected TEXT NOT NULL COLLATE NOCASE, lemma TEXT NOT NULL);"
    "CREATE INDEX forms_inflected ON forms(inflected);";

inline constexpr std::string_view kUserTables =
    "CREATE TABLE IF NOT EXISTS stowed_words (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT NOT NULL,"
    " selected_pos TEXT, definition TEXT NOT NULL, synonyms TEXT, context_sentence TEXT, source_app TEXT,"
    " created_at DATETIME DEFAULT CURRENT_TIMESTAMP);"
    "CREATE TABLE IF NOT EXISTS blacklisted_apps (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " process_name TEXT UNIQUE NOT NULL, display_name TEXT);"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS custom_words (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " word TEXT UNIQUE NOT NULL COLLATE NOCASE, pos TEXT NOT NULL DEFAULT 'noun', definition TEXT NOT NULL,"
    " synonyms TEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);"
    "CREATE TABLE IF NOT EXISTS lookup_history (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " word TEXT UNIQUE NOT NULL COLLATE NOCASE, looked_up_at DATETIME DEFAULT CURRENT_TIMESTAMP);";

inline void run_sql(const fs::path& path, std::string_view sql) {
    auto db = sqlite::Connection::open(path);
    ASSERT_TRUE(db.ok()) << db.error();
    auto done = db->exec(sql);
    ASSERT_TRUE(done.ok()) << done.error();
}

// A DbState over a fixture dictionary (`tables` then `rows`, run as SQL) and a
// user database with its schema (not created when `with_userdata` is false).
inline DbState fixture_state(const TempFolder& folder, std::string_view rows,
                             std::string_view tables = kLexiconTables, bool with_userdata = true) {
    DbState state;
    state.lexicon_path = folder.path() / "lexicon.db";
    state.userdata_path = folder.path() / "userdata.db";
    run_sql(state.lexicon_path, std::string(tables) + std::string(rows));
    if (with_userdata) run_sql(state.userdata_path, kUserTables);
    auto connection = sqlite::Connection::open(state.lexicon_path, sqlite::kReadOnly);
    EXPECT_TRUE(connection.ok()) << connection.error();
    state.lexicon =
        std::make_unique<LexiconConnection>(connection ? std::move(*connection) : sqlite::Connection());
    return state;
}

// Runs a one-value query on a database file; "" when there is no row.
inline std::string query_text(const fs::path& path, std::string_view sql) {
    auto db = sqlite::Connection::open(path);
    if (!db) return "open failed: " + db.error();
    auto statement = db->prepare(sql);
    if (!statement) return "prepare failed: " + statement.error();
    auto row = statement->step();
    if (!row || !*row) return "";
    return statement->column_text(0);
}

}  // namespace vorlane::testing
