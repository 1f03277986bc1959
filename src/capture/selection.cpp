#include "capture/selection.h"

#include <algorithm>

#include "capture/filter.h"
#include "core/ascii.h"
#include "core/unicode.h"
#include "window_ext/foreground.h"

namespace vorlane {

namespace {

template <typename List>
bool is_listed(const List& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool is_browser(const CaptureDevices& devices, std::string_view name) {
    return is_listed(kBrowserProcesses, name) ||
           (devices.platform_names && is_listed(devices.platform_names->browsers, name));
}

bool is_editable_app(const CaptureDevices& devices, std::string_view name) {
    return is_listed(kEditableProcesses, name) ||
           (devices.platform_names && is_listed(devices.platform_names->editors, name));
}

bool is_editable_element(AccessibleElement& element) {
    const auto kind = element.kind();
    bool editable = kind && (*kind == ElementKind::TextField || *kind == ElementKind::Document);
    if (element.is_read_only().value_or(false)) editable = false;
    return editable;
}

std::optional<std::string> line_around(AccessibleTextRange& range, std::string_view kept) {
    auto line = range.line();
    if (!line) return std::nullopt;
    auto text = line->text(kUiaLineLimit);
    if (!text) return std::nullopt;
    std::string s(unicode::trim_white_space(*text));
    std::replace(s.begin(), s.end(), '\r', ' ');
    std::replace(s.begin(), s.end(), '\n', ' ');
    if (s.empty() || s.size() <= kept.size())
        return std::nullopt;  // a line that is just the selection adds nothing
    return s;
}

// The simulated copy, or for a selection that just ended, its highlighted
// text where the platform has it (no clipboard touched).
std::optional<std::string> copy_selection(const CaptureDevices& devices, const ClipboardDevices& clipboard,
                                          bool paragraph, bool fresh_selection, TextMargins& margins) {
    if (fresh_selection) {
        if (auto text = devices.clipboard.highlighted_text())
            return filter_selection_text(unicode::sanitize_utf8(*text), paragraph, &margins);
    }
    return capture_with_clipboard(clipboard, paragraph, &margins);
}

}  // namespace

std::optional<UiaCapture> capture_with_ui_automation(Accessibility& accessibility, bool paragraph) {
    auto session = accessibility.open_session();
    if (!session) return std::nullopt;
    auto element = session->focused_element();
    if (!element) return std::nullopt;
    const bool editable = is_editable_element(*element);
    auto range = element->selection();
    if (!range) return std::nullopt;
    auto raw = range->text(paragraph ? kUiaSelectionLimitParagraph : kUiaSelectionLimitNormal);
    if (!raw) return std::nullopt;
    TextMargins margins;
    auto kept = filter_selection_text(unicode::sanitize_utf8(*raw), paragraph, &margins);
    if (!kept) return std::nullopt;
    auto context = line_around(*range, *kept);
    return UiaCapture{std::move(*kept), std::move(context), editable, std::move(margins)};
}

std::optional<CapturedSelection> capture_selection(const CaptureDevices& devices, std::int32_t x,
                                                   std::int32_t y, bool paragraph, bool fresh_selection) {
    const ForegroundApp fg = get_foreground_app(devices.windows);
    if (fg.is_own_process) return std::nullopt;  // never capture inside our own windows
    const std::string name = unicode::to_lower(fg.process_name);
    const ClipboardDevices clipboard{devices.clipboard,   devices.keys,
                                     devices.clock,       copy_command_for(devices.platform_names, name),
                                     devices.late_copies, devices.presses};

    CapturedSelection selection;
    if (is_browser(devices, name)) {
        auto text = copy_selection(devices, clipboard, paragraph, fresh_selection, selection.margins);
        if (!text) return std::nullopt;
        if (auto uia = capture_with_ui_automation(devices.accessibility, paragraph)) {
            selection.is_editable = uia->is_editable;
            if (ascii::equal_ignoring_case(uia->selected_text, *text))
                selection.context_sentence = std::move(uia->context_sentence);
        }
        selection.selected_text = std::move(*text);  // the copy always wins
    } else if (auto uia = capture_with_ui_automation(devices.accessibility, paragraph)) {
        selection.selected_text = std::move(uia->selected_text);
        selection.context_sentence = std::move(uia->context_sentence);
        selection.is_editable = uia->is_editable;
        selection.margins = std::move(uia->margins);
    } else {
        auto text = copy_selection(devices, clipboard, paragraph, fresh_selection, selection.margins);
        if (!text) return std::nullopt;
        selection.selected_text = std::move(*text);
        selection.is_editable = is_editable_app(devices, name);
    }
    selection.source_app = fg.process_name;
    selection.target_hwnd = fg.hwnd;
    selection.cursor_x = x;
    selection.cursor_y = y;
    return selection;
}

void serialize_captured_selection(const CapturedSelection& selection, PageJson& out) {
    out = PageJson::object();
    out["selected_text"] = selection.selected_text;
    out["context_sentence"] = optional_value<PageJson>(selection.context_sentence);
    out["is_editable"] = selection.is_editable;
    out["source_app"] = selection.source_app;
    out["target_hwnd"] = selection.target_hwnd;
    out["cursor_x"] = selection.cursor_x;
    out["cursor_y"] = selection.cursor_y;
}

PageJson captured_selection_json(const CapturedSelection& selection) {
    PageJson out;
    serialize_captured_selection(selection, out);
    return out;
}

}  // namespace vorlane
