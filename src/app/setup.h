#pragma once

// The desktop program's set-up, run once when the shell's loop is ready, and
// its start and end.

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/services.h"

namespace vorlane {

inline constexpr const char* kReadyLine =
    "[Vorlane] Ready in System Tray (press Alt+D or highlight any word).";

// Opens the data, registers the browser host, creates the state, styles the
// windows, builds the tray, registers the shortcut and starts the hooks and
// the event dispatcher. `tray_icon_png` is the tray's image.
Result<std::shared_ptr<AppState>> setup_app(const AppServices& services, const std::string& tray_icon_png);

// The whole desktop program over the shell: single-instance guard, context,
// windows, set-up, main loop. Returns the exit status.
int run_app(const AppServices& services, const std::vector<std::string>& args,
            const ApplicationContext& context, const std::string& tray_icon_png);

// Lets the captures and swaps in flight finish (bounded) before the process
// ends, so none leaves the user's clipboard unrestored.
void finish_clipboard_work(const AppServices& services);

}  // namespace vorlane
