#include "native_host/registration.h"

#include "core/format.h"
#include "core/json.h"
#include "core/unicode.h"
#include "native_host/names.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <type_traits>
#include <unordered_set>

namespace vorlane {
namespace {

constexpr std::string_view kDescription = "Vorlane Desktop Companion Native Messaging Host";

template <typename Char>
std::string native_text(const std::basic_string<Char>& native) {
    if constexpr (std::is_same_v<Char, wchar_t>)
        return unicode::utf16_to_utf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
    else
        return unicode::sanitize_utf8(native);
}

// The path as UTF-8, with U+FFFD for what cannot be represented.
std::string path_text(const std::filesystem::path& path) { return native_text(path.native()); }

void tell(const RegistrationWarning& warn, const std::string& text) {
    if (warn) warn(text);
}

// The file's text when it is a regular file of at most the bound, valid UTF-8.
// Anything else (a FIFO would block the start for ever) is not opened.
std::optional<std::string> read_extra_origins(const std::filesystem::path& path,
                                              const RegistrationWarning& warn) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return std::nullopt;
    if (!std::filesystem::is_regular_file(status)) {
        tell(warn, "extra_origins.txt is not a regular file; it was ignored");
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    if (size > kMaxExtraOriginsBytes) {
        tell(warn, "extra_origins.txt is larger than 1 MiB; it was ignored");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read at most one byte past the bound, in case the file grew meanwhile.
    std::string text(static_cast<std::size_t>(kMaxExtraOriginsBytes) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxExtraOriginsBytes) {
        tell(warn, "extra_origins.txt is larger than 1 MiB; it was ignored");
        return std::nullopt;
    }
    if (!unicode::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// The start of a line for a warning: enough to find it, never a whole megabyte.
std::string quoted_start(std::string_view line) {
    constexpr std::size_t kShown = 60;
    std::size_t end = 0, shown = 0;
    while (end < line.size() && shown < kShown) {
        (void)unicode::next_code_point(line, end);
        ++shown;
    }
    return "\"" + std::string(line.substr(0, end)) + (end < line.size() ? "…\"" : "\"");
}

std::string manifest_text(const HostJson& manifest) {
    return manifest.dump(2, ' ', /*ensure_ascii=*/false, HostJson::error_handler_t::replace);
}

Status write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return make_error(std::error_code(errno, std::generic_category()).message());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return make_error(std::error_code(errno, std::generic_category()).message());
    return {};
}

}  // namespace

bool is_extension_origin(std::string_view origin) {
    if (!origin.starts_with(kChromeExtensionScheme) || !origin.ends_with('/')) return false;
    std::string_view id = origin.substr(kChromeExtensionScheme.size());
    id.remove_suffix(1);
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

std::vector<std::string> build_allowed_origins(const std::string* extra_origins_text,
                                               const RegistrationWarning& warn) {
    std::vector<std::string> origins;
    origins.push_back(std::string(kChromeExtensionScheme) + std::string(kSidebarExtensionId) + "/");
    if (extra_origins_text == nullptr) return origins;
    std::unordered_set<std::string> listed(origins.begin(), origins.end());
    std::string_view rest = *extra_origins_text;
    for (std::size_t number = 1; !rest.empty(); ++number) {
        auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = unicode::trim_white_space(line);
        if (line.empty() || line.starts_with('#')) continue;
        std::string origin;
        if (!line.starts_with(kChromeExtensionScheme))
            origin = std::string(kChromeExtensionScheme) + std::string(line) + "/";
        else if (!line.ends_with('/'))
            origin = std::string(line) + "/";
        else
            origin = std::string(line);
        if (!is_extension_origin(origin)) {
            tell(warn,
                 fill("extra_origins.txt line {}: {} is not an extension id or origin (32 letters a to p); "
                      "it was skipped",
                      number, quoted_start(line)));
            continue;
        }
        if (listed.insert(origin).second) origins.push_back(std::move(origin));
    }
    return origins;
}

std::string build_chromium_manifest(const std::string& exe_path, const std::vector<std::string>& origins) {
    HostJson manifest = HostJson::object();
    manifest["allowed_origins"] = origins;
    manifest["description"] = kDescription;
    manifest["name"] = kNativeHostName;
    manifest["path"] = exe_path;
    manifest["type"] = "stdio";
    return manifest_text(manifest);
}

std::string build_firefox_manifest(const std::string& exe_path) {
    HostJson manifest = HostJson::object();
    manifest["allowed_extensions"] = HostJson::array({kFirefoxAddonId});
    manifest["description"] = kDescription;
    manifest["name"] = kNativeHostName;
    manifest["path"] = exe_path;
    manifest["type"] = "stdio";
    return manifest_text(manifest);
}

Status register_native_host(const KnownFolders& folders, BrowserHostEntries& browsers,
                            const RegistrationWarning& warn) {
    auto exe = folders.executable_path();
    if (!exe)
        return make_error(
            "Failed to resolve current executable path: the executable's path is not available");
    std::string exe_text = path_text(*exe);

    auto local = folders.local_app_data();
    if (!local) return make_error("Could not resolve local app data dir");
    std::filesystem::path dir = *local / "Vorlane" / "native-host";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return make_error("Failed to create native-host directory: " + ec.message());

    std::filesystem::path chromium_path = dir / std::string(kChromiumManifestName);
    std::filesystem::path firefox_path = dir / std::string(kFirefoxManifestName);
    auto extra = read_extra_origins(dir / "extra_origins.txt", warn);
    auto origins = build_allowed_origins(extra ? &*extra : nullptr, warn);

    if (auto written = write_file(chromium_path, build_chromium_manifest(exe_text, origins)); !written)
        return make_error("Failed to write Chromium native host manifest: " + written.error());
    if (auto written = write_file(firefox_path, build_firefox_manifest(exe_text)); !written)
        return make_error("Failed to write Firefox native host manifest: " + written.error());

    browsers.write_entries(chromium_path, firefox_path);
    return {};
}

}  // namespace vorlane
