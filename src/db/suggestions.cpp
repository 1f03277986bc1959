#include "db/suggestions.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/ascii.h"
#include "core/unicode.h"

namespace vorlane {

namespace {

std::size_t osa_distance(std::u32string_view a, std::u32string_view b, std::vector<std::size_t>& table) {
    const std::size_t p = a.size();
    const std::size_t q = b.size();
    const std::size_t width = q + 1;
    table.assign((p + 1) * width, 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return table[i * width + j]; };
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

// The same distance when it is at most `cap`, else something above `cap`.
// Three rolling rows, and it stops once two rows in a row exceed the cap: a
// row's minimum can only fall below both previous rows' minima through a swap,
// which costs one more than the row before.
std::size_t osa_distance_capped(std::u32string_view a, std::u32string_view b, std::size_t cap,
                                std::vector<std::size_t>& rows) {
    const std::size_t q = b.size();
    const std::size_t width = q + 1;
    rows.assign(3 * width, 0);
    std::size_t* before = rows.data();            // row i - 2
    std::size_t* previous = rows.data() + width;  // row i - 1
    std::size_t* current = rows.data() + 2 * width;
    for (std::size_t j = 0; j <= q; ++j) previous[j] = j;
    std::size_t previous_min = 0;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        std::size_t row_min = i;
        for (std::size_t j = 1; j <= q; ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
            row_min = std::min(row_min, best);
        }
        if (row_min > cap && previous_min > cap) return cap + 1;
        previous_min = row_min;
        std::size_t* spare = before;
        before = previous;
        previous = current;
        current = spare;
    }
    return previous[q];
}

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Lower-cases `text` into `out` as code points: ASCII inline (the common
// case, thousands of rows per miss), the rest through full lower-casing.
void lower_code_points(std::string_view text, std::u32string& out) {
    out.clear();
    if (is_ascii(text)) {
        for (char c : text) out.push_back(static_cast<char32_t>(ascii::to_lower(c)));
        return;
    }
    out = unicode::utf8_to_utf32(unicode::to_lower(text));
}

}  // namespace

std::size_t optimal_string_alignment(std::u32string_view a, std::u32string_view b) {
    std::vector<std::size_t> table;
    return osa_distance(a, b, table);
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
    std::u32string query_chars = unicode::utf8_to_utf32(unicode::to_lower(word));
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
    std::vector<std::size_t> table;
    std::u32string lemma_chars;
    for (;;) {
        auto row = statement->step();
        if (!row || !*row) break;  // a failing step keeps what was gathered
        if (statement->column_type(0) != sqlite::ColumnType::text ||
            statement->column_type(1) != sqlite::ColumnType::integer)
            continue;
        std::int64_t freq = statement->column_int64(1);
        if (freq < std::numeric_limits<std::int32_t>::min() ||
            freq > std::numeric_limits<std::int32_t>::max())
            continue;
        // Thousands of rows per miss: read in place, copied only when kept.
        std::string_view stored = statement->column_text_view(0);
        // Stored text that is not UTF-8 is read the repaired way.
        std::string repaired;
        if (!is_ascii(stored) && !unicode::is_valid_utf8(stored)) {
            repaired = statement->column_text(0);
            stored = repaired;
        }
        lower_code_points(stored, lemma_chars);
        if (lemma_chars == query_chars) continue;
        if (distance_of_counts(lemma_chars.size(), query_chars.size()) >= 3) continue;
        std::size_t d = osa_distance_capped(lemma_chars, query_chars, 2, table);
        if (d <= 2) candidates.push_back({std::string(stored), d, static_cast<std::int32_t>(freq)});
    }

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.freq > b.freq;
    });
    std::vector<std::string> suggestions;
    for (std::size_t i = 0; i < candidates.size() && i < 5; ++i)
        suggestions.push_back(std::move(candidates[i].lemma));
    return suggestions;
}

}  // namespace vorlane
