#include "platform/window_system.h"

#include "platform/win32/win32_include.h"

#include <psapi.h>

#include <algorithm>

#include "core/unicode.h"

namespace vorlane {
namespace {

HWND to_hwnd(NativeWindow window) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window)); }
NativeWindow from_hwnd(HWND window) {
    return static_cast<NativeWindow>(reinterpret_cast<std::intptr_t>(window));
}

std::string to_text(const wchar_t* data, std::size_t length) {
    return unicode::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(data), length));
}

constexpr DWORD kProcessQueryAccess = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;  // 0x1010
constexpr DWORD kPathBufferUnits = 520;

class Win32WindowSystem final : public WindowSystem {
public:
    NativeWindow foreground_window() override { return from_hwnd(GetForegroundWindow()); }

    std::uint32_t window_process_id(NativeWindow window) override {
        DWORD pid = 0;
        if (window != 0) GetWindowThreadProcessId(to_hwnd(window), &pid);
        return pid;
    }

    std::uint32_t current_process_id() override { return GetCurrentProcessId(); }

    std::string process_image_path(std::uint32_t process_id) override {
        win32::Handle process(OpenProcess(kProcessQueryAccess, FALSE, process_id));
        if (!process) return {};
        wchar_t buffer[kPathBufferUnits];
        const DWORD length = GetModuleFileNameExW(process.get(), nullptr, buffer, kPathBufferUnits);
        return length == 0 ? std::string() : to_text(buffer, length);
    }

    std::vector<TopLevelWindow> top_level_windows() override {
        std::vector<TopLevelWindow> list;
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                auto& out = *reinterpret_cast<std::vector<TopLevelWindow>*>(context);
                TopLevelWindow entry;
                entry.handle = from_hwnd(window);
                entry.visible = IsWindowVisible(window) != 0;
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                entry.process_id = pid;
                // Titles are only wanted for windows the user can see.
                if (entry.visible) {
                    // Titles are shown, never parsed: a window titled with
                    // megabytes costs no more than the first 64 Ki units.
                    const int length = std::min(GetWindowTextLengthW(window), 64 * 1024);
                    if (length > 0) {
                        std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
                        const int copied = GetWindowTextW(window, title.data(), length + 1);
                        entry.title = to_text(title.data(), static_cast<std::size_t>(std::max(copied, 0)));
                    }
                }
                out.push_back(std::move(entry));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&list));
        return list;
    }

    std::optional<ScreenRect> work_area_near(ScreenPoint point) override {
        HMONITOR monitor = MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
        return ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    }

    std::optional<ScreenPoint> cursor_position() override {
        POINT point{};
        if (!GetCursorPos(&point)) return std::nullopt;
        return ScreenPoint{point.x, point.y};
    }

    void set_foreground_window(NativeWindow window) override { SetForegroundWindow(to_hwnd(window)); }
};

}  // namespace

std::unique_ptr<WindowSystem> make_system_window_system() { return std::make_unique<Win32WindowSystem>(); }

}  // namespace vorlane
