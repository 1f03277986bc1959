#pragma once

// Placing a small window next to a point without leaving the work area of
// the monitor the point is on, and showing or hiding the program's windows.

#include <cstdint>

#include "platform/window_system.h"
#include "shell/shell.h"

namespace vorlane {

// Used when the monitor information cannot be read.
inline constexpr ScreenRect kFallbackWorkArea{0, 0, 1920, 1040};

// Where a w x h window shown at offset (dx, dy) from (px, py) goes: flipped
// to the other side of the point when it would leave the work area.
ScreenPoint place_window_near(WindowSystem& windows, std::int32_t px, std::int32_t py, std::int32_t w,
                              std::int32_t h, std::int32_t dx, std::int32_t dy);

void hide_window(ShellWindow& window);

// Moved to (x, y), shown above other windows and focused.
void show_window_at(ShellWindow& window, std::int32_t x, std::int32_t y);

}  // namespace vorlane
