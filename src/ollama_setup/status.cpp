#include "ollama_setup/status.h"

#include <thread>

#include "ai_context/text.h"
#include "core/format.h"
#include "core/unicode.h"
#include "platform/process.h"

namespace vorlane {
namespace {

using Json = nlohmann::json;

// A path's name as UTF-8, converted by hand: the library's own conversion
// throws on a Windows name with an unpaired surrogate instead of replacing it.
template <typename Char>
std::string native_text(const std::basic_string<Char>& name) {
    if constexpr (sizeof(Char) == 1)
        return unicode::sanitize_utf8(name);
    else
        return unicode::utf16_to_utf8(std::u16string(name.begin(), name.end()));
}
std::string path_text(const std::filesystem::path& path) { return native_text(path.native()); }

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// "127.0.0.1:11434" out of the default address, for the start failure text.
std::string host_and_port(const std::string& address) {
    auto scheme = address.find("://");
    std::string rest = scheme == std::string::npos ? address : address.substr(scheme + 3);
    return rest.substr(0, rest.find('/'));
}

}  // namespace

// One tree for both forms: ordered for the page, sorted for the host.
template <typename J>
J status_tree(const OllamaStatus& s) {
    J j;
    j["installed"] = s.installed;
    j["running"] = s.running;
    j["exe_path"] = optional_value<J>(s.exe_path);
    j["installed_models"] = s.installed_models;
    return j;
}

std::string serialize_ollama_status(const OllamaStatus& s) { return compact_json(status_tree<PageJson>(s)); }

HostJson build_ollama_status_json(const OllamaStatus& s) { return status_tree<HostJson>(s); }

std::string resolve_ollama_endpoint(const std::string& endpoint, const OllamaEnvironment& env) {
    std::string base = trim_base_address(endpoint);
    return base.empty() ? env.default_endpoint : base;
}

std::vector<std::string> split_path_list(const std::string& value, bool windows_rules) {
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (char c : value) {
        if (windows_rules && c == '"') {
            quoted = !quoted;
        } else if (c == (windows_rules ? ';' : ':') && !quoted) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::optional<std::filesystem::path> find_ollama_exe(const OllamaEnvironment& env) {
    if (env.platform.user_install_exe) {
        auto candidate = env.platform.user_install_exe(env.folders);
        if (candidate && path_exists(*candidate)) return candidate;
    }
    if (auto path = env.path_variable()) {
        for (const auto& dir : split_path_list(*path, env.platform.windows_path_list)) {
            // An empty entry means the current folder: the bare file name.
            std::filesystem::path candidate = dir.empty()
                                                  ? std::filesystem::path(env.platform.exe_name)
                                                  : std::filesystem::path(dir) / env.platform.exe_name;
            if (path_exists(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

OllamaStatus probe_ollama_status(const std::string& endpoint, const OllamaEnvironment& env) {
    OllamaStatus status;
    auto exe = find_ollama_exe(env);
    HttpClientOptions options;
    options.timeout = env.timings.status_timeout;
    if (auto client = env.http.create(options)) {
        HttpRequest request;
        request.url = resolve_ollama_endpoint(endpoint, env) + "/api/tags";
        auto response = client.value()->send(request);
        if (response && is_success_status(response.value()->status())) {
            status.running = true;
            auto body = read_whole_body(*response.value());
            Json tags = body ? Json::parse(body.value(), nullptr, false) : Json();
            if (tags.is_object() && tags.contains("models") && tags["models"].is_array()) {
                for (const auto& model : tags["models"]) {
                    if (model.is_object() && model.contains("name") && model["name"].is_string())
                        status.installed_models.push_back(model["name"].get<std::string>());
                }
            }
        }
    }
    status.installed = exe.has_value() || status.running;
    if (exe) status.exe_path = path_text(*exe);
    return status;
}

Result<OllamaStatus> start_ollama_service(const std::string& endpoint, const OllamaEnvironment& env) {
    auto status = probe_ollama_status(endpoint, env);
    if (status.running) return status;
    auto exe = find_ollama_exe(env);
    if (!exe) return make_error("Ollama is not installed yet. Click Download & Install Ollama first.");

    SpawnOptions options;
    options.detached = true;
    options.no_window = true;
    // Our standard output may be the browser host's protocol channel: the
    // server must never write into it.
    options.null_stdio = true;
    auto started = spawn_process(*exe, {"serve"}, options);
    if (!started) return make_error(fill("Failed to start Ollama: {}", started.error()));

    for (int i = 0; i < env.timings.start_polls; ++i) {
        std::this_thread::sleep_for(env.timings.start_poll_interval);
        status = probe_ollama_status(endpoint, env);
        if (status.running) return status;
    }
    return make_error(
        fill("Ollama started but did not respond on {} in time.", host_and_port(kDefaultOllamaEndpoint)));
}

}  // namespace vorlane
