#include "shell/accelerator.h"

#include <array>
#include <utility>

#include "core/format.h"

namespace vorlane {

namespace {

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Key names, upper-cased.
constexpr std::array<std::pair<std::string_view, Key>, 44> kNamedKeys{{
    {"SPACE", Key::Space},
    {"ENTER", Key::Enter},
    {"RETURN", Key::Enter},
    {"TAB", Key::Tab},
    {"ESCAPE", Key::Escape},
    {"ESC", Key::Escape},
    {"BACKSPACE", Key::Backspace},
    {"DELETE", Key::Delete},
    {"DEL", Key::Delete},
    {"INSERT", Key::Insert},
    {"HOME", Key::Home},
    {"END", Key::End},
    {"PAGEUP", Key::PageUp},
    {"PAGEDOWN", Key::PageDown},
    {"UP", Key::Up},
    {"DOWN", Key::Down},
    {"LEFT", Key::Left},
    {"RIGHT", Key::Right},
    {"ARROWUP", Key::Up},
    {"ARROWDOWN", Key::Down},
    {"ARROWLEFT", Key::Left},
    {"ARROWRIGHT", Key::Right},
    {"PLUS", Key::Equal},
    {"EQUAL", Key::Equal},
    {"=", Key::Equal},
    {"MINUS", Key::Minus},
    {"-", Key::Minus},
    {"COMMA", Key::Comma},
    {",", Key::Comma},
    {"PERIOD", Key::Period},
    {".", Key::Period},
    {"SLASH", Key::Slash},
    {"/", Key::Slash},
    {"SEMICOLON", Key::Semicolon},
    {";", Key::Semicolon},
    {"QUOTE", Key::Quote},
    {"'", Key::Quote},
    {"BACKQUOTE", Key::Backquote},
    {"`", Key::Backquote},
    {"BRACKETLEFT", Key::BracketLeft},
    {"[", Key::BracketLeft},
    {"BRACKETRIGHT", Key::BracketRight},
    {"]", Key::BracketRight},
    {"BACKSLASH", Key::Backslash},
}};

std::optional<std::uint32_t> modifier_bit(const std::string& name) {
    if (name == "ALT" || name == "OPTION") return modifier::kAlt;
    if (name == "CTRL" || name == "CONTROL" || name == "CMDORCTRL" || name == "COMMANDORCONTROL" ||
        name == "CMDORCONTROL" || name == "COMMANDORCTRL")
        return modifier::kControl;
    if (name == "SHIFT") return modifier::kShift;
    if (name == "SUPER" || name == "META" || name == "CMD" || name == "COMMAND") return modifier::kSuper;
    return std::nullopt;
}

std::optional<Key> key_named(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return letter_key(name[0]);
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return digit_key(name[0] - '0');
    if (name.size() == 4 && name.starts_with("KEY") && name[3] >= 'A' && name[3] <= 'Z')
        return letter_key(name[3]);
    if (name.size() == 6 && name.starts_with("DIGIT") && name[5] >= '0' && name[5] <= '9')
        return digit_key(name[5] - '0');
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            n = n * 10 + (name[i] - '0');
        }
        if (n >= 1 && n <= 24 && name[1] != '0') return function_key(n);
        return std::nullopt;
    }
    for (const auto& [key_name, key] : kNamedKeys)
        if (key_name == name) return key;
    return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
    Accelerator accelerator;
    bool have_key = false;
    std::string_view rest = text;
    for (;;) {
        const auto plus = rest.find('+');
        const std::string part = ascii_upper(trim_blanks(rest.substr(0, plus)));
        if (part.empty()) return make_error(fill("Couldn't parse shortcut \"{}\": a key is missing", text));
        if (have_key)
            return make_error(fill("Couldn't parse shortcut \"{}\": only the last part may be a key", text));
        if (auto bit = modifier_bit(part)) {
            accelerator.modifiers |= *bit;
        } else if (auto key = key_named(part)) {
            accelerator.key = *key;
            have_key = true;
        } else {
            return make_error(fill("Couldn't parse shortcut \"{}\": unknown key {}", text, part));
        }
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    if (!have_key) return make_error(fill("Couldn't parse shortcut \"{}\": a key is missing", text));
    return accelerator;
}

}  // namespace vorlane
