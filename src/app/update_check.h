#pragma once

// Whether a newer release exists: asks the release service for its latest
// release and compares versions. Downloads nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/version.h"
#include "platform/http.h"

namespace vorlane {

inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{6000};

struct UpdateInfo {
    std::string current_version;
    std::string latest_version;
    bool update_available = false;
    std::string download_url;
    std::string changelog_url;
    std::string exe_size;
};

using VersionTriple = std::array<std::uint32_t, 3>;

// Never fails: a piece that is not a plain unsigned number counts as 0.
VersionTriple parse_version(std::string_view text);

// `base` ends in "/api/v1"; its site gives the default download and changelog pages.
Result<UpdateInfo> check_app_update(HttpClientFactory& http, const std::string& base);

std::string serialize_update_info(const UpdateInfo& info);

}  // namespace vorlane
