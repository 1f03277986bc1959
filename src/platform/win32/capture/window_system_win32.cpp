#include "platform/window_system.h"

#include "platform/win32/win32_include.h"

#include <algorithm>

#include "core/unicode.h"
#include "platform/win32/capture/window_system_win32.h"

namespace vorlane {
namespace {

HWND to_hwnd(NativeWindow window) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window)); }
NativeWindow from_hwnd(HWND window) {
    return static_cast<NativeWindow>(reinterpret_cast<std::intptr_t>(window));
}

std::string to_text(const wchar_t* data, std::size_t length) {
    return unicode::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(data), length));
}

// The image name needs no more: asking for PROCESS_VM_READ as well (0x1010)
// is refused for an elevated process, whose name then came out empty.
constexpr DWORD kProcessQueryAccess = PROCESS_QUERY_LIMITED_INFORMATION;
constexpr DWORD kPathBufferUnits = 520;
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

// GetDpiForMonitor (shcore, Windows 8.1 and later); 0 where it is missing or fails.
UINT monitor_dpi(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto get = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0;
    UINT y = 0;
    if (!monitor || !get || FAILED(get(monitor, kEffectiveDpi, &x, &y))) return 0;
    return x;
}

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
        DWORD length = kPathBufferUnits;
        if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &length)) return {};
        return to_text(buffer, length);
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

    double scale_near(ScreenPoint point) override {
        return win32::scale_for_dpi(
            monitor_dpi(MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST)));
    }

    std::optional<ScreenPoint> cursor_position() override {
        POINT point{};
        if (!GetCursorPos(&point)) return std::nullopt;
        return ScreenPoint{point.x, point.y};
    }

    bool window_exists(NativeWindow window) override { return window != 0 && IsWindow(to_hwnd(window)) != 0; }
    void set_foreground_window(NativeWindow window) override { SetForegroundWindow(to_hwnd(window)); }
};

}  // namespace

namespace win32 {
double scale_for_dpi(unsigned dpi) { return dpi == 0 ? 1.0 : dpi / 96.0; }
}  // namespace win32

std::unique_ptr<WindowSystem> make_system_window_system() { return std::make_unique<Win32WindowSystem>(); }

}  // namespace vorlane
