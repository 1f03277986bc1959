#include "db/suggestions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/unicode.h"

namespace vorlane {

std::size_t optimal_string_alignment(std::u32string_view a, std::u32string_view b) {
    const std::size_t p = a.size();
    const std::size_t q = b.size();
    const std::size_t width = q + 1;
    std::vector<std::size_t> d((p + 1) * width);
    auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
    for (std::size_t i = 0; i <= p; ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= q; ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= p; ++i) {
        for (std::size_t j = 1; j <= q; ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            std::size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, at(i - 2, j - 2) + 1);
            at(i, j) = best;
        }
    }
    return at(p, q);
}

namespace {

struct Candidate {
    std::string lemma;
    std::size_t distance;
    std::int32_t freq;
};

std::size_t distance_of_counts(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::vector<std::string> spelling_suggestions(sqlite::Connection& lexicon, std::string_view word) {
    std::string query_word = unicode::to_lower(word);
    std::u32string query_chars = unicode::utf8_to_utf32(query_word);
    if (query_chars.empty()) return {};
    const auto n = static_cast<std::int64_t>(query_chars.size());

    auto statement = lexicon.prepare(kSpellingCandidatesSql);
    if (!statement) return {};
    std::string prefix;
    unicode::append_utf8(prefix, query_chars.front());
    prefix += '%';
    if (!statement->bind_int64(1, std::max<std::int64_t>(n - 2, 2)) || !statement->bind_int64(2, n + 2) ||
        !statement->bind_text(3, prefix))
        return {};

    std::vector<Candidate> candidates;
    sqlite3_stmt* raw = statement->handle();
    for (;;) {
        auto row = statement->step();
        if (!row || !*row) break;  // a failing step keeps what was gathered
        if (sqlite3_column_type(raw, 0) != SQLITE_TEXT || sqlite3_column_type(raw, 1) != SQLITE_INTEGER) continue;
        std::int64_t freq = statement->column_int64(1);
        if (freq < std::numeric_limits<std::int32_t>::min() || freq > std::numeric_limits<std::int32_t>::max())
            continue;
        std::string lemma = statement->column_text(0);
        std::string lower = unicode::to_lower(lemma);
        if (lower == query_word) continue;
        std::u32string chars = unicode::utf8_to_utf32(lower);
        if (distance_of_counts(chars.size(), query_chars.size()) >= 3) continue;
        std::size_t d = optimal_string_alignment(chars, query_chars);
        if (d <= 2) candidates.push_back({std::move(lemma), d, static_cast<std::int32_t>(freq)});
    }

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.freq > b.freq;
    });
    std::vector<std::string> suggestions;
    for (std::size_t i = 0; i < candidates.size() && i < 5; ++i) suggestions.push_back(std::move(candidates[i].lemma));
    return suggestions;
}

}  // namespace vorlane
