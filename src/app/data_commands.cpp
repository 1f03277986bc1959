#include "app/data_commands.h"

#include "core/unicode.h"
#include "db/database.h"
#include "db/sqlite.h"

namespace vorlane {

namespace {

Status run_one(const std::filesystem::path& userdata_path, std::string_view sql,
               const std::function<Status(sqlite::Statement&)>& bind) {
    auto db = open_user_database(userdata_path);
    if (!db) return std::move(db).take_error();
    auto statement = db->prepare(sql);
    if (!statement) return std::move(statement).take_error();
    VORLANE_TRY(bind(*statement));
    return statement->run();
}

}  // namespace

Result<std::vector<BlacklistedApp>> list_blacklisted_apps(const std::filesystem::path& userdata_path) {
    auto db = open_user_database(userdata_path);
    if (!db) return std::move(db).take_error();
    auto statement = db->prepare(
        "SELECT id, process_name, display_name FROM blacklisted_apps ORDER BY LOWER(process_name) ASC");
    if (!statement) return std::move(statement).take_error();
    std::vector<BlacklistedApp> apps;
    for (;;) {
        auto row = statement->step();
        if (!row || !*row) break;  // a failed step ends the reading with what was read
        if (statement->column_type(0) != sqlite::ColumnType::integer ||
            statement->column_type(1) != sqlite::ColumnType::text ||
            (statement->column_type(2) != sqlite::ColumnType::text &&
             statement->column_type(2) != sqlite::ColumnType::null))
            continue;
        apps.push_back(
            {statement->column_int64(0), statement->column_text(1), statement->column_optional_text(2)});
    }
    return apps;
}

Status add_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name,
                           const std::optional<std::string>& display_name) {
    const std::string name(unicode::trim_white_space(process_name));
    if (name.empty()) return make_error(kProcessNameEmpty);
    const std::string shown = display_name.value_or(name);
    return run_one(userdata_path,
                   "INSERT OR IGNORE INTO blacklisted_apps (process_name, display_name) VALUES (?1, ?2)",
                   [&](sqlite::Statement& s) -> Status {
                       VORLANE_TRY(s.bind_text(1, name));
                       return s.bind_text(2, shown);
                   });
}

Status remove_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name) {
    return run_one(userdata_path, "DELETE FROM blacklisted_apps WHERE LOWER(process_name) = LOWER(?1)",
                   [&](sqlite::Statement& s) { return s.bind_text(1, process_name); });
}

Status clear_recent_lookups(const std::filesystem::path& userdata_path) {
    return run_one(userdata_path, "DELETE FROM lookup_history", [](sqlite::Statement&) { return Status{}; });
}

Result<std::vector<CustomWord>> list_custom_words(const std::filesystem::path& userdata_path) {
    auto db = open_user_database(userdata_path);
    if (!db) return std::move(db).take_error();
    auto statement = db->prepare(
        "SELECT id, word, pos, definition, synonyms, created_at FROM custom_words ORDER BY LOWER(word) ASC");
    if (!statement) return std::move(statement).take_error();
    std::vector<CustomWord> words;
    for (;;) {
        auto row = statement->step();
        if (!row || !*row) break;
        if (auto word = read_custom_word_row(*statement)) words.push_back(std::move(word).value());
    }
    return words;
}

Status delete_custom_word(const std::filesystem::path& userdata_path, std::int64_t id) {
    return run_one(userdata_path, "DELETE FROM custom_words WHERE id = ?1",
                   [&](sqlite::Statement& s) { return s.bind_int64(1, id); });
}

}  // namespace vorlane
