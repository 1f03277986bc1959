#pragma once

// Which application owns the foreground window, what its image file is
// called, and where the cursor is.

#include <cstdint>
#include <string>

#include "platform/window_system.h"

namespace vorlane {

struct ForegroundApp {
    std::string process_name;  // image file name as reported; empty when unknown
    NativeWindow hwnd = 0;     // 0 when there is no foreground window
    bool is_own_process = false;
};

ForegroundApp get_foreground_app(WindowSystem& windows);

// The image file name of a process ("notepad.exe"); empty for pid 0 or a
// process that cannot be queried.
std::string get_process_name(WindowSystem& windows, std::uint32_t process_id);

// The last component of a path, either separator; empty when there is none.
std::string file_name_of(std::string_view path);

inline constexpr ScreenPoint kFallbackCursorPosition{400, 300};

// The cursor position, (400, 300) when it cannot be read.
ScreenPoint get_cursor_position(WindowSystem& windows);

}  // namespace vorlane
