#pragma once

// Gives a chosen replacement the form of the word it replaces: its inflection
// (-ing, -ed, -ly, plural -s) and its letter case. Used by the swap on the
// desktop and by the browser host's adapt_swap.

#include <string>
#include <string_view>

namespace vorlane {

// The replacement inflected like `old_word`; phrases and unknown endings leave
// the replacement exactly as passed.
std::string adapt_inflection(std::string_view old_word, std::string_view replacement);

// `word` in the letter case of `old_word`: all capitals, capitalised or lower.
std::string adapt_case(std::string_view old_word, std::string_view word);

}  // namespace vorlane
