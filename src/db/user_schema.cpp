#include "db/user_schema.h"

#include <array>

#include "core/format.h"

namespace vorlane {

namespace {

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

void seed_blacklisted_apps(sqlite::Connection& db, std::span<const PausedAppName> apps) {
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

Status set_up_user_database(sqlite::Connection& db, std::span<const PausedAppName> default_blacklisted_apps) {
    (void)db.exec(kUserPragmas);
    if (auto schema = db.exec(kSchema); !schema)
        return make_error(fill("Failed to migrate userdata.db: {}", schema.error()));
    seed_blacklisted_apps(db, default_blacklisted_apps);
    return {};
}

}  // namespace vorlane
