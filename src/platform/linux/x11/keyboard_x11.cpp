// Key synthesis port over XTest; the strokes go through the key ledger so the
// input hooks report them as injected.
//
// Terminals read Ctrl+C as an interrupt, so the copy chord never reaches
// one: terminals whose copy key is Ctrl+Shift+C get that instead, and those
// without a copy key (xterm and its kin, which put the highlighted text into
// PRIMARY) get their copy done for them: PRIMARY's text goes to CLIPBOARD.

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/linux/x11/x11_desktop.h"
#include "platform/linux/x11/x11_keys.h"
#include "platform/linux/x11/x11_selection.h"

namespace vorlane {

namespace {

constexpr std::array<std::string_view, 8> kPrimaryOnlyTerminals = {
    "xterm", "uxterm", "urxvt", "rxvt", "rxvt-unicode", "st", "aterm", "eterm",
};
constexpr std::array<std::string_view, 15> kCtrlShiftTerminals = {
    "gnome-terminal-server", "konsole",      "xfce4-terminal", "tilix",      "kitty",
    "alacritty",             "wezterm-gui",  "lxterminal",     "mate-terminal", "qterminal",
    "terminology",           "sakura",       "tilda",          "deepin-terminal", "kgx",
};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_copy_chord(const std::vector<KeyStroke>& s) {
    auto ctrl = [](std::uint16_t vk) { return vk == vk::kControl || vk == vk::kLControl || vk == vk::kRControl; };
    return s.size() == 4 && ctrl(s[0].vk) && !s[0].up && s[1].vk == vk::kC && !s[1].up && s[2].vk == vk::kC &&
           s[2].up && ctrl(s[3].vk) && s[3].up;
}

// What a terminal without a copy key would have copied: the highlighted text.
void copy_primary_to_clipboard() {
    auto reader = x11::SelectionReader::open(std::chrono::milliseconds(150), "PRIMARY",
                                             std::chrono::milliseconds(300));
    auto* owner = x11::SelectionOwner::instance();
    if (!reader || !owner)
        return;
    auto text = reader->read_text();
    if (!text || text->empty())
        return;
    std::vector<x11::SelectionItem> items;
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"})
        items.push_back({target, {"UTF8_STRING", 8, *text}});
    owner->publish(std::move(items));
}

class X11KeySynthesizer final : public KeySynthesizer {
public:
    void send(const std::vector<KeyStroke>& strokes) override {
        if (is_copy_chord(strokes)) {
            const std::string app = lower(x11::active_window().process_name);
            if (listed(kPrimaryOnlyTerminals, app)) {
                copy_primary_to_clipboard();
                return;
            }
            if (listed(kCtrlShiftTerminals, app)) {
                x11::send_vk_strokes({{vk::kControl, true}, {vk::kShift, true}, {vk::kC, true}, {vk::kC, false},
                                      {vk::kShift, false}, {vk::kControl, false}});
                return;
            }
        }
        std::vector<std::pair<unsigned, bool>> events;
        events.reserve(strokes.size());
        for (const KeyStroke& stroke : strokes)
            events.emplace_back(stroke.vk, !stroke.up);
        x11::send_vk_strokes(events);
    }
};

}  // namespace

std::unique_ptr<KeySynthesizer> make_system_key_synthesizer() { return std::make_unique<X11KeySynthesizer>(); }

}  // namespace vorlane
