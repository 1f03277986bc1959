#pragma once

// Connections to the user database userdata.db: every operation takes one of
// its own from open_user_database and ends it when the operation ends.
//
// Connection and sync policy, measured by bench/user_data (medians on the
// build machine, open + statements + close of one operation):
//   SQLite's defaults (synchronous FULL, checkpoint when the last connection
//   closes): stowed test 166 us, history write 1993 us;
//   synchronous NORMAL, no checkpoint on close, automatic checkpoint at 64
//   pages (what this program does for the history): stowed test 203 us,
//   history write 424 us; the three user-data steps of a look-up ~590 us
//   instead of ~2.3 ms.
// Every user-database connection skips the checkpoint on close (two fsyncs at
// every operation otherwise). Without reuse a commit truncates the log once it
// holds 64 pages, so the log stays small and the next connection rebuilds its
// index quickly; with reuse a thread of the process checkpoints passively at
// 512 pages and a commit truncates only past 4,096, so that no look-up waits
// for a checkpoint's fsyncs (every 13th did at 64 pages). Durability::full
// (the default: stowed words, glossary, settings, the sealed key) keeps an
// fsync at every commit, so the write survives a power failure;
// Durability::normal (the look-up history) relies on the log, which survives a
// crash of the program but may lose the newest history rows on a power
// failure. The file stays consistent either way. Opening is the larger part of
// a short operation (~100 us: the file, the shared log index, the schema), so
// the native-messaging host, which answers one request after another, turns on
// connection reuse (set_user_connection_reuse) as it starts; the desktop
// program leaves it off. With reuse on, a connection an operation ends with
// goes back to a small per-process pool of idle connections instead of
// closing, and the next operation on the same path takes it. Each operation
// still has a connection of its own and runs no transaction across operations;
// a connection is reused only when it is left exactly as a fresh one (no
// transaction, no statement) and its file was neither replaced nor deleted
// meanwhile, and its synchronous level is set again for the new operation.
// Reuse is off by default (libraries, tests that fork).

#include <filesystem>

#include "core/result.h"
#include "db/sqlite.h"

namespace vorlane {

enum class Durability {
    full,    // fsync at every commit: the write survives a power failure
    normal,  // the write-ahead log is synced only at checkpoints
};

// Turns the reuse of idle user-database connections on or off (off closes
// the idle ones). Not for a process that forks after opening: a SQLite
// connection must never be used on both sides of a fork.
void set_user_connection_reuse(bool enabled);

// A connection to the user database (the file is created when missing) with
// the 500 ms busy time-out and the synchronous level of `durability`: with
// reuse on, an idle one this process left on the same path when there is
// one, else a new one. The caller ends it when its operation ends; its
// destructor then closes it or, with reuse on, hands it back to the pool.
// Connections close without folding the write-ahead log into the file (see
// above): open_databases folds it in at every start, the host's
// finish_user_database as the host ends, and checkpoint_user_database on
// demand, so that userdata.db alone holds everything (a portable copy of
// just that file).
Result<sqlite::Connection> open_user_database(const std::filesystem::path& userdata_path,
                                              Durability durability = Durability::full);

// Folds the write-ahead log into userdata.db and empties it; another
// process's open read may keep part of it for later.
Status checkpoint_user_database(const std::filesystem::path& userdata_path);

// For open_databases, on its set-up connection `db`: folds in the log a
// previous run left beside the file. A process that keeps its connections
// leaves that to its checkpoint thread (and asks only when there is a log):
// the checkpoint's fsyncs would otherwise delay its first answer.
void fold_in_previous_log(sqlite::Connection& db, const std::filesystem::path& userdata_path);

// For a process that kept its connections (reuse on), as it ends: stops the
// checkpoint thread and folds the log in as far as that needs no waiting for
// other processes, and empties it when none of them is using it.
void finish_user_database(const std::filesystem::path& userdata_path);

}  // namespace vorlane
