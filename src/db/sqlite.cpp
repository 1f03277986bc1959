#include "db/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "core/format.h"
#include "core/unicode.h"

namespace vorlane::sqlite {

namespace {

std::string message_of(sqlite3* db, int rc) {
    if (db != nullptr) {
        const char* text = sqlite3_errmsg(db);
        if (text != nullptr && sqlite3_extended_errcode(db) == rc) return text;
    }
    return sqlite3_errstr(rc);
}

}  // namespace

// --- Connection ---------------------------------------------------------------

// SQLite's own busy handler sleeps ever longer (up to 100 ms a try), and a
// sleeping waiter misses the moments the lock is free: with a dozen writers
// some waited out the whole time-out while each commit held the lock for
// about a millisecond. Polling at least every millisecond keeps the waits
// short; the first polls come sooner still, since most locks are held for
// tens of microseconds (a history write), and a full millisecond's sleep
// each time made hosts sharing one file take turns slower than one alone.
int Connection::BusyWait::handler(void* self, int attempt) {
    auto* wait = static_cast<BusyWait*>(self);
    auto now = std::chrono::steady_clock::now();
    if (attempt == 0) wait->started = now;
    if (now - wait->started >= wait->limit) return 0;
    if (wait->give_up != nullptr && (*wait->give_up)()) {
        wait->gave_up = true;
        return 0;
    }
    const int shift = attempt < 5 ? attempt : 5;
    std::this_thread::sleep_for(
        std::min(std::chrono::microseconds(50 << shift), std::chrono::microseconds(200)));
    return 1;
}

Connection::BusyGiveUp::BusyGiveUp(Connection& connection, const std::function<bool()>* give_up) {
    if (give_up == nullptr || !connection.m_busy) return;
    m_wait = connection.m_busy.get();
    m_wait->give_up = give_up;
    m_wait->gave_up = false;
}

Connection::BusyGiveUp::~BusyGiveUp() {
    if (m_wait == nullptr) return;
    m_wait->give_up = nullptr;
    m_wait->gave_up = false;
}

Connection::~Connection() {
    if (m_db != nullptr && m_recycle != nullptr) {
        Recycler recycle = std::exchange(m_recycle, nullptr);
        recycle(std::move(*this));  // takes the connection, or leaves it to close here
    }
    close();
}

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_busy(std::move(other.m_busy)),
      m_recycle(std::exchange(other.m_recycle, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_busy = std::move(other.m_busy);
        m_recycle = std::exchange(other.m_recycle, nullptr);
    }
    return *this;
}

void Connection::close() {
    if (m_db != nullptr) {
        // Statements are finalized by their own owners; close_v2 defers the
        // actual close until the last one is gone rather than failing.
        // A statement that outlives us keeps a zombie connection, which must
        // not call into the wait state freed below.
        sqlite3_busy_handler(m_db, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_busy.reset();
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
    sqlite3* db = nullptr;
    const std::u8string utf8 = path.u8string();
    const std::string name(utf8.begin(), utf8.end());
    int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return make_error(std::move(why));
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Status Connection::exec(std::string_view sql) {
    if (m_db == nullptr) return make_error(sqlite3_errstr(SQLITE_MISUSE));
    const std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string why = err != nullptr ? err : message_of(m_db, rc);
        sqlite3_free(err);
        return make_error(std::move(why));
    }
    return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
    if (m_db == nullptr) return make_error(sqlite3_errstr(SQLITE_MISUSE));
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return make_error(message_of(m_db, rc));
    }
    if (stmt == nullptr)  // only whitespace or a comment
        return make_error("not an SQL statement");
    return Statement(stmt, m_db);
}

Status Connection::set_busy_timeout(int milliseconds) {
    if (m_db == nullptr) return make_error(sqlite3_errstr(SQLITE_MISUSE));
    if (milliseconds <= 0) {
        sqlite3_busy_handler(m_db, nullptr, nullptr);
        m_busy.reset();
        return {};
    }
    if (!m_busy) m_busy = std::make_unique<BusyWait>();
    m_busy->limit = std::chrono::milliseconds(milliseconds);
    int rc = sqlite3_busy_handler(m_db, &BusyWait::handler, m_busy.get());
    if (rc != SQLITE_OK) return make_error(message_of(m_db, rc));
    return {};
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
int Connection::changes() const { return sqlite3_changes(m_db); }
std::string Connection::error_message() const {
    return m_db != nullptr ? sqlite3_errmsg(m_db) : std::string();
}
int Connection::extended_error_code() const { return m_db != nullptr ? sqlite3_extended_errcode(m_db) : 0; }

// --- Statement ----------------------------------------------------------------

Statement::~Statement() {
    if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_db(std::exchange(other.m_db, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Status Statement::check(int rc) const {
    if (rc == SQLITE_OK) return {};
    return make_error(message_of(m_db, rc));
}

Status Statement::bind_int64(int index, std::int64_t value) {
    return check(sqlite3_bind_int64(m_stmt, index, value));
}

Status Statement::bind_text(int index, std::string_view value) {
    // SQLITE_TRANSIENT: SQLite copies, so the caller's buffer may go away.
    return check(
        sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_null(int index) { return check(sqlite3_bind_null(m_stmt, index)); }

Status Statement::bind_double(int index, double value) {
    return check(sqlite3_bind_double(m_stmt, index, value));
}

Status Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
    return value ? bind_text(index, *value) : bind_null(index);
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(m_stmt); }

Result<bool> Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return make_error(message_of(m_db, rc));
}

Status Statement::run() {
    for (;;) {
        if (!VORLANE_TRY(step())) return {};
    }
}

Status Statement::reset() { return check(sqlite3_reset(m_stmt)); }
Status Statement::clear_bindings() { return check(sqlite3_clear_bindings(m_stmt)); }

const char* type_name(ColumnType type) {
    switch (type) {
        case ColumnType::integer:
            return "Integer";
        case ColumnType::real:
            return "Real";
        case ColumnType::text:
            return "Text";
        case ColumnType::blob:
            return "Blob";
        case ColumnType::null:
            return "Null";
    }
    return "Null";
}

int Statement::column_count() const { return sqlite3_column_count(m_stmt); }
ColumnType Statement::column_type(int index) const {
    switch (sqlite3_column_type(m_stmt, index)) {
        case SQLITE_INTEGER:
            return ColumnType::integer;
        case SQLITE_FLOAT:
            return ColumnType::real;
        case SQLITE_TEXT:
            return ColumnType::text;
        case SQLITE_BLOB:
            return ColumnType::blob;
        default:
            return ColumnType::null;
    }
}

bool Statement::column_is_null(int index) const { return sqlite3_column_type(m_stmt, index) == SQLITE_NULL; }
std::int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(m_stmt, index); }
double Statement::column_double(int index) const { return sqlite3_column_double(m_stmt, index); }

std::string_view Statement::column_text_view(int index) const {
    // The text first, then its size: asking for the size first could leave
    // it counting another encoding of the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    int size = sqlite3_column_bytes(m_stmt, index);
    if (text == nullptr || size <= 0) return {};
    return {text, static_cast<std::size_t>(size)};
}

std::span<const std::byte> Statement::column_blob(int index) const {
    const auto* bytes = static_cast<const std::byte*>(sqlite3_column_blob(m_stmt, index));
    int size = sqlite3_column_bytes(m_stmt, index);
    if (bytes == nullptr || size <= 0) return {};
    return {bytes, static_cast<std::size_t>(size)};
}

std::string Statement::column_text(int index) const {
    // A damaged row never reaches JSON or the page as broken bytes.
    std::string_view text = column_text_view(index);
    if (text.empty()) return {};
    return unicode::sanitize_utf8(text);
}

std::optional<std::string> Statement::column_optional_text(int index) const {
    if (column_is_null(index)) return std::nullopt;
    return column_text(index);
}

std::string Statement::column_name(int index) const {
    const char* name = sqlite3_column_name(m_stmt, index);
    return name != nullptr ? name : "";
}

std::string Statement::column_type_error(int index) const {
    return fill("Invalid column type {} at index: {}, name: {}", type_name(column_type(index)), index,
                column_name(index));
}

// --- Transaction --------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& connection, std::string_view mode) {
    std::string sql = "BEGIN ";
    sql.append(mode);
    VORLANE_TRY(connection.exec(sql));
    return Transaction(&connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)) {}

Transaction::~Transaction() {
    if (m_connection != nullptr) (void)m_connection->exec("ROLLBACK");
}

Status Transaction::commit() {
    if (m_connection == nullptr) return {};
    Connection* connection = std::exchange(m_connection, nullptr);
    auto status = connection->exec("COMMIT");
    if (!status) (void)connection->exec("ROLLBACK");
    return status;
}

}  // namespace vorlane::sqlite
