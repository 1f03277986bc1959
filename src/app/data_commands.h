#pragma once

// The paused applications, the look-up history's clearing and the custom
// glossary's listing and deletion, each on its own connection.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/user_data.h"

namespace vorlane {

inline constexpr const char* kProcessNameEmpty = "Process name cannot be empty";

Result<std::vector<BlacklistedApp>> list_blacklisted_apps(const std::filesystem::path& userdata_path);
Status add_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name,
                           const std::optional<std::string>& display_name);
Status remove_blacklisted_app(const std::filesystem::path& userdata_path, std::string_view process_name);
Status clear_recent_lookups(const std::filesystem::path& userdata_path);
Result<std::vector<CustomWord>> list_custom_words(const std::filesystem::path& userdata_path);
Status delete_custom_word(const std::filesystem::path& userdata_path, std::int64_t id);

}  // namespace vorlane
