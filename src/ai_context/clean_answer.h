#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// Removes every code fence (three backticks) at the end of the text.
std::string_view trim_trailing_fences(std::string_view text);

// The answer without surrounding white space and code fences: models wrap
// JSON in a fenced block even when told not to.
std::string clean_model_answer(std::string_view answer);

// The text from the first "{" through the last "}", when that "}" lies after
// that "{"; empty otherwise.
std::string_view outermost_braces(std::string_view text);

}  // namespace vorlane
