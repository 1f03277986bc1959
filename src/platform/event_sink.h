#pragma once

// Events to the page, sent to every window of the application. The desktop
// shell adapts this to its webviews; a failure to deliver is the sink's own
// business and never stops the operation that emits.

#include <string>

namespace vorlane {

class EventSink {
public:
    virtual ~EventSink() = default;
    // `payload_json` is the event's payload as compact JSON text.
    virtual void emit(const std::string& event, const std::string& payload_json) = 0;
};

}  // namespace vorlane
