// Reused idle user-database connections must behave exactly like fresh ones.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "db/database.h"
#include "db/user_connections.h"
#include "db/user_data.h"
#include "db/user_db_fixture.h"

namespace vorlane {
namespace {

using testing::UserDbFixture;

struct ConnectionReuseTest : UserDbFixture {
    void SetUp() override {
        UserDbFixture::SetUp();
        set_user_connection_reuse(true);
    }
    void TearDown() override {
        set_user_connection_reuse(false);
        UserDbFixture::TearDown();
    }
    static sqlite3* handle_of_next(const std::filesystem::path& path, Durability d = Durability::full) {
        auto db = open_user_database(path, d);
        return db ? db->handle() : nullptr;
    }
};

TEST_F(ConnectionReuseTest, AFinishedConnectionServesTheNextOperationWithItsOwnSettings) {
    DbState state = open();
    sqlite3* first = nullptr;
    std::int64_t fresh_secure_delete = -1;
    {
        auto db = open_user_database(state.userdata_path, Durability::normal);
        ASSERT_TRUE(db.ok()) << db.error();
        first = db->handle();
        {
            auto q = db->prepare("PRAGMA secure_delete");
            ASSERT_TRUE(q.ok() && *q->step());
            fresh_secure_delete = q->column_int64(0);
        }
        ASSERT_TRUE(
            db->exec(fresh_secure_delete ? "PRAGMA secure_delete = OFF" : "PRAGMA secure_delete = ON").ok());
    }
    auto db = open_user_database(state.userdata_path, Durability::full);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->handle(), first);
    auto sync = db->prepare("PRAGMA synchronous");
    ASSERT_TRUE(sync.ok() && *sync->step());
    EXPECT_EQ(sync->column_int64(0), 2);  // FULL again, not the previous user's NORMAL
    auto secure = db->prepare("PRAGMA secure_delete");
    ASSERT_TRUE(secure.ok() && *secure->step());
    EXPECT_EQ(secure->column_int64(0), fresh_secure_delete);  // the library's default again
}

TEST_F(ConnectionReuseTest, AConnectionLeftInATransactionIsClosedAndItsWorkRolledBack) {
    DbState state = open();
    sqlite3* first = nullptr;
    {
        auto db = open_user_database(state.userdata_path);
        ASSERT_TRUE(db.ok());
        first = db->handle();
        ASSERT_TRUE(db->exec("BEGIN; INSERT INTO settings (key, value) VALUES ('half', 'done')").ok());
    }
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM settings WHERE key = 'half'"), "0");
    // The closed connection is not handed out again.
    auto db = open_user_database(state.userdata_path);
    ASSERT_TRUE(db.ok());
    EXPECT_TRUE(sqlite3_get_autocommit(db->handle()));
    (void)first;
}

TEST_F(ConnectionReuseTest, AReplacedFileGetsAFreshConnectionAndTheWritesLandInIt) {
    DbState state = open();
    ASSERT_TRUE(
        toggle_stowed_entry(state.userdata_path, "before", std::nullopt, "d", {}, std::nullopt, std::nullopt)
            .ok());
    // The user removes the database while the program runs; a new one is made.
    std::filesystem::remove(state.userdata_path);
    std::filesystem::remove(state.userdata_path.string() + "-wal");
    std::filesystem::remove(state.userdata_path.string() + "-shm");
    DbState again = open();
    ASSERT_TRUE(
        toggle_stowed_entry(again.userdata_path, "after", std::nullopt, "d", {}, std::nullopt, std::nullopt)
            .ok());
    set_user_connection_reuse(false);  // read back through fresh connections only
    EXPECT_EQ(scalar(again.userdata_path, "SELECT group_concat(word) FROM stowed_words"), "after");
}

// With connections kept, commits hand checkpoints to a thread of their own
// instead of truncating the log themselves: the log must still stay bounded,
// no write may be lost, and the end of the process leaves the file whole.
// Each commit adds some five pages, so 4,000 of them write some 80 MB, five
// times what the log may hold before a commit truncates it.
TEST_F(ConnectionReuseTest, KeptConnectionsKeepTheLogBoundedAndTheEndFoldsItIn) {
    DbState state = open();
    const std::filesystem::path wal = state.userdata_path.string() + "-wal";
    exec(state.userdata_path, "CREATE TABLE bulk(n INTEGER, data BLOB)");
    std::uintmax_t largest = 0;
    constexpr int kCommits = 4000;
    for (int i = 0; i < kCommits; ++i) {
        auto db = open_user_database(state.userdata_path, Durability::normal);
        ASSERT_TRUE(db.ok()) << db.error();
        ASSERT_TRUE(db->exec("INSERT INTO bulk VALUES (" + std::to_string(i) + ", zeroblob(16384))").ok());
        std::error_code ec;
        largest = std::max(largest, std::filesystem::file_size(wal, ec));
    }
    // 4,096 pages of 4 KiB, and what commits add while the thread's own
    // checkpoint keeps the truncation waiting: on a loaded machine that lag
    // has reached 9 MB, so the bound is generous, and still half of what an
    // unbounded log would reach.
    EXPECT_LT(largest, 40u << 20) << "log of " << largest << " bytes";
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(DISTINCT n) FROM bulk"), std::to_string(kCommits));

    finish_user_database(state.userdata_path);
    std::error_code ec;
    const auto left = std::filesystem::file_size(wal, ec);
    EXPECT_EQ(ec ? 0u : left, 0u);  // empty, or gone with the last connection
    set_user_connection_reuse(false);
    EXPECT_EQ(scalar(state.userdata_path, "SELECT SUM(LENGTH(data)) FROM bulk"),
              std::to_string(kCommits * 16384));
}

// A background checkpoint waits for a pause in the commits (its fsyncs would
// stall the look-ups meanwhile), and with one it folds the log in with no
// further commit: the next writer starts the log over.
TEST_F(ConnectionReuseTest, APauseAfterABurstOfCommitsFoldsTheLogIn) {
    DbState state = open();
    exec(state.userdata_path, "CREATE TABLE bulk(n INTEGER, data BLOB)");
    // Some 1,000 pages: past the request, short of a checkpoint without a pause.
    for (int i = 0; i < 200; ++i) {
        auto db = open_user_database(state.userdata_path, Durability::normal);
        ASSERT_TRUE(db.ok()) << db.error();
        ASSERT_TRUE(db->exec("INSERT INTO bulk VALUES (" + std::to_string(i) + ", zeroblob(16384))").ok());
    }
    // The log's length after one more commit, by a connection of our own.
    auto pages_after_a_commit = [&] {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(state.userdata_path.string().c_str(), &raw), SQLITE_OK);
        int pages = -1;
        sqlite3_wal_hook(
            raw,
            [](void* out, sqlite3*, const char*, int n) {
                *static_cast<int*>(out) = n;
                return SQLITE_OK;
            },
            &pages);
        sqlite3_busy_timeout(raw, 1000);
        EXPECT_EQ(sqlite3_exec(raw, "INSERT INTO bulk VALUES (-1, x'00')", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        return pages;
    };
    int pages = 0;
    for (int tries = 0; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pages = pages_after_a_commit();
        if (pages < 100) break;
    }
    EXPECT_LT(pages, 100) << "the log was not folded in during the pause";
    finish_user_database(state.userdata_path);
}

}  // namespace
}  // namespace vorlane
