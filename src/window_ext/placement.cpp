#include "window_ext/placement.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {
constexpr std::int32_t kMargin = 8;
constexpr std::int32_t kBelowPoint = 18;
constexpr std::int32_t kAbovePoint = 14;

// A system that reports nonsense gets the windows at their logical size.
double usable_scale(double scale) {
    return std::isfinite(scale) && scale >= 0.5 && scale <= 8.0 ? scale : 1.0;
}
}  // namespace

std::int32_t to_screen_pixels(std::int32_t logical, double scale) {
    return static_cast<std::int32_t>(std::lround(static_cast<double>(logical) * usable_scale(scale)));
}

ScreenPoint place_near(std::optional<ScreenRect> area_read, double scale, std::int32_t px, std::int32_t py,
                       std::int32_t w, std::int32_t h, std::int32_t dx, std::int32_t dy) {
    const ScreenRect area = area_read.value_or(kFallbackWorkArea);
    const auto s = [scale](std::int32_t logical) { return to_screen_pixels(logical, scale); };
    w = s(w);
    h = s(h);
    dx = s(dx);
    dy = s(dy);
    const std::int32_t margin = s(kMargin);
    const std::int32_t left = area.left + margin;
    const std::int32_t top = area.top + margin;
    const std::int32_t right = area.right - margin;
    const std::int32_t bottom = area.bottom;  // the margin is applied in the tests below

    std::int32_t x = px + dx;
    if (x + w > right) x = std::max(left, px - w - dx);
    std::int32_t y = py + dy;
    if (y < top) y = std::min(bottom - h - margin, py + s(kBelowPoint));
    if (y + h > bottom - margin) y = std::max(top, py - h - s(kAbovePoint));
    x = std::max(x, left);
    return {x, y};
}

ScreenPoint place_window_near(WindowSystem& windows, std::int32_t px, std::int32_t py, std::int32_t w,
                              std::int32_t h, std::int32_t dx, std::int32_t dy) {
    const ScreenPoint point{px, py};
    return place_near(windows.work_area_near(point), windows.scale_near(point), px, py, w, h, dx, dy);
}

}  // namespace vorlane
