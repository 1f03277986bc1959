#pragma once

// The system-wide shortcut that looks up the selection, or opens the quick
// look-up when nothing is selected.

#include <string_view>

#include "app/app_state.h"
#include "app/services.h"

namespace vorlane {

// Main thread. Replaces the program's shortcut; failures are printed.
void register_global_shortcut(const AppServices& services, AppState& state, std::string_view text);

void on_global_shortcut(const AppServices& services, AppState& state, ShortcutState event);

}  // namespace vorlane
