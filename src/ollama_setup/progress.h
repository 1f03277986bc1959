#pragma once

// Progress of the local-model operations, sent to the page as
// "ollama-progress", and the one cancel flag they share.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"

#include "platform/event_sink.h"

namespace vorlane {

struct OllamaProgress {
    std::string stage;
    std::optional<double> percent;
    std::string detail;
};

inline constexpr const char* kOllamaProgressEvent = "ollama-progress";

// Set by cancel_ollama_task; cleared when an install or a pull starts; read
// by their download loops once for every piece that arrives.
extern std::atomic<bool> ollama_cancel_requested;

void cancel_ollama_task();

std::string serialize_ollama_progress(const OllamaProgress& progress);
HostJson build_ollama_progress_json(const OllamaProgress& progress);

void emit_ollama_progress(EventSink& events, const OllamaProgress& progress);

// Bytes as mebibytes with `decimals` places for a progress line; the C locale
// of a toolkit never turns the point into a comma.
std::string megabytes_text(std::uint64_t bytes, int decimals);

}  // namespace vorlane
