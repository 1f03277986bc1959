#pragma once

// A thin RAII layer over SQLite: a connection closes and a statement finalizes
// on every path because their destructors do. Error texts are SQLite's own
// messages (extended result codes on), passed through unchanged.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vorlane::sqlite {

// Open flags (values of SQLITE_OPEN_*), combined with |.
enum OpenFlags : int {
    kReadOnly = 0x00000001,
    kReadWrite = 0x00000002,
    kCreate = 0x00000004,
    kUri = 0x00000040,
    kNoMutex = 0x00008000,
    kFullMutex = 0x00010000,
};

class Statement;

// The storage class of a column value in the current row.
enum class ColumnType { integer, real, text, blob, null };

// The storage class as a row reader names it in an error: "Integer", "Real",
// "Text", "Blob" or "Null".
const char* type_name(ColumnType type);

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens `path` with `flags` (kReadWrite | kCreate by default). The error is
    // SQLite's message for the failure.
    static Result<Connection> open(const std::filesystem::path& path, int flags = kReadWrite | kCreate);

    bool is_open() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // Runs one or more statements separated by ';' (no parameters).
    Status exec(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);

    // How long a statement waits for another connection's lock before
    // SQLITE_BUSY. The lock is polled after 50 us, then ever less often but at
    // least every 200 us: a commit holds the write lock for well under that,
    // so a waiter is neither starved by others nor left sleeping on a free lock.
    Status set_busy_timeout(int milliseconds);

    std::int64_t last_insert_rowid() const;
    // Rows changed by the most recent INSERT / UPDATE / DELETE.
    int changes() const;
    // SQLite's message for the most recent failure on this connection.
    std::string error_message() const;
    int extended_error_code() const;

    void close();

    // Instead of closing, the destructor hands the open connection to
    // `recycle` (a pool of idle connections). close() still closes.
    using Recycler = void (*)(Connection&&);
    void set_recycler(Recycler recycle) { m_recycle = recycle; }

    // The state of the busy wait (see set_busy_timeout).
    struct BusyWait {
        std::chrono::milliseconds limit{0};
        std::chrono::steady_clock::time_point started;
        const std::function<bool()>* give_up = nullptr;
        bool gave_up = false;
        static int handler(void* self, int attempt);
    };

    // While it lives, the connection's busy wait also ends, before each
    // poll, once `give_up` answers true (nullptr: the wait is as set).
    class BusyGiveUp {
    public:
        BusyGiveUp(Connection& connection, const std::function<bool()>* give_up);
        ~BusyGiveUp();
        BusyGiveUp(const BusyGiveUp&) = delete;
        BusyGiveUp& operator=(const BusyGiveUp&) = delete;
        // Whether a wait ended because `give_up` answered true.
        bool gave_up() const { return m_wait != nullptr && m_wait->gave_up; }

    private:
        BusyWait* m_wait = nullptr;
    };

private:
    explicit Connection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
    std::unique_ptr<BusyWait> m_busy;
    Recycler m_recycle = nullptr;
};

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1 (?1, ?2 ... or plain ? in order).
    Status bind_int64(int index, std::int64_t value);
    Status bind_text(int index, std::string_view value);
    Status bind_null(int index);
    Status bind_double(int index, double value);
    // Text, or NULL when `value` is empty.
    Status bind_optional_text(int index, const std::optional<std::string>& value);
    int parameter_count() const;

    // true: a row is ready; false: done. A failure carries SQLite's message.
    Result<bool> step();
    // Steps to completion, for statements that return no rows.
    Status run();
    Status reset();
    Status clear_bindings();

    // Typed readers of the current row's columns, numbered from 0. A reader
    // of another type than the column's storage class converts as SQLite
    // does (NULL reads as 0 or empty), so callers that care test
    // column_type first.
    int column_count() const;
    ColumnType column_type(int index) const;
    bool column_is_null(int index) const;
    std::int64_t column_int64(int index) const;
    double column_double(int index) const;
    // Column text; bytes that are not valid UTF-8 come back as U+FFFD.
    std::string column_text(int index) const;
    // NULL -> nullopt.
    std::optional<std::string> column_optional_text(int index) const;
    // The stored bytes without a copy and unrepaired, for readers that only
    // look at them (or repair them themselves). Valid until the next step,
    // reset or read of the same column.
    std::string_view column_text_view(int index) const;
    std::span<const std::byte> column_blob(int index) const;
    std::string column_name(int index) const;
    // "Invalid column type {} at index: {}, name: {}": what a row reader
    // reports for a column of another storage class than it expects.
    std::string column_type_error(int index) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    friend class Connection;
    Statement(sqlite3_stmt* stmt, sqlite3* db) : m_stmt(stmt), m_db(db) {}
    Status check(int rc) const;
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
};

// One transaction; rolled back on destruction unless committed.
class Transaction {
public:
    // `mode` is "DEFERRED", "IMMEDIATE" or "EXCLUSIVE".
    static Result<Transaction> begin(Connection& connection, std::string_view mode = "DEFERRED");
    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Status commit();

private:
    explicit Transaction(Connection* connection) : m_connection(connection) {}
    Connection* m_connection = nullptr;
};

}  // namespace vorlane::sqlite
