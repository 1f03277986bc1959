#pragma once

// ARPAbet (CMU pronouncing dictionary) to IPA, General American.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::lexicon {

// "R AH1 N" -> "ˈɹʌn": a stress mark opens each stressed syllable (maximal
// English onset), AH0 -> ə, ER0 -> ɚ, R -> ɹ. Unknown phones give nullopt.
std::optional<std::string> arpabet_to_ipa(std::string_view phones);

// Stress digit of the last vowel of an ARPAbet transcription (-1 when none).
int final_vowel_stress(std::string_view phones);

}  // namespace vorlane::lexicon
