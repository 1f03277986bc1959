#include "app/tray.h"

#include <thread>

#include "app/events.h"
#include "app/presentation.h"

namespace vorlane {

Status build_tray(const AppServices& services, AppState& state, bool trigger_pill,
                  const std::string& icon_png) {
    Shell& shell = services.shell;
    const TrayItemSpec specs[] = {
        {"open_vault", "Open Vorlane Vault", TrayItemKind::Normal, false},
        {"quick_lookup", "Quick Lookup...", TrayItemKind::Normal, false},
        {"pause_hour", "Pause Vorlane for 1 Hour", TrayItemKind::Check, false},
        {"disable_pill", "Disable Floating Pill", TrayItemKind::Check, !trigger_pill},
        {"", "", TrayItemKind::Separator, false},
        {"quit", "Quit Vorlane", TrayItemKind::Normal, false},
    };
    std::vector<std::shared_ptr<TrayItem>> items;
    for (const auto& spec : specs) {
        items.push_back(VORLANE_TRY(shell.create_tray_item(spec)));
    }
    std::shared_ptr<TrayItem> pause_hour = items[2];
    std::shared_ptr<TrayItem> disable_pill = items[3];
    state.set_pill_menu_item(disable_pill);

    TrayIconSpec tray;
    tray.menu = std::move(items);
    tray.tooltip = kTrayTooltip;
    tray.icon_png = icon_png;
    tray.menu_on_left_click = false;
    tray.on_icon = [&services](const TrayIconEvent& event) { on_tray_icon_event(services, event); };
    tray.on_menu = [&services, &state, pause_hour, disable_pill](const std::string& id) {
        on_tray_menu_event(services, state, id, *pause_hour, *disable_pill);
    };
    return shell.create_tray(std::move(tray));
}

void on_tray_icon_event(const AppServices& services, const TrayIconEvent& event) {
    if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left && event.released)
        bring_dashboard_forward(services.shell);
}

void set_hour_pause(const AppServices& services, AppState& state, bool paused) {
    if (paused) {
        const auto length = services.pause_length;
        state.set_paused_until(services.clock.now() + length);
        state.triggers->paused.store(true);
        // The hooks send nothing while the flag is up, so nothing else would
        // notice the end of the hour: a timer runs the pause test at its end.
        Clock& clock = services.clock;
        (void)services.start_thread([&state, &clock, length] {
            std::this_thread::sleep_for(length);
            (void)state.is_capture_paused(clock.now());
        });
    } else {
        state.set_paused_until(std::nullopt);
        state.triggers->paused.store(false);
    }
}

void on_tray_menu_event(const AppServices& services, AppState& state, const std::string& id,
                        TrayItem& pause_hour, TrayItem& disable_pill) {
    Shell& shell = services.shell;
    if (id == "open_vault") {
        bring_dashboard_forward(shell);
    } else if (id == "quick_lookup") {
        show_quick_search_popover(services, state);
    } else if (id == "pause_hour") {
        set_hour_pause(services, state, pause_hour.is_checked().value_or(false));
    } else if (id == "disable_pill") {
        const bool pill_on = !disable_pill.is_checked().value_or(false);
        state.triggers->trigger_pill.store(pill_on);
        if (!pill_on)
            if (auto* pill = shell.window(kPillLabel)) hide_window(*pill);
        // The stored setting follows off the main loop, in order with the
        // page's own reads and writes of the settings.
        state.run_data_work([&services, &state, pill_on] {
            auto settings = load_settings(state.db_state->userdata_path);
            if (!settings) return;
            settings->trigger_pill = pill_on;
            (void)store_settings(state.db_state->userdata_path, *settings, services.protection);
            emit_settings_updated(services.shell, *settings);
        });
    } else if (id == "quit") {
        if (shell.window(kDashboardLabel)) {
            bring_dashboard_forward(shell);
            emit_confirm_exit(shell);
        } else {
            shell.request_exit(0);
        }
    }
}

}  // namespace vorlane
