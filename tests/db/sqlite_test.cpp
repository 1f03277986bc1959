#include "db/sqlite.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace vorlane::sqlite {
namespace {

Connection memory() {
    auto c = Connection::open(":memory:");
    EXPECT_TRUE(c.ok()) << c.error();
    return std::move(c).value();
}

TEST(SqliteTest, BindsAndReadsBackEveryKind) {
    Connection db = memory();
    ASSERT_TRUE(db.exec("CREATE TABLE t(a INTEGER, b TEXT, c TEXT)").ok());
    auto ins = db.prepare("INSERT INTO t(a, b, c) VALUES (?, ?, ?)");
    ASSERT_TRUE(ins.ok()) << ins.error();
    const std::string tricky = "x'); DROP TABLE t; --\"";
    ASSERT_TRUE(ins->bind_int64(1, -9007199254740993LL).ok());
    ASSERT_TRUE(ins->bind_text(2, tricky).ok());
    ASSERT_TRUE(ins->bind_null(3).ok());
    ASSERT_TRUE(ins->run().ok());

    auto sel = db.prepare("SELECT a, b, c FROM t");
    ASSERT_TRUE(sel.ok());
    auto row = sel->step();
    ASSERT_TRUE(row.ok() && *row);
    EXPECT_EQ(sel->column_int64(0), -9007199254740993LL);
    EXPECT_EQ(sel->column_text(1), tricky);
    EXPECT_TRUE(sel->column_is_null(2));
    EXPECT_FALSE(sel->column_optional_text(2).has_value());
    auto done = sel->step();
    ASSERT_TRUE(done.ok());
    EXPECT_FALSE(*done);
}

TEST(SqliteTest, InvalidUtf8ColumnTextIsRepairedLossily) {
    Connection db = memory();
    ASSERT_TRUE(db.exec("CREATE TABLE t(b TEXT)").ok());
    struct Case {
        std::string stored, read;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(db.exec("DELETE FROM t").ok());
        auto ins = db.prepare("INSERT INTO t(b) VALUES (CAST(? AS BLOB))");
        ASSERT_TRUE(ins.ok());
        ASSERT_TRUE(ins->bind_text(1, c.stored).ok());
        ASSERT_TRUE(ins->run().ok());
        auto sel = db.prepare("SELECT CAST(b AS TEXT) FROM t");
        ASSERT_TRUE(sel.ok());
        ASSERT_TRUE(sel->step().value_or(false));
        EXPECT_EQ(sel->column_text(0), c.read);
    }
}

TEST(SqliteTest, ViewsReadTheStoredBytesInPlace) {
    Connection db = memory();
    auto sel = db.prepare("SELECT CAST(X'61FF62' AS TEXT), X'00FF', '', NULL");
    ASSERT_TRUE(sel.ok());
    ASSERT_TRUE(sel->step().value_or(false));
    // The view keeps what is stored; only the copying reader repairs it.
    EXPECT_EQ(sel->column_text_view(0),
              "a\xFF"
              "b");
    EXPECT_EQ(sel->column_text(0),
              "a\xEF\xBF\xBD"
              "b");
    auto blob = sel->column_blob(1);
    ASSERT_EQ(blob.size(), 2U);
    EXPECT_EQ(blob[0], std::byte{0x00});
    EXPECT_EQ(blob[1], std::byte{0xFF});
    EXPECT_TRUE(sel->column_text_view(2).empty());
    EXPECT_TRUE(sel->column_text_view(3).empty());
    EXPECT_TRUE(sel->column_blob(3).empty());
}

TEST(SqliteTest, ColumnTypeErrorsNameTheStorageClassAndTheColumn) {
    Connection db = memory();
    auto sel = db.prepare("SELECT 1 AS i, 1.5 AS r, 'x' AS t, X'00' AS b, NULL AS n");
    ASSERT_TRUE(sel.ok());
    ASSERT_TRUE(sel->step().value_or(false));
    const char* expected[] = {
        "Invalid column type Integer at index: 0, name: i", "Invalid column type Real at index: 1, name: r",
        "Invalid column type Text at index: 2, name: t",    "Invalid column type Blob at index: 3, name: b",
        "Invalid column type Null at index: 4, name: n",
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sel->column_type_error(i), expected[i]);
}

TEST(SqliteTest, ErrorsCarrySqliteMessages) {
    Connection db = memory();
    auto bad = db.prepare("SELEC 1");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("syntax error"), std::string::npos) << bad.error();

    ASSERT_TRUE(db.exec("CREATE TABLE u(k TEXT PRIMARY KEY)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO u VALUES ('a')").ok());
    auto dup = db.exec("INSERT INTO u VALUES ('a')");
    ASSERT_FALSE(dup.ok());
    EXPECT_NE(dup.error().find("UNIQUE constraint failed"), std::string::npos) << dup.error();

    auto missing =
        Connection::open(std::filesystem::temp_directory_path() / "vorlane-no-such-dir" / "x.db", kReadOnly);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "unable to open database file");
}

TEST(SqliteTest, TransactionRollsBackUnlessCommitted) {
    Connection db = memory();
    ASSERT_TRUE(db.exec("CREATE TABLE t(a INTEGER)").ok());
    {
        auto tx = Transaction::begin(db, "IMMEDIATE");
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES (1)").ok());
    }
    {
        auto tx = Transaction::begin(db);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db.exec("INSERT INTO t VALUES (2)").ok());
        ASSERT_TRUE(tx->commit().ok());
    }
    auto sel = db.prepare("SELECT group_concat(a) FROM t");
    ASSERT_TRUE(sel.ok() && sel->step().value_or(false));
    EXPECT_EQ(sel->column_text(0), "2");
}

TEST(SqliteTest, MovedFromObjectsAreInert) {
    Connection a = memory();
    Connection b = std::move(a);
    EXPECT_FALSE(a.is_open());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(b.is_open());
    auto st = b.prepare("SELECT 1");
    ASSERT_TRUE(st.ok());
    Statement s = std::move(st).value();
    ASSERT_TRUE(s.step().value_or(false));
    EXPECT_EQ(s.column_int64(0), 1);
    EXPECT_FALSE(a.exec("SELECT 1").ok());
}

}  // namespace
}  // namespace vorlane::sqlite
