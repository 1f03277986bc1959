#include "ollama_setup/progress.h"

#include <charconv>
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

template <typename J>
J progress_tree(const OllamaProgress& p) {
    J j;
    j["stage"] = p.stage;
    j["percent"] = percent_json<J>(p.percent);
    j["detail"] = p.detail;
    return j;
}

std::string serialize_ollama_progress(const OllamaProgress& p) {
    return compact_json(progress_tree<PageJson>(p));
}

HostJson build_ollama_progress_json(const OllamaProgress& p) { return progress_tree<HostJson>(p); }

void emit_ollama_progress(EventSink& events, const OllamaProgress& progress) {
    events.emit(kOllamaProgressEvent, serialize_ollama_progress(progress));
}

std::string megabytes_text(std::uint64_t bytes, int decimals) {
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(bytes) / 1048576.0,
                             std::chars_format::fixed, decimals)
                   .ptr;
    return std::string(buf, end);
}

}  // namespace vorlane
