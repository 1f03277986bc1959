#include "swapper/adapt.h"

#include "core/unicode.h"

namespace vorlane {
namespace {

bool is_vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

bool ends_with(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

// The letter before the final "y" is a vowel.
bool y_after_vowel(std::string_view r) {
    return r.size() >= 2 && r.back() == 'y' && is_vowel(r[r.size() - 2]);
}

bool y_after_consonant(std::string_view r) {
    return r.size() >= 2 && r.back() == 'y' && !is_vowel(r[r.size() - 2]);
}

// English doubles the final consonant of a one-syllable word that ends in a
// single short vowel and a single consonant (run -> running, stop -> stopped),
// never w, x or y (fix, play). Longer words usually carry the stress earlier
// (visit, open), so they keep their ending. A "u" after "q" counts as a
// consonant (quit -> quitting).
bool doubles_final_consonant(std::string_view r) {
    if (r.size() < 3) return false;
    auto vowel_at = [&](std::size_t i) {
        return is_vowel(r[i]) && !(r[i] == 'u' && i > 0 && r[i - 1] == 'q');
    };
    for (char c : r)
        if (c < 'a' || c > 'z') return false;
    std::size_t last = r.size() - 1;
    char final = r[last];
    if (vowel_at(last) || final == 'w' || final == 'x' || final == 'y') return false;
    if (!vowel_at(last - 1) || vowel_at(last - 2)) return false;
    int vowel_groups = 0;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (vowel_at(i) && (i == 0 || !vowel_at(i - 1))) ++vowel_groups;
    return vowel_groups == 1;
}

std::string with_suffix(std::string_view stem, std::string_view suffix) {
    std::string out(stem);
    out.append(suffix);
    return out;
}

std::string with_doubling(std::string_view r, std::string_view suffix) {
    std::string out(r);
    if (doubles_final_consonant(r)) out.push_back(r.back());
    out.append(suffix);
    return out;
}

}  // namespace

std::string adapt_inflection(std::string_view old_word, std::string_view replacement) {
    std::string o = unicode::to_lower(unicode::trim_white_space(old_word));
    std::string r = unicode::to_lower(unicode::trim_white_space(replacement));
    std::string unchanged(replacement);
    if (o.empty() || r.empty() || o.find(' ') != std::string::npos || r.find(' ') != std::string::npos)
        return unchanged;
    std::string_view R = r;

    if (o.size() >= 6 && ends_with(o, "ing")) {
        if (ends_with(R, "ing")) return unchanged;
        if (ends_with(R, "ie")) return with_suffix(R.substr(0, R.size() - 2), "ying");
        if (ends_with(R, "e") && !ends_with(R, "ee")) return with_suffix(R.substr(0, R.size() - 1), "ing");
        return with_doubling(R, "ing");
    }
    if (o.size() >= 5 && ends_with(o, "ed")) {
        if (R.size() >= 2 && ends_with(R, "ed")) return unchanged;
        if (ends_with(R, "e")) return with_suffix(R, "d");
        if (y_after_vowel(R)) return with_suffix(R, "ed");
        if (y_after_consonant(R)) return with_suffix(R.substr(0, R.size() - 1), "ied");
        return with_doubling(R, "ed");
    }
    if (o.size() >= 5 && ends_with(o, "ly")) {
        if (R.size() == 1) return with_suffix(R, "ly");
        if (ends_with(R, "ly")) return unchanged;
        if (y_after_consonant(R)) return with_suffix(R.substr(0, R.size() - 1), "ily");
        if (ends_with(R, "le")) return with_suffix(R.substr(0, R.size() - 1), "y");
        return with_suffix(R, "ly");
    }
    if (o.size() >= 4 && ends_with(o, "s") && !ends_with(o, "ss") && !ends_with(o, "us") &&
        !ends_with(o, "is") && !ends_with(R, "s")) {
        if (y_after_consonant(R)) return with_suffix(R.substr(0, R.size() - 1), "ies");
        if ((R.size() >= 2 && (ends_with(R, "ch") || ends_with(R, "sh"))) || ends_with(R, "x") ||
            ends_with(R, "z"))
            return with_suffix(R, "es");
        return with_suffix(R, "s");
    }
    return unchanged;
}

std::string adapt_case(std::string_view old_word, std::string_view word) {
    std::string_view old_trimmed = unicode::trim_white_space(old_word);
    if (word.empty() || old_trimmed.empty()) return std::string(word);

    std::size_t letters = 0;
    bool all_upper = true;
    bool first_upper = false;
    for (std::size_t pos = 0; pos < old_trimmed.size();) {
        char32_t c = unicode::next_code_point(old_trimmed, pos);
        if (!unicode::is_alphabetic(c)) continue;
        if (letters == 0) first_upper = unicode::is_uppercase(c);
        all_upper = all_upper && unicode::is_uppercase(c);
        ++letters;
    }
    if (letters == 0) return std::string(word);
    if (letters >= 2 && all_upper) return unicode::to_upper(word);
    if (first_upper) {
        std::size_t first_end = 0;
        unicode::next_code_point(word, first_end);
        return unicode::to_upper(word.substr(0, first_end)) + unicode::to_lower(word.substr(first_end));
    }
    return unicode::to_lower(word);
}

}  // namespace vorlane
