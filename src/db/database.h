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
// at every operation otherwise) and lets a commit checkpoint once the log
// holds 64 pages, so the log stays small and the next connection rebuilds its
// index quickly. Durability::full (the default: stowed words, glossary,
// settings, the sealed key) keeps an fsync at every commit, so the write
// survives a power failure; Durability::normal (the look-up history) relies
// on the log, which survives a crash of the program but may lose the newest
// history rows on a power failure. The file stays consistent either way.
// Opening is the larger part of a short operation (~100 us: the file, the
// shared log index, the schema), so the desktop program and the host turn on
// connection reuse (set_user_connection_reuse): a connection an operation
// ends with goes back to a small per-process pool of idle connections instead
// of closing, and the next operation on the same path takes it. Each
// operation still has a connection of its own and runs no transaction across
// operations; a connection is reused only when it is left exactly as a fresh
// one (no transaction, no statement) and its file was neither replaced nor
// deleted meanwhile, and its synchronous level is set again for the new
// operation. Reuse is off by default (libraries, tests that fork).

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/result.h"
#include "db/sqlite.h"

namespace vorlane {

class KnownFolders;

inline constexpr const char* kAppFolderName = "Vorlane";

// The dictionary connection and the lock that serialises its users (the
// look-up's dictionary phase and the lexicon statistics).
struct LexiconConnection {
    std::mutex mutex;
    sqlite::Connection connection;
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
// the default paused applications once.
Result<DbState> open_databases(const KnownFolders& folders, const std::filesystem::path& lexicon_path);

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
// every start.
Status checkpoint_user_database(const std::filesystem::path& userdata_path);

}  // namespace vorlane
