#include "db/database.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

#include "db/locations.h"
#include "db/user_connections.h"
#include "db/user_db_fixture.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::UserDbFixture;
using testing::write_file;

TEST(FindLexiconPathTest, TriesTheCandidatesInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> present;  // relative to the root
        bool with_resource_dir;
        bool exe_known;
        std::string expected;  // relative to the root; "" = the development path
    } cases[] = {
        {"exe resources first",
         {"bin/resources/lexicon.db", "bin/lexicon.db", "res/resources/lexicon.db"},
         true,
         true,
         "bin/resources/lexicon.db"},
        {"beside the exe only without resources",
         {"bin/lexicon.db", "res/resources/lexicon.db"},
         true,
         true,
         "bin/lexicon.db"},
        {"resource folder's resources",
         {"res/resources/lexicon.db", "res/lexicon.db"},
         true,
         true,
         "res/resources/lexicon.db"},
        {"resource folder itself", {"res/lexicon.db"}, true, true, "res/lexicon.db"},
        {"resource folder ignored when not given", {"res/lexicon.db"}, false, true, ""},
        {"exe unknown skips its folder",
         {"bin/resources/lexicon.db", "res/lexicon.db"},
         true,
         false,
         "res/lexicon.db"},
        {"nothing: development path", {}, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& file : c.present) write_file(dir.path() / file, "x");
        FakeKnownFolders folders(dir.path());
        if (!c.exe_known) folders.executable.reset();
        std::optional<fs::path> resources;
        if (c.with_resource_dir) resources = dir.path() / "res";
        fs::path found = find_lexicon_path(folders, resources);
        if (c.expected.empty())
            EXPECT_EQ(found, development_lexicon_path());
        else
            EXPECT_EQ(found, dir.path() / c.expected);
    }
}

TEST(FindLexiconPathTest, ExecutableWithoutParentFolderIsSkipped) {
    FakeKnownFolders folders;
    folders.executable = fs::path("vorlane");
    EXPECT_EQ(find_lexicon_path(folders, std::nullopt), development_lexicon_path());
}

struct OpenDatabasesTest : UserDbFixture {};

TEST_F(OpenDatabasesTest, ChoosesPortableOrRoamingLocation) {
    struct Case {
        const char* marker;  // created beside the executable, nullptr for none
        bool portable;
    } cases[] = {{"portable.txt", true}, {"userdata.db", true}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker ? c.marker : "none");
        TempDir root;
        FakeKnownFolders f(root.path());
        fs::create_directories(root.path() / "bin");
        if (c.marker) write_file(root.path() / "bin" / c.marker, "");
        auto state = open_databases(f, lexicon);
        ASSERT_TRUE(state.ok()) << state.error();
        EXPECT_EQ(state->is_portable, c.portable);
        fs::path expected = c.portable ? root.path() / "bin" / "userdata.db"
                                       : root.path() / "roaming" / "Vorlane" / "userdata.db";
        EXPECT_EQ(state->userdata_path, expected);
        EXPECT_TRUE(fs::exists(expected));
        EXPECT_EQ(fs::exists(root.path() / "roaming"), !c.portable);
        EXPECT_EQ(state->lexicon_path, lexicon);
        ASSERT_NE(state->lexicon, nullptr);
        EXPECT_TRUE(state->lexicon->lock().connection().is_open());
    }
}

#ifndef _WIN32
// The history, context sentences and the sealed key are nobody else's business.
TEST_F(OpenDatabasesTest, TheUserDataFolderAndFilesAreTheUsersAlone) {
    TempDir root;
    FakeKnownFolders f(root.path());
    auto state = open_databases(f, lexicon);
    ASSERT_TRUE(state.ok()) << state.error();
    auto db = open_user_database(state->userdata_path);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("INSERT INTO lookup_history (word) VALUES ('private')").ok());
    auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(state->userdata_path.parent_path()), fs::perms::owner_all);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path file = state->userdata_path;
        file += suffix;
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write) << file;
    }
}

// Files made before they were kept private, or a portable folder copied in,
// keep their old 0644: they are tightened when the program opens them, in the
// per-user folder and beside the executable alike (the folder itself there is
// the user's choice and stays as it is).
TEST_F(OpenDatabasesTest, ExistingWorldReadableFilesAreTightened) {
    for (bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "per-user");
        TempDir root;
        FakeKnownFolders f(root.path());
        fs::create_directories(root.path() / "bin");
        if (portable) write_file(root.path() / "bin" / "portable.txt", "");
        auto state = open_databases(f, lexicon);
        ASSERT_TRUE(state.ok()) << state.error();
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(state->userdata_path.c_str(), &raw), SQLITE_OK);
            sqlite3_busy_timeout(raw, 5000);  // beside the background checkpoint, as any writer
            ASSERT_EQ(
                sqlite3_exec(raw, "PRAGMA journal_mode = WAL; INSERT INTO lookup_history (word) VALUES ('x')",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            finish_user_database(state->userdata_path);
            auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
            const fs::perms old_mode = fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read;
            for (const char* suffix : {"", "-wal", "-shm"}) {
                fs::path file = state->userdata_path;
                file += suffix;
                if (fs::exists(file)) fs::permissions(file, old_mode);
            }
            const fs::perms folder_mode = mode(state->userdata_path.parent_path());
            auto db = open_user_database(state->userdata_path);
            ASSERT_TRUE(db.ok()) << db.error();
            ASSERT_TRUE(db->exec("INSERT INTO lookup_history (word) VALUES ('private')").ok());
            for (const char* suffix : {"", "-wal", "-shm"}) {
                fs::path file = state->userdata_path;
                file += suffix;
                ASSERT_TRUE(fs::exists(file)) << file;
                EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write) << file;
            }
            EXPECT_EQ(mode(state->userdata_path.parent_path()), folder_mode);
            sqlite3_close(raw);
        }
    }
}
#endif

TEST_F(OpenDatabasesTest, CreatesTheSchemaWithWalAndSeedsOnce) {
    DbState state = open();
    const auto& db = state.userdata_path;
    EXPECT_EQ(scalar(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(
        scalar(db,
               "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' "
               "AND name NOT LIKE 'sqlite_%' ORDER BY rowid)"),
        "stowed_words,blacklisted_apps,settings,custom_words,lookup_history");
    EXPECT_EQ(scalar(db, "SELECT sql FROM sqlite_master WHERE name = 'custom_words'"),
              "CREATE TABLE custom_words (\n    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
              "    word TEXT UNIQUE NOT NULL COLLATE NOCASE,\n    pos TEXT NOT NULL DEFAULT 'noun',\n"
              "    definition TEXT NOT NULL,\n    synonyms TEXT,\n"
              "    created_at DATETIME DEFAULT CURRENT_TIMESTAMP\n)");
    EXPECT_EQ(scalar(db,
                     "SELECT group_concat(process_name || '=' || display_name, '|') FROM "
                     "(SELECT * FROM blacklisted_apps ORDER BY id)"),
              "Adobe Premiere Pro.exe=Adobe Premiere "
              "Pro|Cubase13.exe=Cubase|Nuendo13.exe=Nuendo|blender.exe=Blender|"
              "WindowsTerminal.exe=Windows Terminal|cmd.exe=Command Prompt|powershell.exe=PowerShell");
    EXPECT_EQ(scalar(db, "SELECT value FROM settings WHERE key = '_blacklist_seeded'"), "1");

    // Removed defaults stay removed at the next start; nothing else changes.
    exec(db, "DELETE FROM blacklisted_apps WHERE process_name = 'cmd.exe'");
    const std::string before = scalar(db, "SELECT group_concat(sql, ';') FROM sqlite_master");
    state = open();
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM blacklisted_apps"), "6");
    EXPECT_EQ(scalar(db, "SELECT group_concat(sql, ';') FROM sqlite_master"), before);

    // Any marker value counts as seeded; deleting it brings the defaults back
    // without touching an entry the user made for a default application.
    exec(db, "UPDATE settings SET value = 'no' WHERE key = '_blacklist_seeded'");
    state = open();
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM blacklisted_apps"), "6");
    exec(db, "DELETE FROM settings WHERE key = '_blacklist_seeded'");
    exec(db, "UPDATE blacklisted_apps SET display_name = 'My Blender' WHERE process_name = 'blender.exe'");
    state = open();
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM blacklisted_apps"), "7");
    EXPECT_EQ(scalar(db, "SELECT display_name FROM blacklisted_apps WHERE process_name = 'blender.exe'"),
              "My Blender");
}

// The platform's own names replace the Windows list, in their order, once.
TEST_F(OpenDatabasesTest, SeedsThePlatformsPausedApplicationNames) {
    static constexpr std::array<PausedAppName, 2> names{{{"blender", "Blender"}, {"xterm", "XTerm"}}};
    auto state = open_databases(folders, lexicon, names);
    ASSERT_TRUE(state.ok()) << state.error();
    const auto& db = state->userdata_path;
    const std::string listed =
        "SELECT group_concat(process_name || '=' || display_name, '|') FROM (SELECT * FROM blacklisted_apps "
        "ORDER BY id)";
    EXPECT_EQ(scalar(db, listed), "blender=Blender|xterm=XTerm");
    exec(db, "DELETE FROM blacklisted_apps WHERE process_name = 'xterm'");
    state = open_databases(folders, lexicon, names);
    ASSERT_TRUE(state.ok()) << state.error();
    EXPECT_EQ(scalar(db, listed), "blender=Blender");
}

TEST_F(OpenDatabasesTest, ClosingLeavesTheLogUntilACheckpointFoldsItIn) {
    DbState state = open();
    exec(state.userdata_path, "CREATE TABLE probe(x)");
    {
        auto db = open_user_database(state.userdata_path);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->exec("INSERT INTO probe VALUES ('kept')").ok());
    }
    const fs::path wal = state.userdata_path.string() + "-wal";
    ASSERT_TRUE(fs::exists(wal));
    EXPECT_GT(fs::file_size(wal), 0u);
    ASSERT_TRUE(checkpoint_user_database(state.userdata_path).ok());
    EXPECT_EQ(fs::file_size(wal), 0u);
    EXPECT_EQ(scalar(state.userdata_path, "SELECT x FROM probe"), "kept");
}

TEST_F(OpenDatabasesTest, FailuresNameTheirCause) {
    const fs::path missing = dir.path() / "nowhere" / "lexicon.db";
    auto no_lexicon = open_databases(folders, missing);
    ASSERT_FALSE(no_lexicon.ok());
    EXPECT_EQ(no_lexicon.error(),
              "Failed to open lexicon.db at " + missing.string() + ": unable to open database file");

    // A file that is not a database is refused at once, not at the first look-up.
    const fs::path garbage = dir.path() / "garbage.db";
    write_file(garbage, std::string(4096, 'x'));
    auto bad_lexicon = open_databases(folders, garbage);
    ASSERT_FALSE(bad_lexicon.ok());
    EXPECT_EQ(bad_lexicon.error(),
              "Failed to open lexicon.db at " + garbage.string() + ": file is not a database");

    // A corrupt user database fails the schema step.
    write_file(dir.path() / "bin" / "userdata.db", std::string(8192, '\x7f'));
    auto corrupt = open_databases(folders, lexicon);
    ASSERT_FALSE(corrupt.ok());
    EXPECT_EQ(corrupt.error(), "Failed to migrate userdata.db: file is not a database");

    // A user database that cannot be opened at all (a folder in its place).
    fs::remove(dir.path() / "bin" / "userdata.db");
    fs::create_directories(dir.path() / "bin" / "userdata.db");
    auto unopenable = open_databases(folders, lexicon);
    ASSERT_FALSE(unopenable.ok());
    EXPECT_EQ(unopenable.error().rfind("Failed to open userdata.db: ", 0), 0u) << unopenable.error();

    // The roaming folder cannot be created below a plain file.
    TempDir other;
    FakeKnownFolders f(other.path());
    write_file(other.path() / "roaming", "a file");
    auto no_folder = open_databases(f, lexicon);
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error().rfind("Failed to create AppData directory: ", 0), 0u) << no_folder.error();
}

// A dictionary that opens but lacks what the look-ups read stops the start:
// otherwise every look-up would fail with "no such table".
TEST_F(OpenDatabasesTest, ADictionaryWithoutTheLookupTablesIsRefused) {
    const std::string words =
        "CREATE TABLE words(id INTEGER PRIMARY KEY, lemma TEXT, phonetic TEXT,"
        " derivations TEXT, freq INTEGER);";
    const std::string senses =
        "CREATE TABLE senses(id INTEGER PRIMARY KEY, word_id INTEGER, pos TEXT,"
        " definition TEXT, example TEXT, synonyms TEXT, antonyms TEXT, rank INTEGER);";
    const std::string forms = "CREATE TABLE forms(inflected TEXT, lemma TEXT);";
    struct Case {
        const char* name;
        std::string schema;  // "" leaves the file empty
        const char* error;
    } cases[] = {
        {"zero-length file", "", "no such table: words"},
        {"another program's database", "CREATE TABLE notes(body TEXT);", "no such table: words"},
        {"no senses", words + forms, "no such table: senses"},
        {"no forms", words + senses, "no such table: forms"},
        {"words without freq",
         "CREATE TABLE words(id INTEGER PRIMARY KEY, lemma TEXT, phonetic TEXT, derivations TEXT);" + senses +
             forms,
         "no such column: freq"},
        {"senses without rank",
         words +
             "CREATE TABLE senses(id INTEGER PRIMARY KEY, word_id INTEGER, pos TEXT, definition TEXT,"
             " example TEXT, synonyms TEXT, antonyms TEXT);" +
             forms,
         "no such column: rank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path() / (std::string("lexicon-") + std::to_string(&c - cases) + ".db");
        write_file(path, "");
        if (!c.schema.empty()) {
            auto db = sqlite::Connection::open(path);
            ASSERT_TRUE(db.ok()) << db.error();
            ASSERT_TRUE(db->exec(c.schema).ok());
        }
        auto state = open_databases(folders, path);
        ASSERT_FALSE(state.ok());
        EXPECT_EQ(state.error(), "Failed to open lexicon.db at " + path.string() + ": " + c.error);
    }
    // The full schema, with no rows at all, still opens.
    const fs::path empty_tables = dir.path() / "lexicon-tables.db";
    {
        auto db = sqlite::Connection::open(empty_tables);
        ASSERT_TRUE(db.ok()) << db.error();
        ASSERT_TRUE(db->exec(words + senses + forms).ok());
    }
    auto state = open_databases(folders, empty_tables);
    EXPECT_TRUE(state.ok()) << state.error();
}

#ifndef _WIN32
TEST_F(OpenDatabasesTest, ReadOnlyUserDatabaseFailsTheSchema) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    const fs::path path = dir.path() / "bin" / "userdata.db";
    write_file(path, "");
    fs::permissions(path, fs::perms::owner_read);
    auto state = open_databases(folders, lexicon);
    ASSERT_FALSE(state.ok());
    EXPECT_EQ(state.error(), "Failed to migrate userdata.db: attempt to write a readonly database");
}
#endif

TEST_F(OpenDatabasesTest, UserConnectionsWaitForLocksAndFailWithTheBusyText) {
    DbState state = open();
    auto holder = open_user_database(state.userdata_path);
    ASSERT_TRUE(holder.ok());
    ASSERT_TRUE(holder->exec("BEGIN IMMEDIATE").ok());
    auto other = open_user_database(state.userdata_path);
    ASSERT_TRUE(other.ok());
    const auto start = std::chrono::steady_clock::now();
    auto blocked = other->exec("INSERT INTO settings (key, value) VALUES ('k', 'v')");
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), "database is locked");
    EXPECT_GE(waited, std::chrono::milliseconds(400));
    ASSERT_TRUE(holder->exec("COMMIT").ok());
    EXPECT_TRUE(other->exec("INSERT INTO settings (key, value) VALUES ('k', 'v')").ok());
}

}  // namespace
}  // namespace vorlane
