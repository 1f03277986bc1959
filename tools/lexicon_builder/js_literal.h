#pragma once

// Reads the data modules of the npm packages as text: they are plain JS
// literals (an array of strings, an object of string to string), so no
// JavaScript runtime is needed at build time.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace vorlane::lexicon {

// Every string literal of the first array literal after the first '='.
Result<std::vector<std::string>> parse_js_string_array(std::string_view source);
// Every "key": "value" pair of the first object literal after the first '='.
Result<std::vector<std::pair<std::string, std::string>>> parse_js_string_object(std::string_view source);

}  // namespace vorlane::lexicon
