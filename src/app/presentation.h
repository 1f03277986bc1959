#pragma once

// Putting the look-up card on screen, showing and hiding the program's
// windows, and what the popover and dashboard do with their window events.

#include "app/app_state.h"
#include "app/services.h"

namespace vorlane {

inline constexpr std::int32_t kPopoverWidth = 376;
inline constexpr std::int32_t kPopoverHeight = 420;
// The page sets the card's height between these (resize_popover_height); the
// card beside a selection is placed for the tallest it can become, so it
// stays inside the work area whatever the page makes of it.
inline constexpr std::int32_t kPopoverMinHeight = 168;
inline constexpr std::int32_t kPopoverMaxHeight = 460;
inline constexpr std::int32_t kPopoverOffsetX = 12;
inline constexpr std::int32_t kPopoverOffsetY = 16;
inline constexpr ScreenPoint kQuickLookupFallback{500, 260};
inline constexpr std::chrono::milliseconds kFocusLossGrace{300};

void hide_window(ShellWindow& window);

// Moved to (x, y), shown above other windows and focused.
void show_window_at(ShellWindow& window, std::int32_t x, std::int32_t y);

// Any thread. Looks the selection up with its sentence and opens the card
// beside the selection point.
void show_popover_for_selection(const AppServices& services, AppState& state, CapturedSelection selection);
// Any thread. The empty quick look-up, a third of the way down the work area,
// centred for the size the card has on that monitor.
void show_quick_search_popover(const AppServices& services, AppState& state);

// The card's page is sent a card as it warms up, before its first showing,
// where the shell has that: the first card the user asks for then finds the
// page's code and text warm, and comes as soon as the ones after it. A sample
// look-up, with no history.
void warm_up_card_with_a_sample(Shell& shell, std::shared_ptr<const DbState> db);

// Shows, restores and focuses the dashboard, if there is one.
void bring_dashboard_forward(Shell& shell);

// Main thread: the popover hides on a focus loss after the grace unless pinned.
bool on_popover_window_event(const AppServices& services, AppState& state, const WindowEvent& event);
// Main thread: a close request keeps the window and asks the page about exiting.
bool on_dashboard_window_event(Shell& shell, const WindowEvent& event);

}  // namespace vorlane
