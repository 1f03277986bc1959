#include "swapper/adapt.h"

// Placeholder until the form adaptation lands; replaced on merge.

namespace vorlane {

std::string adapt_inflection(std::string_view, std::string_view replacement) { return std::string(replacement); }
std::string adapt_case(std::string_view, std::string_view word) { return std::string(word); }

}  // namespace vorlane
