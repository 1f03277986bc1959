#pragma once

// The two databases: the read-only dictionary lexicon.db, opened once and kept
// open behind a mutex, and the user database userdata.db, opened afresh by
// every operation through open_user_database.
//
// Connection and sync policy, measured by bench/user_data (medians on the
// build machine, open + statements + close of one operation):
//   SQLite's defaults (synchronous FULL, checkpoint when the last connection
//   closes): stowed test 166 us, history write 1993 us;
//   synchronous NORMAL, no checkpoint on close, automatic checkpoint at 64
//   pages (what this program does for the history): stowed test 203 us,
//   history write 424 us; the three user-data steps of a look-up ~590 us
//   instead of ~2.3 ms.
// Every user-database connection skips the checkpoint on close (two fsyncs
// at every operation otherwise). Without reuse a commit truncates the log
// once it holds 64 pages, so the log stays small and the next connection
// rebuilds its index quickly; with reuse a thread of the process checkpoints
// passively at 512 pages and a commit truncates only past 4,096, so that no
// look-up waits for a checkpoint's fsyncs (every 13th did at 64 pages). Durability::full (the default: stowed
// words, glossary, settings, the sealed key) keeps an fsync at every commit, so the write survives a power
// failure; Durability::normal (the look-up history) relies on the log, which survives a crash of the program
// but may lose the newest history rows on a power failure. The file stays consistent either way. Opening is
// the larger part of a short operation (~100 us: the file, the shared log index, the schema), so the desktop
// program and the host turn on connection reuse (set_user_connection_reuse): a connection an operation ends
// with goes back to a small per-process pool of idle connections instead of closing, and the next operation
// on the same path takes it. Each operation still has a connection of its own and runs no transaction across
// operations; a connection is reused only when it is left exactly as a fresh
// one (no transaction, no statement) and its file was neither replaced nor
// deleted meanwhile, and its synchronous level is set again for the new
// operation. Reuse is off by default (libraries, tests that fork).

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"
#include "db/sqlite.h"
#include "platform/paused_apps.h"

namespace vorlane {

class KnownFolders;

inline constexpr const char* kAppFolderName = "Vorlane";

// The dictionary connection, the lock that serialises its users (the
// look-up's dictionary phase and the lexicon statistics) and the statements
// prepared on it. The connection is opened without SQLite's own mutex, so it
// and its statements are reachable only through a Lock.
class LexiconConnection {
public:
    explicit LexiconConnection(sqlite::Connection connection) : m_connection(std::move(connection)) {}
    LexiconConnection(const LexiconConnection&) = delete;
    LexiconConnection& operator=(const LexiconConnection&) = delete;

    // Exclusive use of the connection for as long as it lives.
    class Lock {
    public:
        sqlite::Connection& connection() { return m_owner->m_connection; }
        // The statement for `sql`, prepared on first use and kept for later
        // ones (preparing the look-up's statements costs more than running
        // them). The caller resets it when done with it, so no statement
        // holds a read lock between uses.
        Result<sqlite::Statement*> statement(std::string_view sql);

    private:
        friend class LexiconConnection;
        explicit Lock(LexiconConnection& owner) : m_owner(&owner), m_lock(owner.m_mutex) {}
        LexiconConnection* m_owner;
        std::unique_lock<std::mutex> m_lock;
    };

    Lock lock() { return Lock(*this); }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::mutex m_mutex;
    sqlite::Connection m_connection;
    // Declared after the connection: finalized before it closes.
    std::unordered_map<std::string, sqlite::Statement, TextHash, std::equal_to<>> m_statements;
};

// One per process, built only by open_databases and never changed afterwards.
// It owns the dictionary connection; no user-database connection stays open.
struct DbState {
    std::filesystem::path lexicon_path;
    std::filesystem::path userdata_path;
    std::unique_ptr<LexiconConnection> lexicon;
    bool is_portable = false;
};

enum class Durability {
    full,    // fsync at every commit: the write survives a power failure
    normal,  // the write-ahead log is synced only at checkpoints
};

// The dictionary's location: beside the executable (its resources folder
// first), then in `resource_dir`, then in ./resources, else the development
// path (returned untested). Never fails.
std::filesystem::path find_lexicon_path(const KnownFolders& folders,
                                        const std::optional<std::filesystem::path>& resource_dir);

// The relative development path find_lexicon_path falls back to.
std::filesystem::path development_lexicon_path();

// Chooses the user database (portable beside the executable, else the roaming
// folder's Vorlane folder), opens both databases, creates the schema and seeds
// the default paused applications once: `paused_apps` (the platform's names),
// or the fixed Windows list when it is empty.
Result<DbState> open_databases(const KnownFolders& folders, const std::filesystem::path& lexicon_path,
                               std::span<const PausedAppName> paused_apps = {});

// A fresh connection to the user database (created when missing) with the
// 500 ms busy time-out. The caller closes it when its operation ends.
// Connections close without folding the write-ahead log into the file (see
// above); checkpoint_user_database does that, e.g. when the program exits,
// so userdata.db alone holds everything (a portable copy of just that file).
// Turns the reuse of idle user-database connections on or off (off closes
// the idle ones). Not for a process that forks after opening: a SQLite
// connection must never be used on both sides of a fork.
void set_user_connection_reuse(bool enabled);

Result<sqlite::Connection> open_user_database(const std::filesystem::path& userdata_path,
                                              Durability durability = Durability::full);

// Folds the write-ahead log into userdata.db and empties it; another
// process's open read may keep part of it for later. open_databases does it at
// every start (with reuse on, through the checkpoint thread).
Status checkpoint_user_database(const std::filesystem::path& userdata_path);

// For a process that kept its connections (reuse on), as it ends: stops the
// checkpoint thread and folds the log in as far as that needs no waiting for
// other processes, and empties it when none of them is using it.
void finish_user_database(const std::filesystem::path& userdata_path);

}  // namespace vorlane
