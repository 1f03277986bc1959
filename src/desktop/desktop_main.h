#pragma once

// The desktop program with the platform's real adapters.

#include <chrono>
#include <string>
#include <vector>

#include "shell/assets.h"

namespace vorlane {

struct DesktopOptions {
    const AssetTable* page = nullptr;
    std::string tray_icon_png;
    std::chrono::milliseconds pause_length{std::chrono::hours(1)};
};

// Runs the program and ends the process with its exit status: once the
// captures and swaps in flight have finished (bounded), without running
// static destructors under the program's still-running threads.
[[noreturn]] void run_desktop(const std::vector<std::string>& args, const DesktopOptions& options);

}  // namespace vorlane
