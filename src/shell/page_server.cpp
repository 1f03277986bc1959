#include "shell/page_server.h"

namespace vorlane {

namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";

PageResponse not_found() { return {404, "Not Found", kPlainText, "Not Found"}; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path with its %XX escapes decoded; nullopt for a broken escape or an
// encoded NUL.
std::optional<std::string> decoded_path(std::string_view path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            out += path[i];
            continue;
        }
        if (i + 2 >= path.size()) return std::nullopt;
        const int high = hex_value(path[i + 1]);
        const int low = hex_value(path[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PageResponse::header_fields() const {
    return {{"Content-Type", content_type},
            {"Content-Security-Policy", content_security_policy()},
            {"X-Content-Type-Options", "nosniff"},
            {"Cache-Control", "no-store"}};
}

std::string PageResponse::headers() const {
    std::string out;
    for (const auto& [name, value] : header_fields()) {
        if (!out.empty()) out += "\r\n";
        out += name + ": " + value;
    }
    return out;
}

PageResponse serve_page_path(const AssetTable& assets, std::string_view entry, std::string_view method,
                             std::optional<std::string_view> path) {
    if (method != "GET" && method != "HEAD")
        return {405, "Method Not Allowed", kPlainText, "Method Not Allowed"};
    if (!path) return not_found();
    auto wanted = decoded_path(*path);
    if (!wanted) return not_found();
    if (wanted->empty() || *wanted == "/") {
        wanted->assign(1, '/');
        wanted->append(entry.starts_with('/') ? entry.substr(1) : entry);
    }
    const EmbeddedAsset* asset = assets.find(*wanted);
    if (!asset) return not_found();
    auto body = decode_asset(*asset);
    if (!body) return {500, "Internal Server Error", kPlainText, body.error()};
    PageResponse response{200, "OK", std::string(asset->mime), std::move(*body)};
    if (method == "HEAD") response.body.clear();
    return response;
}

}  // namespace vorlane
