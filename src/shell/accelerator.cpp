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

// Key names, upper-cased, with their virtual-key codes.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 44> kNamedKeys{{
    {"SPACE", 0x20},     {"ENTER", 0x0D},        {"RETURN", 0x0D},    {"TAB", 0x09},
    {"ESCAPE", 0x1B},    {"ESC", 0x1B},          {"BACKSPACE", 0x08}, {"DELETE", 0x2E},
    {"DEL", 0x2E},       {"INSERT", 0x2D},       {"HOME", 0x24},      {"END", 0x23},
    {"PAGEUP", 0x21},    {"PAGEDOWN", 0x22},     {"UP", 0x26},        {"DOWN", 0x28},
    {"LEFT", 0x25},      {"RIGHT", 0x27},        {"ARROWUP", 0x26},   {"ARROWDOWN", 0x28},
    {"ARROWLEFT", 0x25}, {"ARROWRIGHT", 0x27},   {"PLUS", 0xBB},      {"EQUAL", 0xBB},
    {"=", 0xBB},         {"MINUS", 0xBD},        {"-", 0xBD},         {"COMMA", 0xBC},
    {",", 0xBC},         {"PERIOD", 0xBE},       {".", 0xBE},         {"SLASH", 0xBF},
    {"/", 0xBF},         {"SEMICOLON", 0xBA},    {";", 0xBA},         {"QUOTE", 0xDE},
    {"'", 0xDE},         {"BACKQUOTE", 0xC0},    {"`", 0xC0},         {"BRACKETLEFT", 0xDB},
    {"[", 0xDB},         {"BRACKETRIGHT", 0xDD}, {"]", 0xDD},         {"BACKSLASH", 0xDC},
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

std::optional<std::uint32_t> key_code(const std::string& name) {
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return static_cast<std::uint32_t>(name[0]);
    if (name.size() == 4 && name.starts_with("KEY") && name[3] >= 'A' && name[3] <= 'Z')
        return static_cast<std::uint32_t>(name[3]);
    if (name.size() == 6 && name.starts_with("DIGIT") && name[5] >= '0' && name[5] <= '9')
        return static_cast<std::uint32_t>(name[5]);
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            n = n * 10 + (name[i] - '0');
        }
        if (n >= 1 && n <= 24 && name[1] != '0') return static_cast<std::uint32_t>(0x70 + n - 1);
        return std::nullopt;
    }
    for (const auto& [key, code] : kNamedKeys)
        if (key == name) return code;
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
        } else if (auto code = key_code(part)) {
            accelerator.key = *code;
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
