#pragma once

// Placeholder until the form adaptation lands; replaced on merge.

#include <string>
#include <string_view>

namespace vorlane {

std::string adapt_inflection(std::string_view old_word, std::string_view replacement);
std::string adapt_case(std::string_view old_word, std::string_view word);

}  // namespace vorlane
