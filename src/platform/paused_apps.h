#pragma once

// The applications a new user database starts with as paused (the gestures
// stay silent in them), under the names this platform knows them by. Windows
// seeds its fixed list of image names; Linux names a process by its
// executable's base name, so its adapter lists the same applications
// (Blender, the terminals) under those names.

#include <span>
#include <string_view>

namespace vorlane {

struct PausedAppName {
    std::string_view process_name;
    std::string_view display_name;
};

// The platform's adapter (linux/ or win32/). Empty where the fixed list holds.
std::span<const PausedAppName> platform_default_paused_apps();

}  // namespace vorlane
