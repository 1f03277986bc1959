#pragma once

// The two databases, opened once per process by open_databases: the
// read-only dictionary lexicon.db, kept open behind a mutex, and the user
// database userdata.db, which every operation reaches through a connection of
// its own from open_user_database (user_connections.h). Where the files are
// is decided in locations.h, the user database's tables in user_schema.h.

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"
#include "db/sqlite.h"
#include "platform/paused_apps.h"

namespace vorlane {

class KnownFolders;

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
// It owns the dictionary connection and holds no user-database connection.
struct DbState {
    std::filesystem::path lexicon_path;
    std::filesystem::path userdata_path;
    std::unique_ptr<LexiconConnection> lexicon;
    bool is_portable = false;
};

// Chooses the user database (see choose_user_database), opens both
// databases and sets up the user database's tables, seeding the default
// paused applications once: `default_blacklisted_apps` (the platform's
// names), or the fixed Windows list when it is empty. Folds in the log a
// previous run left (see fold_in_previous_log).
Result<DbState> open_databases(const KnownFolders& folders, const std::filesystem::path& lexicon_path,
                               std::span<const PausedAppName> default_blacklisted_apps = {});

}  // namespace vorlane
