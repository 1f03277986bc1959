#pragma once

// The event-dispatcher thread: turns each gesture of the input hooks into
// the pill or the card, one at a time. Also the pill's auto-hide and the
// shortcut's capture.

#include "app/app_state.h"
#include "app/services.h"
#include "capture/triggers.h"

namespace vorlane {

inline constexpr std::chrono::milliseconds kSelectionSettle{75};
inline constexpr std::chrono::milliseconds kDoubleCopySettle{55};
inline constexpr std::int32_t kPillSize = 44;
inline constexpr std::int32_t kPillOffsetX = 14;
inline constexpr std::int32_t kPillOffsetY = -52;
inline constexpr std::uint64_t kDefaultPillAutoHideMs = 2800;
inline constexpr const char* kEventDispatcherThreadName = "vorlane-event-dispatcher";

// Body of the thread `vorlane-event-dispatcher` (it names itself), until
// every sender of the channel is gone.
void run_event_dispatcher(const AppServices& services, AppState& state, TriggerReceiver receiver);
// One event, as the loop handles it.
void dispatch_trigger_event(const AppServices& services, AppState& state, const TriggerEvent& event);

void run_pill_auto_hide(const AppServices& services, AppState& state, std::uint64_t hide_after_ms,
                        std::uint64_t generation);
void run_shortcut_capture(const AppServices& services, AppState& state);

}  // namespace vorlane
