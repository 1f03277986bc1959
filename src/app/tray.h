#pragma once

// The tray icon and its six-entry menu.

#include "app/app_state.h"
#include "app/services.h"

namespace vorlane {

inline constexpr const char* kTrayTooltip = "Vorlane \u2014 Offline Dictionary & Synonym Swapper";

// Builds the items (storing the pill item in the state), then the icon.
// Either failure ends the set-up with its text.
Status build_tray(const AppServices& services, AppState& state, bool trigger_pill,
                  const std::string& icon_png);

void on_tray_icon_event(const AppServices& services, const TrayIconEvent& event);
void on_tray_menu_event(const AppServices& services, AppState& state, const std::string& id,
                        TrayItem& pause_hour, TrayItem& disable_pill);

// Starts (checked) or ends the hour-long pause.
void set_hour_pause(const AppServices& services, AppState& state, bool paused);

}  // namespace vorlane
