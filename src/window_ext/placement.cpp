#include "window_ext/placement.h"

#include <algorithm>

namespace vorlane {

namespace {
constexpr std::int32_t kMargin = 8;
}

ScreenPoint place_window_near(WindowSystem& windows, std::int32_t px, std::int32_t py, std::int32_t w,
                              std::int32_t h, std::int32_t dx, std::int32_t dy) {
    const ScreenRect area = windows.work_area_near({px, py}).value_or(kFallbackWorkArea);
    const std::int32_t left = area.left + kMargin;
    const std::int32_t top = area.top + kMargin;
    const std::int32_t right = area.right - kMargin;
    const std::int32_t bottom = area.bottom;  // the margin is applied in the tests below

    std::int32_t x = px + dx;
    if (x + w > right) x = std::max(left, px - w - dx);
    std::int32_t y = py + dy;
    if (y < top) y = std::min(bottom - h - kMargin, py + 18);
    if (y + h > bottom - kMargin) y = std::max(top, py - h - 14);
    x = std::max(x, left);
    return {x, y};
}

void hide_window(ShellWindow& window) { window.hide(); }

void show_window_at(ShellWindow& window, std::int32_t x, std::int32_t y) {
    window.move_to(x, y);
    window.show(true);
    window.set_focus();
}

}  // namespace vorlane
