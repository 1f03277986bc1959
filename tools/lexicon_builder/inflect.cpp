#include "lexicon_builder/inflect.h"

#include <algorithm>

namespace vorlane::lexicon {

namespace {

bool is_vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

bool is_plain_word(std::string_view word) {
    return word.size() >= 2 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

int vowel_groups(std::string_view word) {
    int groups = 0;
    bool in_group = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        bool vowel = is_vowel(word[i]) || (word[i] == 'y' && i > 0);
        // "qu" spells a consonant: the u opens no syllable.
        if (word[i] == 'u' && i > 0 && word[i - 1] == 'q') vowel = false;
        if (vowel && !in_group) ++groups;
        in_group = vowel;
    }
    return groups;
}

bool ends_with_consonant_y(std::string_view w) {
    return w.size() >= 2 && w.back() == 'y' && !is_vowel(w[w.size() - 2]);
}

// -s / plural endings.
void add_s_forms(std::string_view w, std::vector<std::string>& out) {
    std::string base(w);
    if (w.ends_with("s") || w.ends_with("x") || w.ends_with("z") || w.ends_with("ch") || w.ends_with("sh")) {
        out.push_back(base + "es");
    } else if (ends_with_consonant_y(w)) {
        out.push_back(base.substr(0, base.size() - 1) + "ies");
    } else if (w.back() == 'o' && !is_vowel(w[w.size() - 2])) {
        out.push_back(base + "es");
        out.push_back(base + "s");
    } else {
        out.push_back(base + "s");
    }
}

// Adds the suffix that begins with a vowel ("ed", "ing", "er", "est").
std::string with_vowel_suffix(std::string_view w, std::string_view suffix, int final_stress) {
    std::string base(w);
    if (suffix != "ing" && ends_with_consonant_y(w))
        return base.substr(0, base.size() - 1) + "i" + std::string(suffix);
    if (suffix == "ing" && w.ends_with("ie")) return base.substr(0, base.size() - 2) + "ying";
    if (w.back() == 'e') {
        if (suffix != "ing")
            return base + std::string(suffix.substr(1));  // "bake" -> "baked", "free" -> "freer"
        // "agree" -> "agreeing", "dye" -> "dyeing", "hoe" -> "hoeing"; else the e goes.
        if (!(w.ends_with("ee") || w.ends_with("ye") || w.ends_with("oe"))) base.pop_back();
        return base + "ing";
    }
    if (doubles_final_consonant(w, final_stress)) base += w.back();
    return base + std::string(suffix);
}

}  // namespace

bool doubles_final_consonant(std::string_view w, int final_stress) {
    if (w.size() < 3) return false;
    char last = w.back(), vowel = w[w.size() - 2], before = w[w.size() - 3];
    if (is_vowel(last) || last == 'w' || last == 'x' || last == 'y') return false;
    if (!is_vowel(vowel)) return false;
    // consonant-vowel-consonant, where "qu" counts as a consonant ("quit" -> "quitting")
    bool consonant_before = !is_vowel(before) || (before == 'u' && w.size() >= 4 && w[w.size() - 4] == 'q');
    if (!consonant_before) return false;
    if (vowel_groups(w) <= 1) return true;
    return final_stress == 1;
}

std::vector<std::string> regular_inflections(std::string_view lemma, Pos pos, int final_stress) {
    std::vector<std::string> out;
    if (!is_plain_word(lemma)) return out;
    switch (pos) {
        case Pos::noun:
            add_s_forms(lemma, out);
            break;
        case Pos::verb:
            add_s_forms(lemma, out);
            out.push_back(with_vowel_suffix(lemma, "ed", final_stress));
            out.push_back(with_vowel_suffix(lemma, "ing", final_stress));
            break;
        case Pos::adv:
            // "soon" -> "sooner"; an adverb in -ly compares with more/most.
            if (lemma.ends_with("ly")) break;
            [[fallthrough]];
        case Pos::adj:
            out.push_back(with_vowel_suffix(lemma, "er", final_stress));
            out.push_back(with_vowel_suffix(lemma, "est", final_stress));
            break;
    }
    return out;
}

}  // namespace vorlane::lexicon
