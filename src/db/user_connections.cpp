#include "db/user_connections.h"

#include <sqlite3.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/format.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

constexpr int kAutoCheckpointPages = 64;
// With connections kept open (reuse on), a passive checkpoint on a thread of
// its own once the log holds this many pages: the next writer then starts the
// log over, and no look-up waits for the checkpoint's fsyncs.
constexpr int kBackgroundCheckpointPages = 512;
// Past this, a commit truncates the log itself (another process's readers
// can keep a passive checkpoint from ever letting the log start over).
constexpr int kLogLimitPages = 4096;
// A background checkpoint waits for a pause this long in the process's
// commits: its fsyncs stall the file system's journal, and with it the log
// writes of look-ups running meanwhile (runs of three or four look-ups of
// 2-10 ms every 512 pages, where one takes 0.3 ms). In a pause it is done
// before the next burst. It waits no longer once the log holds this many
// pages, so that a process never idle still starts its log over before a
// commit has to.
constexpr std::chrono::milliseconds kCheckpointPause{10};
constexpr int kCheckpointAnywayPages = 2048;
// A log that started over is cut back to this size.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit = 4194304";

void truncate_log(sqlite3* db, const char* schema) {
    (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void request_background_checkpoint(const char* path);
bool background_checkpoints_enabled();

// The last commit of this process and the log's size then, for the pause a
// background checkpoint waits for.
std::atomic<std::chrono::steady_clock::rep> g_last_commit{0};
std::atomic<int> g_log_pages{0};

// How far a checkpoint got is kept only in the shared-memory index, which the
// next first connection rebuilds from the log with nothing marked as copied.
// With per-operation connections and no checkpoint on close, a passive
// checkpoint therefore never lets the log start over: it grew by a page per
// history write and every open re-read all of it. A truncating checkpoint
// empties the log once it holds 64 pages. Its failure (another process
// busy past the time-out) only postpones it to a later commit. A process that
// keeps its connections open keeps the index, so there the background
// checkpoint suffices.
int checkpoint_when_full(void*, sqlite3* db, const char* schema, int pages) {
    g_last_commit = std::chrono::steady_clock::now().time_since_epoch().count();
    g_log_pages = pages;
    if (!background_checkpoints_enabled()) {
        if (pages >= kAutoCheckpointPages) truncate_log(db, schema);
    } else if (pages >= kLogLimitPages) {
        truncate_log(db, schema);
    } else if (pages >= kBackgroundCheckpointPages) {
        // Once per 512 new pages, not at every commit until the log starts
        // over (a smaller count than last time means it did).
        static std::atomic<int> requested_at{0};
        int last = requested_at.load();
        if (pages < last) requested_at.compare_exchange_strong(last, 0);
        last = requested_at.load();
        if (pages >= last + kBackgroundCheckpointPages && requested_at.compare_exchange_strong(last, pages))
            request_background_checkpoint(sqlite3_db_filename(db, schema));
    }
    return SQLITE_OK;
}

bool still_usable(const sqlite::Connection& db);

// The first commit after a checkpoint starts the log over, and starting over
// syncs the log's new header: an fsync in a look-up, the slowest of its
// round (1-3 ms). A commit here takes that turn, one that writes the file's
// header unchanged. Busy means another writer has taken it already.
void start_log_over(sqlite::Connection& db) {
    auto version = db.prepare("PRAGMA user_version");
    if (!version || !version->step().value_or(false)) return;
    (void)db.exec("PRAGMA user_version = " + std::to_string(version->column_int64(0)));
}

// Passive checkpoints on a thread of their own, each database through a
// connection of the thread's own. Started on the first request.
class Checkpointer {
public:
    ~Checkpointer() { stop(); }

    void request(std::string path) {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        if (std::find(m_pending.begin(), m_pending.end(), path) == m_pending.end())
            m_pending.push_back(std::move(path));
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        m_wake.notify_one();
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        m_pending.clear();
    }

private:
    // False when stopped meanwhile.
    bool wait_for_pause(std::unique_lock<std::mutex>& lock) {
        using Clock = std::chrono::steady_clock;
        for (;;) {
            const auto quiet = Clock::now() - Clock::time_point(Clock::duration(g_last_commit.load()));
            if (quiet >= kCheckpointPause || g_log_pages.load() >= kCheckpointAnywayPages) return true;
            if (m_wake.wait_for(lock, kCheckpointPause - quiet, [&] { return m_stopping; })) return false;
        }
    }

    void run() {
        std::vector<std::pair<std::string, sqlite::Connection>> connections;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
            if (m_stopping || !wait_for_pause(lock)) break;
            std::vector<std::string> paths;
            paths.swap(m_pending);
            lock.unlock();
            for (const auto& path : paths) {
                auto it = std::find_if(connections.begin(), connections.end(),
                                       [&](const auto& entry) { return entry.first == path; });
                // A replaced or deleted file gets a fresh connection.
                if (it != connections.end() && !still_usable(it->second)) {
                    connections.erase(it);
                    it = connections.end();
                }
                if (it == connections.end()) {
                    auto db = sqlite::Connection::open(path, sqlite::kReadWrite | sqlite::kNoMutex);
                    if (!db) continue;
                    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                    // A connection finds the file in log mode only once it
                    // reads it; until then a checkpoint does nothing.
                    if (!db->exec("PRAGMA schema_version")) continue;
                    connections.emplace_back(path, std::move(db).value());
                    it = std::prev(connections.end());
                }
                // Passive: copies what no reader still needs and never makes
                // a writer wait; a busy answer only postpones it.
                int log = 0, copied = 0;
                if (sqlite3_wal_checkpoint_v2(it->second.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &log,
                                              &copied) == SQLITE_OK &&
                    log > 0 && copied == log)
                    start_log_over(it->second);
            }
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::string> m_pending;
    bool m_stopping = false;
    std::thread m_thread;
};

// Idle user-database connections, reused by later operations of this process
// when reuse is on. Opening costs ~100 us (file, shared index, schema); a
// look-up's three user-data steps would spend most of their time there.
class IdleConnections {
public:
    static IdleConnections& instance() {
        static IdleConnections pool;
        return pool;
    }

    std::atomic<bool> enabled{false};

    std::optional<sqlite::Connection> take(const std::string& path) {
        std::lock_guard lock(m_mutex);
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
            if (it->path != path) continue;
            sqlite::Connection db = std::move(it->connection);
            m_idle.erase(it);
            return db;
        }
        return std::nullopt;
    }

    // secure_delete as a fresh connection has it (a build-time choice of the
    // SQLite library), learnt from the first fresh connection.
    bool secure_delete_default() const { return m_secure_delete_default.load(); }
    void learn_defaults(sqlite::Connection& db) {
        if (m_defaults_known.exchange(true)) return;
        if (auto q = db.prepare("PRAGMA secure_delete"); q && q->step().value_or(false))
            m_secure_delete_default = q->column_int64(0) != 0;
        // Reuse needs the test for a replaced file (reusable()); where the
        // file system layer lacks it, connections are never kept.
        int moved = 0;
        m_can_keep = sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK;
    }
    // Connections are kept, so the log's shared index outlives operations.
    bool keeps_connections() const { return enabled && m_can_keep; }

    // Remembers which path a handed-out connection belongs to.
    void lend(const sqlite::Connection& db, std::string path) {
        std::lock_guard lock(m_mutex);
        m_lent[db.handle()] = std::move(path);
    }

    void give_back(sqlite::Connection&& db) {
        std::string path;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_lent.find(db.handle());
            if (it == m_lent.end()) return;
            path = std::move(it->second);
            m_lent.erase(it);
        }
        // Whether the file was replaced is asked when the connection is taken
        // again (a stat each time); asking here as well would only repeat it.
        // Where that cannot be asked at all (Windows), nothing is kept.
        if (!keeps_connections() || !left_clean(db)) return;  // db closes when it goes out of scope here
        std::lock_guard lock(m_mutex);
        if (m_idle.size() >= kMaxIdle) return;
        m_idle.push_back({std::move(path), std::move(db)});
    }

    void clear() {
        m_checkpointer.stop();
        std::vector<Idle> closing;
        std::lock_guard lock(m_mutex);
        closing.swap(m_idle);
    }

    Checkpointer& checkpointer() { return m_checkpointer; }

    // Only a connection left exactly as a fresh one would be: no open
    // transaction, no live statement, and still on the file at that path (a
    // replaced or deleted file must not receive later writes).
    static bool reusable(const sqlite::Connection& db) {
        if (!left_clean(db)) return false;
        sqlite3* handle = db.handle();
        int moved = 1;
        if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
        return moved == 0;
    }

    // No open transaction and no live statement.
    static bool left_clean(const sqlite::Connection& db) {
        sqlite3* handle = db.handle();
        return handle != nullptr && sqlite3_get_autocommit(handle) &&
               sqlite3_next_stmt(handle, nullptr) == nullptr;
    }

private:
    static constexpr std::size_t kMaxIdle = 4;
    struct Idle {
        std::string path;
        sqlite::Connection connection;
    };
    std::mutex m_mutex;
    std::vector<Idle> m_idle;
    std::unordered_map<sqlite3*, std::string> m_lent;
    std::atomic<bool> m_defaults_known{false};
    std::atomic<bool> m_can_keep{false};
    std::atomic<bool> m_secure_delete_default{false};
    Checkpointer m_checkpointer;
};

bool still_usable(const sqlite::Connection& db) { return IdleConnections::reusable(db); }

void request_background_checkpoint(const char* path) {
    if (path != nullptr && *path != '\0') IdleConnections::instance().checkpointer().request(path);
}

bool background_checkpoints_enabled() { return IdleConnections::instance().keeps_connections(); }

std::string pool_key(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal().string();
}

void recycle_user_connection(sqlite::Connection&& db) {
    IdleConnections::instance().give_back(std::move(db));
}

// New files are made 0600, but a file made before that, or copied in (a
// portable folder from another machine), keeps its old mode, and SQLite gives
// the log and the shared memory the mode of the database: existing files are
// tightened to the owner's bits at every fresh open. Links are left alone.
void keep_user_files_private(const fs::path& userdata_path) {
#ifndef _WIN32
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path file = userdata_path;
        file += suffix;
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) == 0)
            continue;
        (void)::chmod(file.c_str(), info.st_mode & 0700);
    }
#else
    (void)userdata_path;  // the profile folder's access list covers the files
#endif
}

}  // namespace

void set_user_connection_reuse(bool enabled) {
    IdleConnections::instance().enabled = enabled;
    if (!enabled) IdleConnections::instance().clear();
}

Result<sqlite::Connection> open_user_database(const fs::path& userdata_path, Durability durability) {
    auto& idle = IdleConnections::instance();
    if (idle.enabled) {
        const std::string key = pool_key(userdata_path);
        while (auto reused = idle.take(key)) {
            if (!IdleConnections::reusable(*reused)) continue;
            // Per-operation settings are set again: a previous user may have
            // changed them (the sealed key turns on secure_delete).
            std::string reset = durability == Durability::normal ? "PRAGMA synchronous = NORMAL; "
                                                                 : "PRAGMA synchronous = FULL; ";
            reset +=
                idle.secure_delete_default() ? "PRAGMA secure_delete = ON" : "PRAGMA secure_delete = OFF";
            if (!reused->exec(reset)) continue;
            idle.lend(*reused, key);
            reused->set_recycler(&recycle_user_connection);
            return std::move(*reused);
        }
    }
    keep_user_files_private(userdata_path);
    auto db = sqlite::Connection::open(
        userdata_path, sqlite::kReadWrite | sqlite::kCreate | sqlite::kUri | sqlite::kNoMutex);
    if (!db) return make_error(fill("Failed to open userdata.db: {}", db.error()));
    (void)db->set_busy_timeout(500);
    // A per-operation connection is usually the last one on the file, and
    // closing the last connection would checkpoint the log with its fsyncs at
    // every operation. Instead commits keep the log small (see
    // checkpoint_when_full), so the next first connection rebuilds its index
    // quickly.
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_hook(db->handle(), &checkpoint_when_full, nullptr);
    (void)db->exec(kJournalSizeLimit);
    if (durability == Durability::normal) (void)db->exec("PRAGMA synchronous = NORMAL");
    if (idle.enabled) {
        idle.learn_defaults(*db);
        idle.lend(*db, pool_key(userdata_path));
        db->set_recycler(&recycle_user_connection);
    }
    return db;
}

void finish_user_database(const fs::path& userdata_path) {
    IdleConnections::instance().checkpointer().stop();
    auto db = open_user_database(userdata_path);
    if (!db) return;
    // Copy first without the writer lock, then empty the log only if that
    // needs no waiting: other processes' writes never wait on us for long.
    (void)sqlite3_wal_checkpoint_v2(db->handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    (void)db->set_busy_timeout(0);
    (void)sqlite3_wal_checkpoint_v2(db->handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    (void)db->set_busy_timeout(500);
}

Status checkpoint_user_database(const fs::path& userdata_path) {
    return VORLANE_TRY(open_user_database(userdata_path)).exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void fold_in_previous_log(sqlite::Connection& db, const fs::path& userdata_path) {
    if (!background_checkpoints_enabled()) {
        (void)db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return;
    }
    std::error_code ec;
    if (fs::file_size(userdata_path.string() + "-wal", ec) > 0 && !ec)
        request_background_checkpoint(sqlite3_db_filename(db.handle(), "main"));
}

}  // namespace vorlane
