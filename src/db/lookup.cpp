#include "db/lookup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "core/unicode.h"
#include "db/json_forms.h"
#include "db/pending_history.h"
#include "db/phrase.h"
#include "db/ranking.h"
#include "db/suggestions.h"
#include "db/text_scan.h"
#include "db/user_connections.h"
#include "db/user_data.h"

namespace vorlane {

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ms(Clock::time_point since) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count();
    auto seconds = ns / 1'000'000'000;
    auto nanos = ns % 1'000'000'000;
    return (static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9) * 1000.0;
}

double rounded_ms(Clock::time_point since) { return std::round(elapsed_ms(since) * 100.0) / 100.0; }

bool is_kept_edge(char32_t c) { return c == '-' || c == '\'' || text_scan::is_alphanumeric(c); }

// A column of another storage class than a reader expects is a read error,
// as a typed row mapper reports it.
using sqlite::ColumnType;

bool is_text(const sqlite::Statement& s, int index) { return s.column_type(index) == ColumnType::text; }
bool is_null(const sqlite::Statement& s, int index) { return s.column_is_null(index); }
bool is_integer(const sqlite::Statement& s, int index) { return s.column_type(index) == ColumnType::integer; }

std::optional<std::int32_t> read_int32(const sqlite::Statement& s, int index) {
    if (!is_integer(s, index)) return std::nullopt;
    std::int64_t value = s.column_int64(index);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A JSON list column: NULL, another storage class or unreadable text all give
// an empty list.
std::vector<std::string> read_list_column(const sqlite::Statement& s, int index) {
    if (!is_text(s, index)) return {};
    const std::string text = s.column_text(index);
    return read_json_string_list(std::string_view(text));
}

struct CustomEntry {
    std::string word;
    Sense sense;
};

// The look-up's user data on one connection, taken once per look-up: one
// read transaction from the custom-word check to the stowed test, then the
// history's own write transaction. A read of the write-ahead log holds no
// lock a writer waits for, so it may span the dictionary phase; the write
// holds the file's one write lock only for the upsert and its trim. Nothing
// is left open when the look-up ends.
class UserDataSteps {
public:
    UserDataSteps(const DbState& db, PendingHistory* history) : m_db(db), m_history(history) {}

    // The connection inside the read, or nullptr when it cannot be opened.
    sqlite::Connection* reading() {
        if (!m_connection) {
            auto opened = open_user_database(m_db.userdata_path, Durability::normal);
            if (!opened) return nullptr;
            m_connection.emplace(std::move(opened).value());
        }
        if (!m_read) {
            // Without one each statement reads on its own, with the same answers.
            if (auto begun = sqlite::Transaction::begin(*m_connection))
                m_read.emplace(std::move(begun).value());
        }
        return &*m_connection;
    }

    // The stowed test (false on any failure), which ends the read, then the
    // history write of `history_word` when there is one (its failure
    // ignored), or the word handed to the pending history.
    bool finish(std::optional<std::string_view> history_word, std::string_view stowed_word) {
        sqlite::Connection* db = reading();
        if (db == nullptr) return false;
        auto stowed = is_word_stowed(*db, stowed_word);
        m_read.reset();
        if (history_word) {
            if (m_history)
                m_history->record(*history_word);
            else
                (void)record_lookup_history(*db, *history_word);
        }
        return stowed.ok() && *stowed;
    }

private:
    const DbState& m_db;
    PendingHistory* m_history;
    std::optional<sqlite::Connection> m_connection;
    // After the connection: the read ends before the connection goes back.
    std::optional<sqlite::Transaction> m_read;
};

// Any failure counts as no custom word: the glossary is optional.
std::optional<CustomEntry> find_custom_word(UserDataSteps& steps, std::string_view cleaned) {
    sqlite::Connection* connection = steps.reading();
    if (connection == nullptr) return std::nullopt;
    auto statement = connection->prepare(kCustomWordSql);
    if (!statement || !statement->bind_text(1, cleaned)) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    const auto& s = *statement;
    if (!is_integer(s, 0) || !is_text(s, 1) || !is_text(s, 2) || !is_text(s, 3)) return std::nullopt;
    if (!is_text(s, 4) && !is_null(s, 4)) return std::nullopt;
    CustomEntry entry;
    entry.word = s.column_text(1);
    entry.sense.pos = s.column_text(2);
    entry.sense.definition = s.column_text(3);
    entry.sense.synonyms = read_list_column(s, 4);
    entry.sense.rank = 0;
    return entry;
}

// Leaves a cached statement reset, so it holds no read lock between uses.
class ResetAfterUse {
public:
    explicit ResetAfterUse(sqlite::Statement* statement) : m_statement(statement) {}
    ~ResetAfterUse() {
        (void)m_statement->reset();
        (void)m_statement->clear_bindings();
    }
    ResetAfterUse(const ResetAfterUse&) = delete;
    ResetAfterUse& operator=(const ResetAfterUse&) = delete;

private:
    sqlite::Statement* m_statement;
};

using Dictionary = LexiconConnection::Lock;

// BEGIN and ROLLBACK from the statement cache, not parsed at every look-up.
class ReadTransaction {
public:
    explicit ReadTransaction(Dictionary& dictionary) : m_dictionary(dictionary) {
        auto begin = m_dictionary.statement("BEGIN");
        m_open = begin && (*begin)->run() && (*begin)->reset();
    }
    ~ReadTransaction() {
        if (!m_open) return;
        if (auto rollback = m_dictionary.statement("ROLLBACK")) {
            (void)(*rollback)->run();
            (void)(*rollback)->reset();
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Dictionary& m_dictionary;
    bool m_open = false;
};

struct HeadWord {
    std::int64_t id = 0;
    std::string lemma;
    std::optional<std::string> phonetic;
    std::vector<WordDerivation> derivations;
};

std::vector<std::string> forms_of(Dictionary& dictionary, const std::string& lower) {
    std::vector<std::string> lemmas;
    // A dictionary without its forms table still finds head words.
    auto forms = dictionary.statement(kInflectedFormsSql);
    if (!forms) return lemmas;
    sqlite::Statement& s = **forms;
    ResetAfterUse reset(&s);
    if (!s.bind_text(1, lower)) return lemmas;
    for (;;) {
        auto row = s.step();
        if (!row || !*row) break;
        if (is_text(s, 0)) lemmas.push_back(s.column_text(0));
    }
    return lemmas;
}

// Nothing when no try names an entry; an error when the dictionary fails.
Result<std::optional<HeadWord>> find_head_word(Dictionary& dictionary,
                                               const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates) {
        std::vector<std::string> tries{unicode::to_lower(candidate)};
        const std::string lower = tries.front();
        for (auto& lemma : forms_of(dictionary, lower)) {
            if (std::find(tries.begin(), tries.end(), lemma) == tries.end())
                tries.push_back(std::move(lemma));
        }
        for (auto& stem : suffix_stems(lower)) tries.push_back(std::move(stem));

        sqlite::Statement& s = *VORLANE_TRY(dictionary.statement(kHeadWordSql));
        ResetAfterUse reset(&s);
        for (const auto& entry : tries) {
            VORLANE_TRY(s.reset());
            VORLANE_TRY(s.bind_text(1, entry));
            if (!VORLANE_TRY(s.step())) continue;
            if (!is_integer(s, 0)) return make_error(s.column_type_error(0));
            if (!is_text(s, 1)) return make_error(s.column_type_error(1));
            if (!is_text(s, 2) && !is_null(s, 2)) return make_error(s.column_type_error(2));
            if (!is_text(s, 3) && !is_null(s, 3)) return make_error(s.column_type_error(3));
            HeadWord found;
            found.id = s.column_int64(0);
            found.lemma = s.column_text(1);
            found.phonetic = s.column_optional_text(2);
            found.derivations = read_derivations(s.column_optional_text(3));
            return std::optional<HeadWord>(std::move(found));
        }
    }
    return std::optional<HeadWord>();
}

Result<std::vector<Sense>> read_senses(Dictionary& dictionary, std::int64_t word_id) {
    sqlite::Statement& s = *VORLANE_TRY(dictionary.statement(kSensesSql));
    ResetAfterUse reset(&s);
    VORLANE_TRY(s.bind_int64(1, word_id));
    std::vector<Sense> senses;
    while (senses.size() < kMaxSenses) {
        auto row = s.step();
        if (!row || !*row) break;
        auto rank = read_int32(s, 5);
        if (!is_text(s, 0) || !is_text(s, 1) || (!is_text(s, 2) && !is_null(s, 2)) || !rank) continue;
        Sense sense;
        sense.pos = s.column_text(0);
        sense.definition = s.column_text(1);
        sense.example = s.column_optional_text(2);
        sense.synonyms = read_list_column(s, 3);
        sense.antonyms = read_list_column(s, 4);
        sense.rank = *rank;
        senses.push_back(std::move(sense));
    }
    return senses;
}

void read_synonym_freqs(Dictionary& dictionary, const std::vector<std::string>& words,
                        std::unordered_map<std::string, std::int32_t>& freqs) {
    auto statement = dictionary.statement(synonym_freqs_sql(words.size()));
    if (!statement) return;
    sqlite::Statement& s = **statement;
    ResetAfterUse reset(&s);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!s.bind_text(static_cast<int>(i + 1), words[i])) return;
    }
    for (;;) {
        auto row = s.step();
        if (!row || !*row) return;
        auto freq = read_int32(s, 1);
        if (!is_text(s, 0) || !freq) continue;
        freqs[s.column_text(0)] = *freq;
    }
}

}  // namespace

std::string_view clean_lookup_word(std::string_view trimmed) {
    std::size_t begin = 0;
    while (begin < trimmed.size()) {
        std::size_t pos = begin;
        if (is_kept_edge(unicode::next_code_point(trimmed, pos))) break;
        begin = pos;
    }
    std::size_t end = trimmed.size();
    while (end > begin) {
        std::size_t start = end;
        if (is_kept_edge(text_scan::code_point_before(trimmed, end, &start))) break;
        end = start;
    }
    return trimmed.substr(begin, end - begin);
}

std::vector<std::string> suffix_stems(std::string_view lower) {
    std::vector<std::string> stems;
    const std::size_t length = lower.size();
    if (length <= 3) return stems;
    auto stem = [&](std::size_t k) { return std::string(lower.substr(0, length - k)); };
    auto ends = [&](std::string_view ending) { return lower.ends_with(ending); };
    auto doubled = [](std::string_view text) {
        return text.size() >= 2 && static_cast<unsigned char>(text.back()) < 0x80 &&
               text[text.size() - 1] == text[text.size() - 2];
    };

    if (length >= 5) {
        if (ends("ies")) stems.push_back(stem(3) + "y");
        if (ends("ied")) stems.push_back(stem(3) + "y");
        if (ends("ing")) {
            stems.push_back(stem(3));
            stems.push_back(stem(3) + "e");
            if (doubled(lower.substr(0, length - 3))) stems.push_back(stem(4));
        }
        if (ends("ed")) {
            stems.push_back(stem(2));
            stems.push_back(stem(2) + "e");
            if (doubled(lower.substr(0, length - 2))) stems.push_back(stem(3));
        }
        if (ends("ness")) {
            stems.push_back(stem(4));
            if (lower.substr(0, length - 4).ends_with('i')) stems.push_back(stem(5) + "y");
        }
        if (ends("ly")) {
            stems.push_back(stem(2));
            if (lower.substr(0, length - 2).ends_with('i')) stems.push_back(stem(3) + "y");
            stems.push_back(stem(2) + "le");
        }
        if (ends("es")) stems.push_back(stem(2));
        if (ends("er")) {
            stems.push_back(stem(2));
            stems.push_back(stem(2) + "e");
        }
        if (ends("est")) {
            stems.push_back(stem(3));
            stems.push_back(stem(3) + "e");
        }
    }
    if (ends("s")) stems.push_back(stem(1));
    return stems;
}

std::string synonym_freqs_sql(std::size_t count) {
    std::string sql = "SELECT LOWER(lemma), freq FROM words WHERE lemma COLLATE NOCASE IN (";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) sql += ',';
        sql += '?';
    }
    sql += ')';
    return sql;
}

std::vector<std::string> gather_freq_synonyms(const std::vector<Sense>& senses) {
    std::vector<std::string> gathered;
    for (std::size_t i = 0; i < senses.size() && i < kFreqSenses; ++i) {
        const auto& synonyms = senses[i].synonyms;
        for (std::size_t j = 0; j < synonyms.size() && j < kFreqSynonymsPerSense; ++j) {
            std::string lower = unicode::to_lower(synonyms[j]);
            if (std::find(gathered.begin(), gathered.end(), lower) != gathered.end()) continue;
            gathered.push_back(std::move(lower));
            if (gathered.size() == kMaxFreqSynonyms) return gathered;
        }
    }
    return gathered;
}

Result<LookupResult> lookup_text(const DbState& db, std::string_view text,
                                 std::optional<std::string_view> context, PendingHistory* history) {
    const auto start = Clock::now();

    // Text from other applications may carry broken UTF-8; it is repaired
    // once here so every later step and both JSON forms see valid text.
    std::string repaired_text;
    if (!unicode::is_valid_utf8(text)) {
        repaired_text = unicode::sanitize_utf8(text);
        text = repaired_text;
    }
    std::string repaired_context;
    if (context && !unicode::is_valid_utf8(*context)) {
        repaired_context = unicode::sanitize_utf8(*context);
        context = repaired_context;
    }

    LookupResult result;
    const std::string_view trimmed = unicode::trim_white_space(text);
    const std::string_view cleaned = clean_lookup_word(trimmed);
    if (cleaned.empty()) {
        result.query = std::string(text);
        result.lookup_ms = elapsed_ms(start);
        return result;
    }

    const std::size_t word_count = count_words(trimmed);
    if (word_count >= 2) result.phrase_analysis = analyze_phrase(trimmed);
    if (word_count == 1) result.code_tokens = identifier_parts(trimmed);
    result.query = std::string(trimmed);

    UserDataSteps user_data(db, history);
    if (auto custom = find_custom_word(user_data, cleaned)) {
        result.lookup_ms = rounded_ms(start);
        result.is_stowed = user_data.finish(custom->word, custom->word);
        result.lemma = std::move(custom->word);
        result.found = true;
        result.senses.push_back(std::move(custom->sense));
        result.source = kSourceCustom;
        return result;
    }

    if (VORLANE_TRY(lookup_in_dictionary(db, cleaned, word_count, context, result))) {
        result.is_stowed = user_data.finish(result.lemma, result.lemma);
        return result;
    }
    result.is_stowed = user_data.finish(std::nullopt, cleaned);
    result.lookup_ms = rounded_ms(start);
    return result;
}

Result<bool> lookup_in_dictionary(const DbState& db, std::string_view cleaned, std::size_t word_count,
                                  std::optional<std::string_view> context, LookupResult& result) {
    std::vector<std::string> candidates{std::string(cleaned)};
    if (result.code_tokens.size() >= 2) candidates.push_back(identifier_head_part(result.code_tokens));

    const auto dictionary_start = Clock::now();
    Dictionary dictionary = db.lexicon->lock();
    sqlite::Connection& lexicon = dictionary.connection();
    // One read transaction for the phase: each statement would otherwise
    // take and drop the file lock on its own. It ends by rolling back, as
    // nothing is written; a failure to begin one only costs the time.
    ReadTransaction transaction(dictionary);

    auto head = VORLANE_TRY(find_head_word(dictionary, candidates));
    if (!head) {
        if (word_count == 1 && cleaned.size() >= 3)
            result.suggestions = spelling_suggestions(lexicon, cleaned);
        result.lemma = std::string(cleaned);
        return false;
    }

    HeadWord& entry = *head;
    result.senses = VORLANE_TRY(read_senses(dictionary, entry.id));
    if (context) rank_senses_by_context(result.senses, *context, entry.lemma);

    auto synonyms = gather_freq_synonyms(result.senses);
    if (!synonyms.empty()) read_synonym_freqs(dictionary, synonyms, result.synonym_freqs);
    result.lemma = std::move(entry.lemma);
    result.phonetic = std::move(entry.phonetic);
    result.derivations = std::move(entry.derivations);
    result.found = true;
    result.lookup_ms = rounded_ms(dictionary_start);
    return true;
}

}  // namespace vorlane
