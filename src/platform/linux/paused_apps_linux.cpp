// The default paused applications under their Linux executable names (as
// /proc/PID/exe names the process that owns the window). The Windows list's
// Premiere, Cubase and Nuendo have no Linux builds; Windows Terminal, the
// command prompt and PowerShell stand for the terminal emulators, which own
// the windows whatever shell runs in them.

#include <array>

#include "platform/paused_apps.h"

namespace vorlane {

namespace {

constexpr std::array<PausedAppName, 14> kLinuxPausedApps{{
    {"blender", "Blender"},
    {"gnome-terminal-server", "GNOME Terminal"},
    {"kgx", "GNOME Console"},
    {"konsole", "Konsole"},
    {"xfce4-terminal", "Xfce Terminal"},
    {"mate-terminal", "MATE Terminal"},
    {"lxterminal", "LXTerminal"},
    {"qterminal", "QTerminal"},
    {"tilix", "Tilix"},
    {"kitty", "kitty"},
    {"alacritty", "Alacritty"},
    {"wezterm-gui", "WezTerm"},
    {"xterm", "XTerm"},
    {"urxvt", "URxvt"},
}};

}  // namespace

std::span<const PausedAppName> platform_default_paused_apps() { return kLinuxPausedApps; }

}  // namespace vorlane
