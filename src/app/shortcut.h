#pragma once

// The system-wide shortcut that looks up the selection, or opens the quick
// look-up when nothing is selected.

#include <string_view>

#include "app/app_state.h"
#include "app/services.h"

namespace vorlane {

// Replaces the program's shortcut; failures are printed. Any thread: the
// service may wait on the window system, so a running program calls it off
// the main loop.
void register_global_shortcut(const AppServices& services, AppState& state, std::string_view text);

void on_global_shortcut(const AppServices& services, AppState& state, ShortcutState event);

}  // namespace vorlane
