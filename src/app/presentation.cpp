#include "app/presentation.h"

#include "app/events.h"
#include "db/lookup.h"
#include "db/pending_history.h"
#include "window_ext/foreground.h"
#include "window_ext/placement.h"

namespace vorlane {

namespace {

void hide_pill(Shell& shell) {
    if (auto* pill = shell.window(kPillLabel)) hide_window(*pill);
}

}  // namespace

void hide_window(ShellWindow& window) { window.hide(); }

void show_window_at(ShellWindow& window, std::int32_t x, std::int32_t y) {
    window.move_to(x, y);
    window.show(true);
    window.set_focus();
}

void show_popover_for_selection(const AppServices& services, AppState& state, CapturedSelection selection) {
    // The look-up's history is written once the card is on its way: a
    // commit that folds the log into the file syncs it, and the card would
    // wait for that.
    PendingHistory history(state.db_state->userdata_path);
    PopoverData data;
    std::optional<std::string_view> context;
    if (selection.context_sentence) context = *selection.context_sentence;
    if (auto found = lookup_text(*state.db_state, selection.selected_text, context, &history))
        data.lookup = std::move(found).value();
    hide_pill(services.shell);
    auto* popover = services.shell.window(kPopoverLabel);
    if (!popover) return;
    const ScreenPoint corner =
        place_window_near(services.windows, selection.cursor_x, selection.cursor_y, kPopoverWidth,
                          kPopoverMaxHeight, kPopoverOffsetX, kPopoverOffsetY);
    state.set_card_margins(selection.target_hwnd, selection.selected_text, selection.margins);
    data.selection = std::move(selection);
    state.set_popover_shown_at(services.clock.now());
    emit_popover_data(services.shell, data);
    show_window_at(*popover, corner.x, corner.y);
}

void show_quick_search_popover(const AppServices& services, AppState& state) {
    hide_pill(services.shell);
    auto* popover = services.shell.window(kPopoverLabel);
    if (!popover) return;
    const ScreenPoint cursor = get_cursor_position(services.windows);
    ScreenPoint at = kQuickLookupFallback;
    if (auto area = services.windows.work_area_near(cursor)) {
        // The work area is in screen pixels; the card is as large as the
        // shell makes it on that monitor.
        const double scale = services.windows.scale_near(cursor);
        at.x = area->left + (area->right - area->left - to_screen_pixels(kPopoverWidth, scale)) / 2;
        at.y = area->top + (area->bottom - area->top - to_screen_pixels(kPopoverHeight, scale)) / 3;
    }
    state.set_popover_shown_at(services.clock.now());
    emit_popover_data(services.shell, PopoverData{true, std::nullopt, std::nullopt});
    show_window_at(*popover, at.x, at.y);
}

void warm_up_card_with_a_sample(Shell& shell, std::shared_ptr<const DbState> db) {
    auto* popover = shell.window(kPopoverLabel);
    if (!popover) return;
    popover->set_warm_up_event(kPopoverWarmUpEvent, [db = std::move(db)] {
        // An editable selection: the card draws its swap controls too.
        PopoverData data;
        CapturedSelection selection;
        selection.selected_text = "quick";
        selection.is_editable = true;
        data.selection = std::move(selection);
        PendingHistory history(db->userdata_path);
        if (auto found = lookup_text(*db, data.selection->selected_text, std::nullopt, &history))
            data.lookup = std::move(found).value();
        history.drop();
        return serialize_popover_data(data);
    });
}

void bring_dashboard_forward(Shell& shell) {
    if (auto* dashboard = shell.window(kDashboardLabel)) {
        dashboard->show(true);
        dashboard->unminimize();
        dashboard->set_focus();
    }
}

bool on_popover_window_event(const AppServices& services, AppState& state, const WindowEvent& event) {
    if (event.kind != WindowEventKind::FocusLost) return false;
    if (state.popover_pinned.load()) return false;
    if (services.clock.now() - state.popover_shown_at() > kFocusLossGrace)
        if (auto* popover = services.shell.window(kPopoverLabel)) hide_window(*popover);
    return false;
}

bool on_dashboard_window_event(Shell& shell, const WindowEvent& event) {
    if (event.kind != WindowEventKind::CloseRequested) return false;
    bring_dashboard_forward(shell);
    emit_confirm_exit(shell);
    return true;
}

}  // namespace vorlane
