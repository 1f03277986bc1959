#include "app/event_dispatcher.h"

#include <thread>

#include "app/events.h"
#include "app/presentation.h"
#include "capture/filter.h"
#include "db/settings.h"
#include "db/user_data.h"
#include "platform/process.h"
#include "window_ext/foreground.h"
#include "window_ext/placement.h"

namespace vorlane {

namespace {

bool paragraph_mode(const AppState& state) {
    auto settings = load_settings(state.db_state->userdata_path);
    return settings ? settings->paragraph_mode_enabled : true;
}

// This program's own windows and paused applications stay silent.
bool silent_in(const AppState& state, const ForegroundApp& app) {
    return app.is_own_process || is_app_blacklisted(*state.db_state, app.process_name);
}

std::optional<CapturedSelection> capture(const AppServices& services, std::int32_t x, std::int32_t y,
                                         bool paragraph, bool fresh_selection = false) {
    if (services.clipboard_work && services.clipboard_work->closing()) return std::nullopt;
    ClipboardWork::Scope busy(services.clipboard_work);
    return capture_selection(services.capture_devices(), x, y, paragraph, fresh_selection);
}

void hide_label(Shell& shell, std::string_view label) {
    if (auto* window = shell.window(label)) hide_window(*window);
}

void on_mouse_selection(const AppServices& services, AppState& state, std::int32_t x, std::int32_t y) {
    if (!state.triggers->trigger_pill.load()) return;
    state.set_last_selection(std::nullopt);
    services.clock.sleep_for(kSelectionSettle);
    const ForegroundApp app = get_foreground_app(services.windows);
    if (silent_in(state, app)) return;
    auto selection = capture(services, x, y, paragraph_mode(state), /*fresh_selection=*/true);
    if (!selection) {
        hide_label(services.shell, kPillLabel);
        return;
    }
    auto settings = load_settings(state.db_state->userdata_path);
    const std::uint64_t hide_after_ms = settings ? settings->pill_auto_hide_ms : kDefaultPillAutoHideMs;
    state.set_last_selection(*selection);
    const std::uint64_t generation = state.next_selection_generation();
    hide_label(services.shell, kPopoverLabel);
    if (auto* pill = services.shell.window(kPillLabel)) {
        const ScreenPoint at = place_window_near(services.windows, selection->cursor_x, selection->cursor_y,
                                                 kPillSize, kPillSize, kPillOffsetX, kPillOffsetY);
        emit_selection_detected(services.shell, *selection);
        // The pill never takes the focus from the application the text is in.
        pill->move_to(at.x, at.y);
        pill->show(false);
    }
    (void)services.start_thread([&services, &state, hide_after_ms, generation] {
        run_pill_auto_hide(services, state, hide_after_ms, generation);
    });
}

void on_ctrl_right_click(const AppServices& services, AppState& state, std::int32_t x, std::int32_t y) {
    if (silent_in(state, get_foreground_app(services.windows))) return;
    if (auto selection = capture(services, x, y, paragraph_mode(state)))
        show_popover_for_selection(services, state, std::move(*selection));
}

void on_double_copy(const AppServices& services, AppState& state) {
    services.clock.sleep_for(kDoubleCopySettle);
    if (silent_in(state, get_foreground_app(services.windows))) return;
    const bool paragraph = paragraph_mode(state);
    const ScreenPoint cursor = get_cursor_position(services.windows);
    const ForegroundApp app = get_foreground_app(services.windows);
    auto text = services.clipboard.read_text();
    if (!text) return;
    CapturedSelection selection;
    auto kept = filter_selection_text(*text, paragraph, &selection.margins);
    if (!kept) return;
    selection.selected_text = std::move(*kept);
    selection.is_editable = true;
    selection.source_app = app.process_name;
    selection.target_hwnd = app.hwnd;
    selection.cursor_x = cursor.x;
    selection.cursor_y = cursor.y;
    show_popover_for_selection(services, state, std::move(selection));
}

}  // namespace

void dispatch_trigger_event(const AppServices& services, AppState& state, const TriggerEvent& event) {
    if (state.is_capture_paused(services.clock.now())) return;
    switch (event.kind) {
        case TriggerKind::MouseSelection:
            on_mouse_selection(services, state, event.x, event.y);
            break;
        case TriggerKind::CtrlRightClick:
            on_ctrl_right_click(services, state, event.x, event.y);
            break;
        case TriggerKind::DoubleCopy:
            on_double_copy(services, state);
            break;
        case TriggerKind::Dismiss:
            state.set_last_selection(std::nullopt);
            hide_label(services.shell, kPillLabel);
            break;
    }
}

void run_event_dispatcher(const AppServices& services, AppState& state, TriggerReceiver receiver) {
    name_current_thread(kEventDispatcherThreadName);
    while (auto event = receiver.receive()) dispatch_trigger_event(services, state, *event);
}

void run_pill_auto_hide(const AppServices& services, AppState& state, std::uint64_t hide_after_ms,
                        std::uint64_t generation) {
    services.clock.sleep_for(std::chrono::milliseconds(hide_after_ms));
    if (state.selection_generation() == generation) hide_label(services.shell, kPillLabel);
}

void run_shortcut_capture(const AppServices& services, AppState& state) {
    const bool paragraph = paragraph_mode(state);
    const ScreenPoint cursor = get_cursor_position(services.windows);
    if (auto selection = capture(services, cursor.x, cursor.y, paragraph))
        show_popover_for_selection(services, state, std::move(*selection));
    else
        show_quick_search_popover(services, state);
}

}  // namespace vorlane
