#include "window_ext/foreground.h"

#include "core/unicode.h"

namespace vorlane {

ForegroundApp get_foreground_app(WindowSystem& windows) {
    ForegroundApp app;
    app.hwnd = windows.foreground_window();
    const std::uint32_t pid = app.hwnd != 0 ? windows.window_process_id(app.hwnd) : 0;
    app.is_own_process = pid != 0 && pid == windows.current_process_id();
    app.process_name = get_process_name(windows, pid);
    return app;
}

std::string file_name_of(std::string_view path) {
    const auto at = path.find_last_of("\\/");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string get_process_name(WindowSystem& windows, std::uint32_t process_id) {
    if (process_id == 0) return {};
    return unicode::sanitize_utf8(file_name_of(windows.process_image_path(process_id)));
}

ScreenPoint get_cursor_position(WindowSystem& windows) {
    return windows.cursor_position().value_or(kFallbackCursorPosition);
}

}  // namespace vorlane
