#pragma once

// Reads the text the user has selected in the foreground application, whether
// it can be replaced in place, and where the accessibility interface offers
// it, the line around it. Browsers are read by a simulated copy first (their
// accessibility trees are slow and partial); everything else by the
// accessibility interface first, the copy being the fallback.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

#include "capture/clipboard_capture.h"
#include "platform/accessibility.h"
#include "platform/app_names.h"
#include "platform/window_system.h"

namespace vorlane {

struct CapturedSelection {
    std::string selected_text;
    std::optional<std::string> context_sentence;
    bool is_editable = false;
    std::string source_app;
    std::int64_t target_hwnd = 0;
    std::int32_t cursor_x = 0;
    std::int32_t cursor_y = 0;
    // Not sent to the page: what a swap puts back around the word.
    TextMargins margins;
    bool operator==(const CapturedSelection&) const = default;
};

struct UiaCapture {
    std::string selected_text;
    std::optional<std::string> context_sentence;
    bool is_editable = false;
    TextMargins margins;
    bool operator==(const UiaCapture&) const = default;
};

inline constexpr std::array<std::string_view, 9> kBrowserProcesses = {
    "chrome.exe", "msedge.exe",  "brave.exe",    "opera.exe", "vivaldi.exe",
    "arc.exe",    "firefox.exe", "waterfox.exe", "zen.exe",
};
inline constexpr std::array<std::string_view, 6> kEditableProcesses = {
    "code.exe", "cursor.exe", "notion.exe", "notepad.exe", "winword.exe", "obsidian.exe",
};

inline constexpr int kUiaSelectionLimitNormal = 220;
inline constexpr int kUiaSelectionLimitParagraph = 1600;
inline constexpr int kUiaLineLimit = 400;

struct CaptureDevices {
    WindowSystem& windows;
    Accessibility& accessibility;
    Clipboard& clipboard;
    KeySynthesizer& keys;
    Clock& clock;
    // The platform's names for the listed applications, besides the fixed
    // lists (platform_application_names() in the program; none in tests).
    const ApplicationNames* platform_names = nullptr;
    // Where the watch for a late copy runs (nullptr: before the answer).
    LateCopyWatcher* late_copies = nullptr;
    // The user's presses against our strokes, for that watch.
    const PressOrder* presses = nullptr;
};

// `fresh_selection`: a selection gesture has just ended, so the text is also
// highlighted where the platform keeps it (X: PRIMARY) and is read there
// instead of by a copy, leaving the user's clipboard and its owner alone.
std::optional<CapturedSelection> capture_selection(const CaptureDevices& devices, std::int32_t x,
                                                   std::int32_t y, bool paragraph,
                                                   bool fresh_selection = false);

std::optional<UiaCapture> capture_with_ui_automation(Accessibility& accessibility, bool paragraph);

// Compact JSON form, keys in declaration order, an absent context as null.
void serialize_captured_selection(const CapturedSelection& selection, PageJson& out);
PageJson captured_selection_json(const CapturedSelection& selection);

}  // namespace vorlane
