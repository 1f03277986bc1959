#pragma once

// The two databases: the read-only dictionary lexicon.db, opened once and kept
// open behind a mutex, and the user database userdata.db, opened afresh by
// every operation through open_user_database.
//
// Connection and sync policy (measured by bench/user_data): opening a
// connection, a history upsert and its trim cost ~2.3 ms with SQLite's default
// synchronous=FULL, almost all of it the fsync of the write-ahead log at
// commit and of the checkpoint that closing the last connection runs. Every
// user-database connection therefore skips the checkpoint on close (the log
// is folded in by SQLite's automatic checkpoint instead), and callers choose
// the durability of their writes: Durability::full (the default: stowed
// words, glossary, settings, the sealed key) fsyncs each commit;
// Durability::normal (the look-up history and read-only tests) lets a commit
// rely on the log, which survives a crash of the program but may lose the
// newest history rows on a power failure. The database stays consistent in
// either case.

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
Result<sqlite::Connection> open_user_database(const std::filesystem::path& userdata_path,
                                              Durability durability = Durability::full);

}  // namespace vorlane
