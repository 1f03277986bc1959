#pragma once

// Temporary folders, fake known folders and small real SQLite files for the
// user-data tests: nothing touches the user's own folders.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "db/database.h"
#include "db/sqlite.h"
#include "platform/fake/fake_known_folders.h"

namespace vorlane::testing {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("vorlane-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dictionary with the tables the program reads, `words` words and two senses each.
inline void make_lexicon(const std::filesystem::path& path, int words = 3) {
    std::filesystem::create_directories(path.parent_path());
    auto db = sqlite::Connection::open(path);
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(
        db->exec("CREATE TABLE words(id INTEGER PRIMARY KEY, lemma TEXT COLLATE NOCASE, phonetic TEXT,"
                 " derivations TEXT, freq INTEGER);"
                 "CREATE TABLE senses(id INTEGER PRIMARY KEY, word_id INTEGER, pos TEXT, definition TEXT,"
                 " example TEXT, synonyms TEXT, antonyms TEXT, rank INTEGER);"
                 "CREATE TABLE forms(inflected TEXT, lemma TEXT);")
            .ok());
    for (int i = 1; i <= words; ++i) {
        auto w = db->prepare("INSERT INTO words(id, lemma, freq) VALUES (?1, ?2, 0)");
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(w->bind_int64(1, i).ok() && w->bind_text(2, "word" + std::to_string(i)).ok() &&
                    w->run().ok());
        for (int r = 0; r < 2; ++r) {
            auto s = db->prepare(
                "INSERT INTO senses(word_id, pos, definition, rank) VALUES (?1, 'noun', 'd', ?2)");
            ASSERT_TRUE(s.ok());
            ASSERT_TRUE(s->bind_int64(1, i).ok() && s->bind_int64(2, r).ok() && s->run().ok());
        }
    }
}

// A process's folders under one temporary root: the executable in root/bin,
// the roaming folder root/roaming, the dictionary at root/bin/resources.
struct UserDbFixture : ::testing::Test {
    TempDir dir;
    FakeKnownFolders folders{dir.path()};
    std::filesystem::path lexicon = dir.path() / "bin" / "resources" / "lexicon.db";

    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "bin");
        make_lexicon(lexicon);
    }

    DbState open() {
        auto state = open_databases(folders, lexicon);
        EXPECT_TRUE(state.ok()) << state.error();
        return state.ok() ? std::move(state).value() : DbState{};
    }

    // Runs one statement on the user database and returns its first column, "" when none.
    static std::string scalar(const std::filesystem::path& db_path, const std::string& sql) {
        auto db = sqlite::Connection::open(db_path);
        EXPECT_TRUE(db.ok());
        // As the program's own connections: the checkpoint thread may hold
        // the log for a moment.
        (void)db->set_busy_timeout(2000);
        auto q = db->prepare(sql);
        EXPECT_TRUE(q.ok()) << q.error();
        if (!q.ok()) return {};
        auto row = q->step();
        EXPECT_TRUE(row.ok()) << row.error();
        return row.ok() && *row ? q->column_text(0) : std::string();
    }

    static void exec(const std::filesystem::path& db_path, const std::string& sql) {
        auto db = sqlite::Connection::open(db_path);
        ASSERT_TRUE(db.ok());
        (void)db->set_busy_timeout(2000);
        auto r = db->exec(sql);
        ASSERT_TRUE(r.ok()) << r.error();
    }
};

}  // namespace vorlane::testing
