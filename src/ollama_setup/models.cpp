#include "ollama_setup/models.h"

#include "ai_context/text.h"
#include "core/format.h"
#include "core/json.h"
#include "core/unicode.h"
#include "ollama_setup/progress.h"

namespace vorlane {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// The pull streams for as long as the download runs; only its current
// progress line is held, and a line is a few hundred bytes.
constexpr std::size_t kMaxProgressLineBytes = 1024 * 1024;

void emit(const OllamaEnvironment& env, const char* stage, std::optional<double> percent,
          std::string detail) {
    emit_ollama_progress(env.events, OllamaProgress{stage, percent, std::move(detail)});
}

std::optional<std::uint64_t> byte_count(const Json& line, const char* key) {
    auto it = line.find(key);
    if (it == line.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    auto v = it->get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

HttpRequest json_request(const char* method, std::string url, const Json& body) {
    HttpRequest r;
    r.method = method;
    r.url = std::move(url);
    r.headers.push_back({"Content-Type", "application/json"});
    r.body = compact_json(body);
    return r;
}

}  // namespace

Result<OllamaStatus> pull_ollama_model(const std::string& endpoint, const std::string& model_text,
                                       const OllamaEnvironment& env) {
    ollama_cancel_requested.store(false);
    std::string model(unicode::trim_white_space(model_text));
    if (model.empty()) return make_error("Model name cannot be empty.");

    if (!probe_ollama_status(endpoint, env).running) {
        emit(env, "starting_ollama", std::nullopt, "Starting Ollama service…");
        VORLANE_TRY(start_ollama_service(endpoint, env));
    }
    emit(env, "pulling_model", 0.0, "Pulling " + model + "…");

    HttpClientOptions options;
    options.timeout = env.timings.pull_timeout;
    // A cancel ends the pull at once, even while the stream stalls.
    options.cancel = &ollama_cancel_requested;
    auto client = env.http.create(options);
    if (!client) return make_error(fill("HTTP client error: {}", client.error()));
    auto sent =
        client.value()->send(json_request("POST", resolve_ollama_endpoint(endpoint, env) + "/api/pull",
                                          Json{{"name", model}, {"stream", true}}));
    if (!sent && ollama_cancel_requested.load()) {
        emit(env, "cancelled", std::nullopt, "Cancelled download of " + model + ".");
        return make_error("Model download cancelled by user.");
    }
    if (!sent) return make_error(fill("Failed to contact Ollama: {}", sent.error()));
    std::unique_ptr<HttpResponse> response = std::move(sent.value());
    if (!is_success_status(response->status()))
        return make_error(fill("Ollama pull failed ({}): {}", status_with_reason(response->status()),
                               read_body_text_lossy(*response)));

    std::string buffer;
    auto last_report = Clock::now();
    auto cancelled = [&] {
        emit(env, "cancelled", std::nullopt, "Cancelled download of " + model + ".");
        response.reset();
        return make_error("Model download cancelled by user.");
    };
    for (;;) {
        auto piece = response->next_piece();
        // Read before the end of the body too: a cancelled pull never
        // reports the model ready.
        if (ollama_cancel_requested.load()) return cancelled();
        if (piece && !piece.value()) break;
        if (!piece) return make_error(fill("Model download stream error: {}", piece.error()));
        buffer += unicode::sanitize_utf8(*piece.value());

        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            std::string line(unicode::trim_white_space(std::string_view(buffer).substr(0, end)));
            buffer.erase(0, end + 1);
            if (line.empty()) continue;
            Json parsed = Json::parse(line, nullptr, false);
            if (parsed.is_discarded()) continue;
            if (!parsed.is_object()) parsed = Json::object();

            auto error = parsed.find("error");
            if (error != parsed.end() && error->is_string()) {
                std::string text = error->get<std::string>();
                emit(env, "error", std::nullopt, text);
                return make_error(fill("Ollama error: {}", text));
            }
            auto status_it = parsed.find("status");
            std::string status = status_it != parsed.end() && status_it->is_string()
                                     ? status_it->get<std::string>()
                                     : "Downloading…";
            if (Clock::now() - last_report < env.timings.pull_report_interval && status != "success")
                continue;
            last_report = Clock::now();
            auto completed = byte_count(parsed, "completed");
            auto total = byte_count(parsed, "total");
            if (completed && total && *total != 0) {
                double percent =
                    std::min(static_cast<double>(*completed) / static_cast<double>(*total) * 100.0, 100.0);
                emit(env, "pulling_model", percent,
                     fill("{} ({} MB / {} MB)", status, megabytes_text(*completed, 0),
                          megabytes_text(*total, 0)));
            } else {
                emit(env, "pulling_model", std::nullopt, status);
            }
        }
        if (buffer.size() > kMaxProgressLineBytes)
            return make_error(fill("Model download stream error: a progress line is longer than {}",
                                   byte_size_text(kMaxProgressLineBytes)));
    }
    if (ollama_cancel_requested.load()) return cancelled();
    response.reset();
    auto status = probe_ollama_status(endpoint, env);
    if (ollama_cancel_requested.load()) return cancelled();
    emit(env, "done", 100.0, model + " is ready offline!");
    return status;
}

Result<OllamaStatus> delete_ollama_model(const std::string& endpoint, const std::string& model_text,
                                         const OllamaEnvironment& env) {
    std::string model(unicode::trim_white_space(model_text));
    if (model.empty()) return make_error("Model name cannot be empty.");
    HttpClientOptions options;
    options.timeout = env.timings.delete_timeout;
    auto client = env.http.create(options);
    if (!client) return make_error(fill("HTTP client error: {}", client.error()));
    auto sent = client.value()->send(json_request(
        "DELETE", resolve_ollama_endpoint(endpoint, env) + "/api/delete", Json{{"name", model}}));
    if (!sent) return make_error(fill("Failed to contact Ollama: {}", sent.error()));
    if (!is_success_status(sent.value()->status()))
        return make_error(fill("Could not remove model ({}): {}", status_with_reason(sent.value()->status()),
                               read_body_text_lossy(*sent.value())));
    sent.value().reset();
    return probe_ollama_status(endpoint, env);
}

}  // namespace vorlane
