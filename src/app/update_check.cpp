#include "app/update_check.h"

#include "ai_context/text.h"
#include "core/format.h"
#include "core/json.h"

namespace vorlane {

namespace {

std::string_view trim_ascii_space(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::uint32_t parse_piece(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

// The release service's site: the base address without its "/api/v1".
std::string site_of(const std::string& base) {
    constexpr std::string_view kApi = "/api/v1";
    std::string_view site = base;
    if (site.ends_with(kApi)) site.remove_suffix(kApi.size());
    return std::string(site);
}

std::string string_member(const nlohmann::json& body, const char* key, std::string fallback) {
    if (body.is_object()) {
        auto it = body.find(key);
        if (it != body.end() && it->is_string()) return it->get<std::string>();
    }
    return fallback;
}

}  // namespace

VersionTriple parse_version(std::string_view text) {
    text = trim_ascii_space(text);
    while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    VersionTriple out{0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        out[i] = parse_piece(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return out;
}

Result<UpdateInfo> check_app_update(HttpClientFactory& http, const std::string& base) {
    auto client = http.create({kUpdateCheckTimeout, 10});
    if (!client) return make_error(fill("HTTP client error: {}", client.error()));
    HttpRequest request;
    request.url = base + "/releases/latest";
    auto response = VORLANE_TRY((*client)->send(request));
    const int status = response->status();
    if (!is_success_status(status)) return make_error("Update server returned " + status_with_reason(status));
    const std::string text = VORLANE_TRY(read_whole_body(*response));
    nlohmann::json body;
    try {
        body = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return make_error(fill("error decoding response body: {}", e.what()));
    }
    const std::string site = site_of(base);
    UpdateInfo info;
    info.current_version = kAppVersion;
    info.latest_version = string_member(body, "version", std::string(kAppVersion));
    info.download_url = string_member(body, "exe_url", site + "/download/");
    info.changelog_url = string_member(body, "changelog_url", site + "/changelog/");
    info.exe_size = string_member(body, "exe_size", "11.7 MB");
    info.update_available = parse_version(info.latest_version) > parse_version(kAppVersion);
    return info;
}

std::string serialize_update_info(const UpdateInfo& info) {
    PageJson out;
    out["current_version"] = info.current_version;
    out["latest_version"] = info.latest_version;
    out["update_available"] = info.update_available;
    out["download_url"] = info.download_url;
    out["changelog_url"] = info.changelog_url;
    out["exe_size"] = info.exe_size;
    return compact_json(out);
}

}  // namespace vorlane
