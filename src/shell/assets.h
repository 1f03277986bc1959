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

// The id of the element that carries the page's start data.
inline constexpr std::string_view kPageDataId = "vorlane-page-data";

// The entry document with `page_data` (JSON text) in a data block before its
// head ends, `<script type="application/json" id="vorlane-page-data">`, which
// the page reads before it draws. A data block is never run, so the policy
// above allows it; every "<" in the JSON is written as its JSON escape, so no
// text in it can end the block. Unchanged without data or without a head.
std::string with_page_data(std::string html, std::string_view page_data);

}  // namespace vorlane
