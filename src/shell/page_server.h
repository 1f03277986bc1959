#pragma once

// The embedded page as the webviews ask for it: one server for every
// transport. The transport checks the origin and hands over the path.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/assets.h"

namespace vorlane {

struct PageResponse {
    int status = 200;
    std::string reason;
    std::string content_type;
    std::string body;
    // Every header of the response, Content-Type first: the page's own
    // origin as its only source, no sniffing, no caching.
    std::vector<std::pair<std::string, std::string>> header_fields() const;
    // The same, CR LF separated, as HTTP writes them.
    std::string headers() const;
};

// The answer to a request for `path` (percent-encoded, without query or
// fragment; "/" or "" is `entry`): the asset there, or 404; nullopt stands
// for a request of another origin, also a 404. Only GET and HEAD are served
// (405 otherwise); a damaged asset is a 500.
PageResponse serve_page_path(const AssetTable& assets, std::string_view entry, std::string_view method,
                             std::optional<std::string_view> path);

}  // namespace vorlane
