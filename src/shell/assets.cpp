#include "shell/assets.h"

#include <brotli/decode.h>

namespace vorlane {

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
    for (const auto& asset : assets)
        if (asset.path == path) return &asset;
    return nullptr;
}

Result<std::string> decode_asset(const EmbeddedAsset& asset) {
    std::string out(asset.size, '\0');
    std::size_t decoded = out.size();
    const auto status = BrotliDecoderDecompress(asset.brotli.size(),
                                                reinterpret_cast<const std::uint8_t*>(asset.brotli.data()),
                                                &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size)
        return make_error("The embedded page is damaged: " + std::string(asset.path));
    return out;
}

std::string with_page_data(std::string html, std::string_view page_data) {
    if (page_data.empty()) return html;
    std::string lower = html;
    for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto head_end = lower.find("</head>");
    if (head_end == std::string::npos) return html;
    std::string block = "<script type=\"application/json\" id=\"" + std::string(kPageDataId) + "\">";
    for (char c : page_data) {
        if (c == '<') {
            block += "\\u003c";  // only inside a JSON string can it stand, where this is the same
        } else {
            block += c;
        }
    }
    block += "</script>";
    html.insert(head_end, block);
    return html;
}

std::string content_security_policy() {
    // Only the page's own origin: nothing remote, no inline script, no eval.
    // Inline styles stay allowed because the page sets colour variables and
    // element sizes through style attributes.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
           "font-src 'self' data:; connect-src 'self'; media-src 'self'; object-src 'none'; base-uri 'none'; "
           "form-action 'none'; frame-src 'none'; frame-ancestors 'none'";
}

}  // namespace vorlane
