#include "platform/fake/recording_event_sink.h"

namespace vorlane {

void RecordingEventSink::emit(const std::string& event, const std::string& payload_json) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({event, payload_json});
}

std::vector<RecordedEvent> RecordingEventSink::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

}  // namespace vorlane
