#include "db/database.h"

#include <sqlite3.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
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
#include "platform/known_folders.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

// The release build's folder, where the build writes resources/lexicon.db:
// found when the program runs from the source tree's root.
constexpr const char* kDevelopmentFolder = "build/linux-release";

constexpr int kAutoCheckpointPages = 64;
// With connections kept open (reuse on), a passive checkpoint on a thread of
// its own once the log holds this many pages: the next writer then starts the
// log over, and no look-up waits for the checkpoint's fsyncs.
constexpr int kBackgroundCheckpointPages = 512;
// Past this, a commit truncates the log itself (another process's readers
// can keep a passive checkpoint from ever letting the log start over).
constexpr int kLogLimitPages = 4096;
// A log that started over is cut back to this size.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit = 4194304";

void truncate_log(sqlite3* db, const char* schema) {
    (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void request_background_checkpoint(const char* path);
bool background_checkpoints_enabled();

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

// No memory map: reads through a map fault with SIGBUS when the file shrinks
// underneath them (a new dictionary copied over the old one in place), while
// plain reads fail with an error. The page cache and SQLite's own cache keep
// the look-up's pages hot either way.
constexpr const char* kLexiconPragmas =
    "PRAGMA mmap_size = 0; PRAGMA cache_size = -8000; PRAGMA temp_store = MEMORY;";

constexpr const char* kUserPragmas = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS stowed_words (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    word TEXT NOT NULL,\n"
    "    selected_pos TEXT,\n"
    "    definition TEXT NOT NULL,\n"
    "    synonyms TEXT,\n"
    "    context_sentence TEXT,\n"
    "    source_app TEXT,\n"
    "    created_at DATETIME DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS blacklisted_apps (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    process_name TEXT UNIQUE NOT NULL,\n"
    "    display_name TEXT\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS settings (\n"
    "    key TEXT PRIMARY KEY,\n"
    "    value TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS custom_words (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    word TEXT UNIQUE NOT NULL COLLATE NOCASE,\n"
    "    pos TEXT NOT NULL DEFAULT 'noun',\n"
    "    definition TEXT NOT NULL,\n"
    "    synonyms TEXT,\n"
    "    created_at DATETIME DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS lookup_history (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    word TEXT UNIQUE NOT NULL COLLATE NOCASE,\n"
    "    looked_up_at DATETIME DEFAULT CURRENT_TIMESTAMP\n"
    ");";

constexpr std::array<PausedAppName, 7> kDefaultPausedApps{{
    {"Adobe Premiere Pro.exe", "Adobe Premiere Pro"},
    {"Cubase13.exe", "Cubase"},
    {"Nuendo13.exe", "Nuendo"},
    {"blender.exe", "Blender"},
    {"WindowsTerminal.exe", "Windows Terminal"},
    {"cmd.exe", "Command Prompt"},
    {"powershell.exe", "PowerShell"},
}};

// Every column of the dictionary that the look-ups and the statistics read.
constexpr std::array<const char*, 3> kLexiconColumns = {
    "SELECT id, lemma, phonetic, derivations, freq FROM words LIMIT 0",
    "SELECT id, word_id, pos, definition, example, synonyms, antonyms, rank FROM senses LIMIT 0",
    "SELECT inflected, lemma FROM forms LIMIT 0",
};

// "Exists" means its metadata can be read; an unreadable path counts as absent.
bool exists_quietly(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string utf8_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<fs::path> executable_dir(const KnownFolders& folders) {
    auto exe = folders.executable_path();
    if (!exe || !exe->has_parent_path()) return std::nullopt;
    fs::path dir = exe->parent_path();
    if (dir.empty()) return std::nullopt;
    return dir;
}

void seed_paused_apps(sqlite::Connection& db, std::span<const PausedAppName> apps) {
    bool seeded = false;
    if (auto query = db.prepare("SELECT value FROM settings WHERE key = '_blacklist_seeded'")) {
        auto row = query->step();
        seeded = row.ok() && *row;
    }
    if (seeded) return;
    if (apps.empty()) apps = kDefaultPausedApps;
    for (const auto& app : apps) {
        auto insert =
            db.prepare("INSERT OR IGNORE INTO blacklisted_apps (process_name, display_name) VALUES (?1, ?2)");
        if (!insert) continue;
        if (insert->bind_text(1, app.process_name) && insert->bind_text(2, app.display_name))
            (void)insert->run();
    }
    if (auto marker =
            db.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('_blacklist_seeded', '1')"))
        (void)marker->run();
}

}  // namespace

Result<sqlite::Statement*> LexiconConnection::Lock::statement(std::string_view sql) {
    auto& statements = m_owner->m_statements;
    auto found = statements.find(sql);
    if (found == statements.end()) {
        auto prepared = VORLANE_TRY(m_owner->m_connection.prepare(sql));
        found = statements.emplace(std::string(sql), std::move(prepared)).first;
    }
    return &found->second;
}

fs::path development_lexicon_path() { return fs::path(kDevelopmentFolder) / "resources" / "lexicon.db"; }

fs::path find_lexicon_path(const KnownFolders& folders, const std::optional<fs::path>& resource_dir) {
    std::vector<fs::path> candidates;
    if (auto dir = executable_dir(folders)) {
        candidates.push_back(*dir / "resources" / "lexicon.db");
        candidates.push_back(*dir / "lexicon.db");
    }
    if (resource_dir) {
        candidates.push_back(*resource_dir / "resources" / "lexicon.db");
        candidates.push_back(*resource_dir / "lexicon.db");
    }
    candidates.push_back(fs::path("resources") / "lexicon.db");
    for (const auto& candidate : candidates)
        if (exists_quietly(candidate)) return candidate;
    return development_lexicon_path();
}

namespace {

bool still_usable(const sqlite::Connection& db);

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
    void run() {
        std::vector<std::pair<std::string, sqlite::Connection>> connections;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
            if (m_stopping) break;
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
                (void)sqlite3_wal_checkpoint_v2(it->second.handle(), "main", SQLITE_CHECKPOINT_PASSIVE,
                                                nullptr, nullptr);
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

}  // namespace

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

Result<DbState> open_databases(const KnownFolders& folders, const fs::path& lexicon_path,
                               std::span<const PausedAppName> paused_apps) {
    DbState state;
    state.lexicon_path = lexicon_path;

    // 1. Portable beside the executable when portable.txt or userdata.db is there.
    auto exe_dir = executable_dir(folders);
    if (exe_dir && (exists_quietly(*exe_dir / "portable.txt") || exists_quietly(*exe_dir / "userdata.db"))) {
        state.userdata_path = *exe_dir / "userdata.db";
        state.is_portable = true;
    } else {
        fs::path base = folders.roaming_app_data().value_or(fs::path("."));
        fs::path dir = base / kAppFolderName;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return make_error(fill("Failed to create AppData directory: {}", ec.message()));
        // The folder is the user's alone, like the data in it (a no-op on Windows).
        fs::permissions(dir, fs::perms::owner_all, ec);
        state.userdata_path = dir / "userdata.db";
    }

    // 2-3. The dictionary, read-only, with its cache.
    // Every use holds DbState's lock, so SQLite's own per-call mutex is dropped.
    auto lexicon = sqlite::Connection::open(lexicon_path, sqlite::kReadOnly | sqlite::kNoMutex);
    if (!lexicon)
        return make_error(
            fill("Failed to open lexicon.db at {}: {}", utf8_path(lexicon_path), lexicon.error()));
    (void)lexicon->set_busy_timeout(5000);
    (void)lexicon->exec(kLexiconPragmas);
    // Nothing ever writes the dictionary: its shared lock is kept from the
    // first read on, which saves each look-up's read transaction two lock
    // calls and the test for a journal beside the file.
    (void)lexicon->exec("PRAGMA locking_mode = EXCLUSIVE");
    // SQLite reads the file lazily; read the schema now so a file that is not
    // a database fails here rather than at the first look-up.
    if (auto probe = lexicon->exec("SELECT COUNT(*) FROM sqlite_schema"); !probe)
        return make_error(
            fill("Failed to open lexicon.db at {}: {}", utf8_path(lexicon_path), probe.error()));
    // An empty file opens as an empty database, and a file of another schema
    // opens too: the columns the look-ups read are asked for now, so such a
    // dictionary stops the start instead of failing every look-up.
    for (const char* columns : kLexiconColumns)
        if (auto probe = lexicon->exec(columns); !probe)
            return make_error(
                fill("Failed to open lexicon.db at {}: {}", utf8_path(lexicon_path), probe.error()));

    // 4-7. The user database: log mode, schema, seeding.
    {
        auto user = VORLANE_TRY(open_user_database(state.userdata_path));
        (void)user.exec(kUserPragmas);
        if (auto schema = user.exec(kSchema); !schema)
            return make_error(fill("Failed to migrate userdata.db: {}", schema.error()));
        seed_paused_apps(user, paused_apps);
        // Fold in the log a previous run left beside the file. A process
        // that keeps its connections leaves that to its checkpoint thread:
        // the checkpoint's fsyncs would otherwise delay its first answer.
        if (!background_checkpoints_enabled()) {
            (void)user.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } else {
            std::error_code ec;
            if (fs::file_size(state.userdata_path.string() + "-wal", ec) > 0 && !ec)
                request_background_checkpoint(sqlite3_db_filename(user.handle(), "main"));
        }
    }

    state.lexicon = std::make_unique<LexiconConnection>(std::move(lexicon).value());
    return state;
}

}  // namespace vorlane
