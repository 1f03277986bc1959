#pragma once

// An event sink that keeps every event in the order it was emitted.

#include <mutex>
#include <string>
#include <vector>

#include "platform/event_sink.h"

namespace vorlane {

struct RecordedEvent {
    std::string event;
    std::string payload_json;
};

class RecordingEventSink final : public EventSink {
public:
    void emit(const std::string& event, const std::string& payload_json) override;
    std::vector<RecordedEvent> events() const;

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedEvent> m_events;
};

}  // namespace vorlane
