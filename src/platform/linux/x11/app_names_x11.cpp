// Linux executable base names of the browsers and editors in the capture's
// lists (as /proc/PID/exe names them; Debian's and the vendors' packages).

#include "platform/app_names.h"

namespace vorlane {

const ApplicationNames& platform_application_names() {
    static const ApplicationNames names{
        // Browsers: Chromium and Chrome, Edge, Brave, Opera, Vivaldi, Firefox
        // (and its ESR and binary builds), Waterfox, Zen, LibreWolf.
        {"chromium", "chrome", "google-chrome", "msedge", "brave", "opera", "vivaldi-bin", "firefox",
         "firefox-esr", "firefox-bin", "waterfox", "zen", "zen-bin", "librewolf"},
        // Editors that take a paste: VS Code, Cursor, Notion, the desktop text
        // editors standing in for Notepad, LibreOffice standing in for Word, Obsidian.
        {"code", "cursor", "notion-app", "gedit", "gnome-text-editor", "kate", "kwrite", "mousepad", "pluma",
         "xed", "soffice.bin", "abiword", "obsidian"},
        {"gnome-terminal-server", "konsole", "xfce4-terminal", "tilix", "kitty", "alacritty", "wezterm-gui",
         "lxterminal", "mate-terminal", "qterminal", "terminology", "sakura", "tilda", "deepin-terminal",
         "kgx"},
        // xterm and its kin put the highlighted text into PRIMARY only.
        {"xterm", "uxterm", "urxvt", "rxvt", "rxvt-unicode", "st", "aterm", "eterm"},
    };
    return names;
}

}  // namespace vorlane
