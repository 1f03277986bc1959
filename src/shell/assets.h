#pragma once

// The page, embedded in the executable: each file brotli-compressed and
// served from memory under its path. The build generates the table
// (tools/embed_assets) from the built page.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vorlane {

struct EmbeddedAsset {
    std::string_view path;  // "/index.html", "/assets/index-....js"
    std::string_view mime;  // "text/html", "text/javascript", ...
    std::string_view brotli;
    std::size_t size = 0;  // decompressed
};

struct AssetTable {
    std::span<const EmbeddedAsset> assets;
    // The asset at `path` ("/index.html"); nullptr when there is none.
    const EmbeddedAsset* find(std::string_view path) const;
};

// The decompressed bytes.
Result<std::string> decode_asset(const EmbeddedAsset& asset);

// The content-security policy every page response carries: the page's own
// origin only.
std::string content_security_policy();

}  // namespace vorlane
