#pragma once

// The user's own collections in userdata.db: stowed words, the look-up
// history, the custom glossary and the paused applications (the table
// blacklisted_apps), and the dictionary statistics, with their records and
// JSON forms. Each operation opens its own connection and closes it before
// returning.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "db/sqlite.h"

namespace vorlane {

struct DbState;
namespace sqlite {
class Statement;
}

struct StowedWord {
    std::int64_t id = 0;
    std::string word;
    std::optional<std::string> selected_pos;
    std::string definition;
    std::vector<std::string> synonyms;
    std::optional<std::string> context_sentence;
    std::optional<std::string> source_app;
    std::string created_at;
};

struct RecentLookup {
    std::string word;
    std::string looked_up_at;
};

struct CustomWord {
    std::int64_t id = 0;
    std::string word;
    std::string pos;
    std::string definition;
    std::vector<std::string> synonyms;
    std::string created_at;
};

struct BlacklistedApp {
    std::int64_t id = 0;
    std::string process_name;
    std::optional<std::string> display_name;
};

struct LexiconStats {
    std::int64_t word_count = 0;
    std::int64_t sense_count = 0;
    std::uint64_t size_bytes = 0;
};

// --- stowed words ---

// Each text of a stowed word is bounded, so that one row always fits in an
// answer to the browser (1 MiB) even when every byte needs a JSON escape.
inline constexpr std::size_t kMaxStowedTextBytes = 16 * 1024;
// The longest search text, in characters.
inline constexpr std::size_t kMaxSearchChars = 200;

// Removes the word when it is stowed (ignoring ASCII letter case), else stows
// it; true when it is stowed afterwards. The test and the change are one
// write transaction. A text longer than kMaxStowedTextBytes is refused.
Result<bool> toggle_stowed_entry(const std::filesystem::path& userdata_path, std::string_view word,
                                 const std::optional<std::string>& selected_pos, std::string_view definition,
                                 const std::vector<std::string>& synonyms,
                                 const std::optional<std::string>& context_sentence,
                                 const std::optional<std::string>& source_app);

// Newest first; `search` (trimmed, LIKE wildcards kept) matches word,
// definition or context sentence.
Result<std::vector<StowedWord>> query_stowed_words(const std::filesystem::path& userdata_path,
                                                   const std::optional<std::string>& search);

// The same rows, handed one by one to `each` while it answers true: a caller
// that needs only the first part stops reading there.
Status for_each_stowed_word(const std::filesystem::path& userdata_path,
                            const std::optional<std::string>& search,
                            const std::function<bool(StowedWord&&)>& each);

Status delete_stowed_word_by_id(const std::filesystem::path& userdata_path, std::int64_t id);

Result<bool> is_word_stowed(const std::filesystem::path& userdata_path, std::string_view word);
// The same on a connection the caller holds (the look-up's own).
Result<bool> is_word_stowed(sqlite::Connection& db, std::string_view word);

// --- history ---

// Upserts the trimmed word and keeps the newest 50 rows. A blank word does nothing.
Status record_lookup_history(const DbState& db, std::string_view word);
// The same on a connection the caller holds (the look-up's own, opened with
// the history's Durability::normal), outside any transaction of its own.
Status record_lookup_history(sqlite::Connection& db, std::string_view word);
// Several words in one transaction, in their order, each with its upsert and
// trim; a word that fails leaves the others to commit, and the last failure
// is returned.
Status record_lookup_history(sqlite::Connection& db, std::span<const std::string> words);
Status record_lookup_history(sqlite::Connection& db, std::span<const std::string_view> words);

Result<std::vector<RecentLookup>> query_recent_lookups(const std::filesystem::path& userdata_path);

Status clear_recent_lookups(const std::filesystem::path& userdata_path);

// --- custom glossary ---

inline constexpr const char* kWordAndDefinitionRequired = "Word and definition are required.";

// Each field (the synonym list as stored) is bounded as stowed texts are.
Status save_custom_word(const DbState& db, std::string_view word, std::string_view pos,
                        std::string_view definition, const std::vector<std::string>& synonyms);

// One row of columns id, word, pos, definition, synonyms, created_at.
Result<CustomWord> read_custom_word_row(const sqlite::Statement& row);

// By lower-cased word; a row that cannot be read is left out, and a failed
// step ends the list with what was read.
Result<std::vector<CustomWord>> list_custom_words(const std::filesystem::path& userdata_path);
Status delete_custom_word(const std::filesystem::path& userdata_path, std::int64_t id);

// --- paused applications ---

inline constexpr const char* kProcessNameEmpty = "Process name cannot be empty";

// Whether `process_name` is a paused application (ASCII case ignored). Any
// failure answers false.
bool is_app_blacklisted(const DbState& db, std::string_view process_name);

// By lower-cased process name; unreadable rows and a failed step as for the
// glossary's list.
Result<std::vector<BlacklistedApp>> list_blacklisted_apps(const std::filesystem::path& userdata_path);
// Stores the trimmed name with `display_name` (the name itself when absent);
// a name stored with exactly that text keeps its row.
Status add_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name,
                           const std::optional<std::string>& display_name);
// Removes every row whose name matches `process_name` (untrimmed), ASCII case ignored.
Status remove_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name);

// --- dictionary statistics ---

// The dictionary's word and sense counts and file size; failures count as 0.
LexiconStats query_lexicon_stats(const DbState& db);

// --- JSON forms ---

// Page forms: compact, members in field order, absent optionals as null.
std::string serialize_stowed_words(const std::vector<StowedWord>& words);
std::string serialize_recent_lookups(const std::vector<RecentLookup>& lookups);
std::string serialize_custom_words(const std::vector<CustomWord>& words);
std::string serialize_blacklisted_apps(const std::vector<BlacklistedApp>& apps);
std::string serialize_lexicon_stats(const LexiconStats& stats);

// Host forms: the same members, in key order.
HostJson build_stowed_words_json(const std::vector<StowedWord>& words);
HostJson build_stowed_word_json(const StowedWord& word);
HostJson build_recent_lookups_json(const std::vector<RecentLookup>& lookups);
HostJson build_lexicon_stats_json(const LexiconStats& stats);

}  // namespace vorlane
