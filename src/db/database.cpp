#include "db/database.h"

#include <array>
#include <string>
#include <utility>

#include "core/format.h"
#include "db/locations.h"
#include "db/user_connections.h"
#include "db/user_schema.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

// No memory map: reads through a map fault with SIGBUS when the file shrinks
// underneath them (a new dictionary copied over the old one in place), while
// plain reads fail with an error. The page cache and SQLite's own cache keep
// the look-up's pages hot either way.
constexpr const char* kLexiconPragmas =
    "PRAGMA mmap_size = 0; PRAGMA cache_size = -8000; PRAGMA temp_store = MEMORY;";

// Every column of the dictionary that the look-ups and the statistics read.
constexpr std::array<const char*, 3> kLexiconColumns = {
    "SELECT id, lemma, phonetic, derivations, freq FROM words LIMIT 0",
    "SELECT id, word_id, pos, definition, example, synonyms, antonyms, rank FROM senses LIMIT 0",
    "SELECT inflected, lemma FROM forms LIMIT 0",
};

std::string utf8_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The dictionary, read-only, with its cache. Every use goes through a
// LexiconConnection::Lock, so SQLite's own per-call mutex is dropped.
Result<sqlite::Connection> open_lexicon(const fs::path& lexicon_path) {
    auto failed = [&](const std::string& why) {
        return make_error(fill("Failed to open lexicon.db at {}: {}", utf8_path(lexicon_path), why));
    };
    auto lexicon = sqlite::Connection::open(lexicon_path, sqlite::kReadOnly | sqlite::kNoMutex);
    if (!lexicon) return failed(lexicon.error());
    (void)lexicon->set_busy_timeout(5000);
    (void)lexicon->exec(kLexiconPragmas);
    // Nothing ever writes the dictionary: its shared lock is kept from the
    // first read on, which saves each look-up's read transaction two lock
    // calls and the test for a journal beside the file.
    (void)lexicon->exec("PRAGMA locking_mode = EXCLUSIVE");
    // SQLite reads the file lazily; read the schema now so a file that is not
    // a database fails here rather than at the first look-up.
    if (auto probe = lexicon->exec("SELECT COUNT(*) FROM sqlite_schema"); !probe)
        return failed(probe.error());
    // An empty file opens as an empty database, and a file of another schema
    // opens too: the columns the look-ups read are asked for now, so such a
    // dictionary stops the start instead of failing every look-up.
    for (const char* columns : kLexiconColumns)
        if (auto probe = lexicon->exec(columns); !probe) return failed(probe.error());
    return lexicon;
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

Result<DbState> open_databases(const KnownFolders& folders, const fs::path& lexicon_path,
                               std::span<const PausedAppName> default_blacklisted_apps) {
    DbState state;
    state.lexicon_path = lexicon_path;
    auto location = VORLANE_TRY(choose_user_database(folders));
    state.userdata_path = std::move(location.userdata_path);
    state.is_portable = location.is_portable;

    auto lexicon = VORLANE_TRY(open_lexicon(lexicon_path));
    {
        auto user = VORLANE_TRY(open_user_database(state.userdata_path));
        VORLANE_TRY(set_up_user_database(user, default_blacklisted_apps));
        fold_in_previous_log(user, state.userdata_path);
    }
    state.lexicon = std::make_unique<LexiconConnection>(std::move(lexicon));
    return state;
}

}  // namespace vorlane
