#include "ollama_setup/progress.h"

#include <cmath>

namespace vorlane {

std::atomic<bool> ollama_cancel_requested{false};

void cancel_ollama_task() { ollama_cancel_requested.store(true); }

namespace {
template <typename J>
J percent_json(const std::optional<double>& percent) {
    return percent && std::isfinite(*percent) ? J(*percent) : J();
}
}  // namespace

std::string serialize_ollama_progress(const OllamaProgress& p) {
    nlohmann::ordered_json j;
    j["stage"] = p.stage;
    j["percent"] = percent_json<nlohmann::ordered_json>(p.percent);
    j["detail"] = p.detail;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json build_ollama_progress_json(const OllamaProgress& p) {
    return nlohmann::json{
        {"stage", p.stage}, {"percent", percent_json<nlohmann::json>(p.percent)}, {"detail", p.detail}};
}

void emit_ollama_progress(EventSink& events, const OllamaProgress& progress) {
    events.emit(kOllamaProgressEvent, serialize_ollama_progress(progress));
}

}  // namespace vorlane
