#pragma once

// The stored JSON forms of the dictionary's and the user's list columns.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// The stored form of a text list (synonym columns): a compact JSON array of
// strings, "[]" when empty.
std::string write_json_string_list(const std::vector<std::string>& items);

// Reads a stored text list. NULL, text that is not JSON, or JSON that is not
// an array made only of strings all give an empty list: a damaged column never
// fails the operation that reads it.
std::vector<std::string> read_json_string_list(const std::optional<std::string>& text);
std::vector<std::string> read_json_string_list(std::string_view text);

}  // namespace vorlane
