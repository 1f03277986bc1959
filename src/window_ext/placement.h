#pragma once

// Placing a small window next to a point without leaving the work area of
// the monitor the point is on.

#include <cstdint>
#include <optional>

#include "platform/window_system.h"

namespace vorlane {

// Used when the monitor information cannot be read.
inline constexpr ScreenRect kFallbackWorkArea{0, 0, 1920, 1040};

// A length of the program's windows (logical pixels) in screen pixels on a
// monitor of `scale`, rounded to the nearest pixel as the shell sizes them.
std::int32_t to_screen_pixels(std::int32_t logical, double scale);

// Where a w x h window shown at offset (dx, dy) from (px, py) goes, in screen
// pixels: flipped to the other side of the point when it would leave the
// work area. Sizes, offsets and margins are logical pixels and are scaled by
// the monitor's `scale`, since the shell gives the real window that size;
// `area` is the work area the system reported (nullopt: the fallback).
ScreenPoint place_near(std::optional<ScreenRect> area, double scale, std::int32_t px, std::int32_t py,
                       std::int32_t w, std::int32_t h, std::int32_t dx, std::int32_t dy);

// place_near with the work area and scale of the monitor nearest to the point.
ScreenPoint place_window_near(WindowSystem& windows, std::int32_t px, std::int32_t py, std::int32_t w,
                              std::int32_t h, std::int32_t dx, std::int32_t dy);

}  // namespace vorlane
