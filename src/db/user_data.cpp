#include "db/user_data.h"

#include <system_error>

#include "core/format.h"
#include "core/json.h"
#include "core/unicode.h"
#include "db/database.h"
#include "db/json_forms.h"
#include "db/sqlite.h"
#include "db/user_connections.h"

namespace vorlane {

namespace {

using sqlite::ColumnType;

Result<std::string> text_column(const sqlite::Statement& row, int index) {
    if (row.column_type(index) != ColumnType::text) return make_error(row.column_type_error(index));
    return row.column_text(index);
}

Result<std::optional<std::string>> optional_text_column(const sqlite::Statement& row, int index) {
    auto type = row.column_type(index);
    if (type == ColumnType::null) return std::optional<std::string>();
    if (type != ColumnType::text) return make_error(row.column_type_error(index));
    return std::optional<std::string>(row.column_text(index));
}

Result<std::int64_t> integer_column(const sqlite::Statement& row, int index) {
    if (row.column_type(index) != ColumnType::integer) return make_error(row.column_type_error(index));
    return row.column_int64(index);
}

// Synonym lists: anything but a JSON array of strings reads as an empty list.
std::vector<std::string> synonyms_column(const sqlite::Statement& row, int index) {
    if (row.column_type(index) != ColumnType::text) return {};
    const std::string text = row.column_text(index);
    return read_json_string_list(std::string_view(text));
}

Result<StowedWord> read_stowed_word_row(const sqlite::Statement& row) {
    StowedWord w;
    w.id = VORLANE_TRY(integer_column(row, 0));
    w.word = VORLANE_TRY(text_column(row, 1));
    w.selected_pos = VORLANE_TRY(optional_text_column(row, 2));
    w.definition = VORLANE_TRY(text_column(row, 3));
    w.synonyms = synonyms_column(row, 4);
    w.context_sentence = VORLANE_TRY(optional_text_column(row, 5));
    w.source_app = VORLANE_TRY(optional_text_column(row, 6));
    w.created_at = VORLANE_TRY(text_column(row, 7));
    return w;
}

Result<BlacklistedApp> read_blacklisted_app_row(const sqlite::Statement& row) {
    BlacklistedApp app;
    app.id = VORLANE_TRY(integer_column(row, 0));
    app.process_name = VORLANE_TRY(text_column(row, 1));
    app.display_name = VORLANE_TRY(optional_text_column(row, 2));
    return app;
}

// Every row of `sql` that `read` accepts, in the query's order, on a
// connection of its own. A row it refuses is left out; a failed step ends
// the reading with what was read.
template <typename T>
Result<std::vector<T>> read_rows(const std::filesystem::path& userdata_path, std::string_view sql,
                                 Result<T> (*read)(const sqlite::Statement&)) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    auto statement = VORLANE_TRY(db.prepare(sql));
    std::vector<T> rows;
    for (;;) {
        auto row = statement.step();
        if (!row || !*row) break;
        if (auto item = read(statement)) rows.push_back(std::move(item).value());
    }
    return rows;
}

// Runs one statement that returns no rows, with the parameters `bind` sets,
// on a connection of its own.
Status run_statement(const std::filesystem::path& userdata_path, std::string_view sql,
                     const std::function<Status(sqlite::Statement&)>& bind) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    auto statement = VORLANE_TRY(db.prepare(sql));
    VORLANE_TRY(bind(statement));
    return statement.run();
}

// Runs a one-row query "SELECT id FROM ... LIMIT 1" with one text parameter.
Result<bool> has_row(sqlite::Connection& db, const char* sql, std::string_view text) {
    auto query = VORLANE_TRY(db.prepare(sql));
    VORLANE_TRY(query.bind_text(1, text));
    return query.step();
}

Status check_stowed_text_sizes(std::string_view word, const std::optional<std::string>& selected_pos,
                               std::string_view definition, std::string_view synonyms_json,
                               const std::optional<std::string>& context_sentence,
                               const std::optional<std::string>& source_app) {
    const std::pair<const char*, std::size_t> texts[] = {
        {"word", word.size()},
        {"part of speech", selected_pos ? selected_pos->size() : 0},
        {"definition", definition.size()},
        {"synonym list", synonyms_json.size()},
        {"context sentence", context_sentence ? context_sentence->size() : 0},
        {"source application", source_app ? source_app->size() : 0},
    };
    for (const auto& [name, size] : texts)
        if (size > kMaxStowedTextBytes)
            return make_error(
                fill("The {} is too long to stow (at most {} bytes).", name, kMaxStowedTextBytes));
    return {};
}

}  // namespace

// --- stowed words ---------------------------------------------------------------

Result<bool> toggle_stowed_entry(const std::filesystem::path& userdata_path, std::string_view word,
                                 const std::optional<std::string>& selected_pos, std::string_view definition,
                                 const std::vector<std::string>& synonyms,
                                 const std::optional<std::string>& context_sentence,
                                 const std::optional<std::string>& source_app) {
    auto db = VORLANE_TRY(open_user_database(userdata_path, Durability::full));
    // The test and the change are one write transaction: two processes
    // toggling the same word at once must not both see it missing and both
    // insert it.
    auto transaction = VORLANE_TRY(sqlite::Transaction::begin(db, "IMMEDIATE"));

    std::optional<std::int64_t> existing;
    {
        auto query =
            VORLANE_TRY(db.prepare("SELECT id FROM stowed_words WHERE LOWER(word) = LOWER(?1) LIMIT 1"));
        VORLANE_TRY(query.bind_text(1, word));
        if (VORLANE_TRY(query.step())) existing = query.column_int64(0);
    }
    if (existing) {
        {
            auto remove = VORLANE_TRY(db.prepare("DELETE FROM stowed_words WHERE id = ?1"));
            VORLANE_TRY(remove.bind_int64(1, *existing));
            VORLANE_TRY(remove.run());
        }
        VORLANE_TRY(transaction.commit());
        return false;
    }
    const std::string synonyms_json = write_json_string_list(synonyms);
    VORLANE_TRY(
        check_stowed_text_sizes(word, selected_pos, definition, synonyms_json, context_sentence, source_app));
    {
        auto insert = VORLANE_TRY(db.prepare(
            "INSERT INTO stowed_words (word, selected_pos, definition, synonyms, context_sentence, "
            "source_app)\n"
            "                 VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
        VORLANE_TRY(insert.bind_text(1, word));
        VORLANE_TRY(insert.bind_optional_text(2, selected_pos));
        VORLANE_TRY(insert.bind_text(3, definition));
        VORLANE_TRY(insert.bind_text(4, synonyms_json));
        VORLANE_TRY(insert.bind_optional_text(5, context_sentence));
        VORLANE_TRY(insert.bind_optional_text(6, source_app));
        VORLANE_TRY(insert.run());
    }
    VORLANE_TRY(transaction.commit());
    return true;
}

Status for_each_stowed_word(const std::filesystem::path& userdata_path,
                            const std::optional<std::string>& search,
                            const std::function<bool(StowedWord&&)>& each) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    std::string pattern = "%";
    if (search) {
        std::string_view trimmed = unicode::trim_white_space(*search);
        // LIKE's time grows with the pattern times each text it is matched
        // against: a long search would hold the caller for minutes.
        if (unicode::count_code_points(trimmed) > kMaxSearchChars)
            return make_error(fill("The search text is too long (at most {} characters).", kMaxSearchChars));
        if (!trimmed.empty()) pattern = fill("%{}%", trimmed);
    }
    // Only the ids are sorted (the sort is held in memory), then each row is
    // read by itself: a caller that stops early never has the rest loaded.
    // One read transaction keeps both steps on one snapshot.
    auto snapshot = VORLANE_TRY(sqlite::Transaction::begin(db));
    auto order = VORLANE_TRY(db.prepare(
        "SELECT id FROM stowed_words\n"
        "                 WHERE word LIKE ?1 OR definition LIKE ?1 OR COALESCE(context_sentence, '') LIKE "
        "?1\n"
        "                 ORDER BY created_at DESC, id DESC"));
    VORLANE_TRY(order.bind_text(1, pattern));
    std::vector<std::int64_t> ids;
    auto first = VORLANE_TRY(order.step());
    for (bool more = first; more;) {
        ids.push_back(order.column_int64(0));
        auto next = order.step();
        more = next.ok() && *next;  // a failure part-way keeps what was read
    }
    auto row = VORLANE_TRY(db.prepare(
        "SELECT id, word, selected_pos, definition, synonyms, context_sentence, source_app, created_at\n"
        "                 FROM stowed_words WHERE id = ?1"));
    for (std::int64_t id : ids) {
        if (!row.reset() || !row.bind_int64(1, id)) break;
        auto found = row.step();
        if (!found) break;  // as a failure part-way: keep what was read
        if (!*found) continue;
        if (auto word = read_stowed_word_row(row))
            if (!each(std::move(word).value())) break;
    }
    return {};
}

Result<std::vector<StowedWord>> query_stowed_words(const std::filesystem::path& userdata_path,
                                                   const std::optional<std::string>& search) {
    std::vector<StowedWord> words;
    VORLANE_TRY(for_each_stowed_word(userdata_path, search, [&](StowedWord&& w) {
        words.push_back(std::move(w));
        return true;
    }));
    return words;
}

Status delete_stowed_word_by_id(const std::filesystem::path& userdata_path, std::int64_t id) {
    return run_statement(userdata_path, "DELETE FROM stowed_words WHERE id = ?1",
                         [&](sqlite::Statement& s) { return s.bind_int64(1, id); });
}

Result<bool> is_word_stowed(const std::filesystem::path& userdata_path, std::string_view word) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    return is_word_stowed(db, word);
}

Result<bool> is_word_stowed(sqlite::Connection& db, std::string_view word) {
    return has_row(db, "SELECT id FROM stowed_words WHERE LOWER(word) = LOWER(?1) LIMIT 1", word);
}

// --- history --------------------------------------------------------------------

Status record_lookup_history(const DbState& state, std::string_view word) {
    if (unicode::trim_white_space(word).empty()) return {};
    // The history is a convenience list: a power cut may lose its newest rows,
    // which saves the fsync that would otherwise dominate every look-up.
    auto db = VORLANE_TRY(open_user_database(state.userdata_path, Durability::normal));
    return record_lookup_history(db, word);
}

Status record_lookup_history(sqlite::Connection& db, std::string_view word) {
    std::string_view trimmed = unicode::trim_white_space(word);
    if (trimmed.empty()) return {};
    return record_lookup_history(db, std::span<const std::string_view>(&trimmed, 1));
}

Status record_lookup_history(sqlite::Connection& db, std::span<const std::string> words) {
    std::vector<std::string_view> views(words.begin(), words.end());
    return record_lookup_history(db, std::span<const std::string_view>(views));
}

Status record_lookup_history(sqlite::Connection& db, std::span<const std::string_view> words) {
    // Both statements are prepared before the write lock is taken: parsing
    // them would otherwise be most of the time other writers wait for.
    auto upsert = VORLANE_TRY(
        db.prepare("INSERT INTO lookup_history (word, looked_up_at)\n"
                   "             VALUES (?1, CURRENT_TIMESTAMP)\n"
                   "             ON CONFLICT(word) DO UPDATE SET looked_up_at = CURRENT_TIMESTAMP"));
    auto trim = db.prepare(
        "DELETE FROM lookup_history WHERE id NOT IN (\n"
        "                SELECT id FROM lookup_history ORDER BY looked_up_at DESC, id DESC LIMIT 50\n"
        "            )");
    // Each upsert and its trim commit together: one write lock and one log
    // commit per write instead of two, which is what hosts sharing the file
    // queue for. IMMEDIATE takes the write lock up front, inside the busy
    // wait, so the write never meets a snapshot it cannot upgrade.
    auto transaction = VORLANE_TRY(sqlite::Transaction::begin(db, "IMMEDIATE"));
    const auto upsert_one = [&](std::string_view word) -> Status {
        VORLANE_TRY(upsert.bind_text(1, word));
        Status done = upsert.run();
        (void)upsert.reset();
        return done;
    };
    bool written = false;
    Status failure;
    for (std::string_view word : words) {
        std::string_view trimmed = unicode::trim_white_space(word);
        if (trimmed.empty()) continue;
        // One word's failure leaves the others' rows to commit.
        if (Status done = upsert_one(trimmed); !done) {
            failure = std::move(done);
            continue;
        }
        written = true;
        if (trim) {  // a failed trim is ignored
            (void)trim->run();
            (void)trim->reset();
        }
    }
    if (!written) return failure;
    VORLANE_TRY(transaction.commit());
    return failure;
}

Result<std::vector<RecentLookup>> query_recent_lookups(const std::filesystem::path& userdata_path) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    auto query =
        VORLANE_TRY(db.prepare("SELECT word, looked_up_at FROM lookup_history\n"
                               "                 ORDER BY looked_up_at DESC, id DESC LIMIT 50"));
    auto first = VORLANE_TRY(query.step());
    std::vector<RecentLookup> lookups;
    for (bool more = first; more;) {
        auto word = text_column(query, 0);
        auto at = text_column(query, 1);
        if (word && at) lookups.push_back({std::move(word).value(), std::move(at).value()});
        auto next = query.step();
        more = next.ok() && *next;
    }
    return lookups;
}

Status clear_recent_lookups(const std::filesystem::path& userdata_path) {
    return run_statement(userdata_path, "DELETE FROM lookup_history",
                         [](sqlite::Statement&) { return Status{}; });
}

// --- custom glossary ------------------------------------------------------------

Status save_custom_word(const DbState& state, std::string_view word, std::string_view pos,
                        std::string_view definition, const std::vector<std::string>& synonyms) {
    std::string_view w = unicode::trim_white_space(word);
    std::string_view d = unicode::trim_white_space(definition);
    if (w.empty() || d.empty()) return make_error(kWordAndDefinitionRequired);
    std::string_view p = unicode::trim_white_space(pos);
    if (p.empty()) p = "noun";
    // Bounded as stowed texts are: one huge entry would bloat the database and
    // slow every listing and look-up that reads the glossary.
    const std::string synonyms_json = write_json_string_list(synonyms);
    const std::pair<const char*, std::size_t> texts[] = {
        {"word", w.size()},
        {"part of speech", p.size()},
        {"definition", d.size()},
        {"synonym list", synonyms_json.size()},
    };
    for (const auto& [name, size] : texts)
        if (size > kMaxStowedTextBytes)
            return make_error(
                fill("The {} is too long for the glossary (at most {} bytes).", name, kMaxStowedTextBytes));

    auto db = VORLANE_TRY(open_user_database(state.userdata_path, Durability::full));
    auto upsert = VORLANE_TRY(db.prepare(
        "INSERT INTO custom_words (word, pos, definition, synonyms)\n"
        "             VALUES (?1, ?2, ?3, ?4)\n"
        "             ON CONFLICT(word) DO UPDATE SET pos = excluded.pos, definition = excluded.definition, "
        "synonyms = excluded.synonyms"));
    VORLANE_TRY(upsert.bind_text(1, w));
    VORLANE_TRY(upsert.bind_text(2, p));
    VORLANE_TRY(upsert.bind_text(3, d));
    VORLANE_TRY(upsert.bind_text(4, synonyms_json));
    return upsert.run();
}

Result<CustomWord> read_custom_word_row(const sqlite::Statement& row) {
    CustomWord c;
    c.id = VORLANE_TRY(integer_column(row, 0));
    c.word = VORLANE_TRY(text_column(row, 1));
    c.pos = VORLANE_TRY(text_column(row, 2));
    c.definition = VORLANE_TRY(text_column(row, 3));
    c.synonyms = synonyms_column(row, 4);
    c.created_at = VORLANE_TRY(text_column(row, 5));
    return c;
}

Result<std::vector<CustomWord>> list_custom_words(const std::filesystem::path& userdata_path) {
    return read_rows(
        userdata_path,
        "SELECT id, word, pos, definition, synonyms, created_at FROM custom_words ORDER BY LOWER(word) ASC",
        &read_custom_word_row);
}

Status delete_custom_word(const std::filesystem::path& userdata_path, std::int64_t id) {
    return run_statement(userdata_path, "DELETE FROM custom_words WHERE id = ?1",
                         [&](sqlite::Statement& s) { return s.bind_int64(1, id); });
}

// --- paused applications --------------------------------------------------------

bool is_app_blacklisted(const DbState& state, std::string_view process_name) {
    if (process_name.empty()) return false;
    auto db = open_user_database(state.userdata_path);
    if (!db) return false;
    auto found = has_row(*db, "SELECT id FROM blacklisted_apps WHERE LOWER(process_name) = LOWER(?1) LIMIT 1",
                         process_name);
    return found.ok() && *found;
}

Result<std::vector<BlacklistedApp>> list_blacklisted_apps(const std::filesystem::path& userdata_path) {
    return read_rows(
        userdata_path,
        "SELECT id, process_name, display_name FROM blacklisted_apps ORDER BY LOWER(process_name) ASC",
        &read_blacklisted_app_row);
}

Status add_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name,
                           const std::optional<std::string>& display_name) {
    const std::string name(unicode::trim_white_space(process_name));
    if (name.empty()) return make_error(kProcessNameEmpty);
    const std::string shown = display_name.value_or(name);
    return run_statement(
        userdata_path, "INSERT OR IGNORE INTO blacklisted_apps (process_name, display_name) VALUES (?1, ?2)",
        [&](sqlite::Statement& s) -> Status {
            VORLANE_TRY(s.bind_text(1, name));
            return s.bind_text(2, shown);
        });
}

Status remove_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name) {
    return run_statement(userdata_path, "DELETE FROM blacklisted_apps WHERE LOWER(process_name) = LOWER(?1)",
                         [&](sqlite::Statement& s) { return s.bind_text(1, process_name); });
}

// --- dictionary statistics ------------------------------------------------------

LexiconStats query_lexicon_stats(const DbState& state) {
    LexiconStats stats;
    if (!state.lexicon) return stats;
    auto lexicon = state.lexicon->lock();
    auto count = [&](const char* sql) -> std::int64_t {
        auto query = lexicon.connection().prepare(sql);
        if (!query) return 0;
        auto row = query->step();
        return row.ok() && *row ? query->column_int64(0) : 0;
    };
    stats.word_count = count("SELECT COUNT(*) FROM words");
    stats.sense_count = count("SELECT COUNT(*) FROM senses");
    std::error_code ec;
    auto size = std::filesystem::file_size(state.lexicon_path, ec);
    stats.size_bytes = ec ? 0 : static_cast<std::uint64_t>(size);
    return stats;
}

// --- JSON forms -----------------------------------------------------------------

namespace {

// One tree per record for both forms: field order for the page, sorted for the host.
template <typename J>
J stowed_word_tree(const StowedWord& w) {
    J j = J::object();
    j["id"] = w.id;
    j["word"] = w.word;
    j["selected_pos"] = optional_value<J>(w.selected_pos);
    j["definition"] = w.definition;
    j["synonyms"] = w.synonyms;
    j["context_sentence"] = optional_value<J>(w.context_sentence);
    j["source_app"] = optional_value<J>(w.source_app);
    j["created_at"] = w.created_at;
    return j;
}

template <typename J>
J recent_lookup_tree(const RecentLookup& l) {
    J j = J::object();
    j["word"] = l.word;
    j["looked_up_at"] = l.looked_up_at;
    return j;
}

template <typename J>
J custom_word_tree(const CustomWord& c) {
    J j = J::object();
    j["id"] = c.id;
    j["word"] = c.word;
    j["pos"] = c.pos;
    j["definition"] = c.definition;
    j["synonyms"] = c.synonyms;
    j["created_at"] = c.created_at;
    return j;
}

template <typename J>
J blacklisted_app_tree(const BlacklistedApp& a) {
    J j = J::object();
    j["id"] = a.id;
    j["process_name"] = a.process_name;
    j["display_name"] = optional_value<J>(a.display_name);
    return j;
}

template <typename J>
J lexicon_stats_tree(const LexiconStats& s) {
    J j = J::object();
    j["word_count"] = s.word_count;
    j["sense_count"] = s.sense_count;
    j["size_bytes"] = s.size_bytes;
    return j;
}

template <typename J, typename T>
J list_tree(const std::vector<T>& items, J (*tree)(const T&)) {
    J list = J::array();
    for (const auto& item : items) list.push_back(tree(item));
    return list;
}

}  // namespace

std::string serialize_stowed_words(const std::vector<StowedWord>& words) {
    return compact_json(list_tree<PageJson>(words, stowed_word_tree<PageJson>));
}

std::string serialize_recent_lookups(const std::vector<RecentLookup>& lookups) {
    return compact_json(list_tree<PageJson>(lookups, recent_lookup_tree<PageJson>));
}

std::string serialize_custom_words(const std::vector<CustomWord>& words) {
    return compact_json(list_tree<PageJson>(words, custom_word_tree<PageJson>));
}

std::string serialize_blacklisted_apps(const std::vector<BlacklistedApp>& apps) {
    return compact_json(list_tree<PageJson>(apps, blacklisted_app_tree<PageJson>));
}

std::string serialize_lexicon_stats(const LexiconStats& stats) {
    return compact_json(lexicon_stats_tree<PageJson>(stats));
}

HostJson build_stowed_words_json(const std::vector<StowedWord>& words) {
    return list_tree<HostJson>(words, stowed_word_tree<HostJson>);
}

HostJson build_stowed_word_json(const StowedWord& word) { return stowed_word_tree<HostJson>(word); }

HostJson build_recent_lookups_json(const std::vector<RecentLookup>& lookups) {
    return list_tree<HostJson>(lookups, recent_lookup_tree<HostJson>);
}

HostJson build_lexicon_stats_json(const LexiconStats& stats) { return lexicon_stats_tree<HostJson>(stats); }

}  // namespace vorlane
