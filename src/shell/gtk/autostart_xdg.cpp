// Start at login: an XDG autostart desktop entry that runs this executable.

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/format.h"
#include "shell/gtk/gtk_shell.h"

namespace vorlane::gtk {

namespace {

std::filesystem::path config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".config";
}

// One argument of an Exec line: always quoted, with the characters the
// desktop-entry format reserves inside quotes escaped, then escaped again as
// a string value (backslashes doubled), and "%" doubled as a field code.
std::string exec_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else if (c == '\n') {
            value += "\\n";
        } else {
            value += c;
        }
    }
    return value;
}

std::string one_line(const std::string& text) {
    std::string out;
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

}  // namespace

std::string autostart_entry_text(const std::string& name, const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           one_line(name) +
           "\n"
           "Exec=" +
           exec_argument(executable.string()) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void XdgAutostart::set_identity(std::string identifier, std::string name) {
    std::lock_guard lock(m_mutex);
    m_identifier = std::move(identifier);
    m_name = std::move(name);
}

std::filesystem::path XdgAutostart::entry_path() const {
    return config_home() / "autostart" / (m_identifier + ".desktop");
}

Status XdgAutostart::enable() {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return make_error("Couldn't find the program's own path: " + ec.message());
    const auto path = entry_path();
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return make_error(fill("Couldn't create {}: {}", path.parent_path().string(), ec.message()));
    // Written beside and renamed over, so a reader never sees half an entry.
    const auto temporary = path.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << autostart_entry_text(m_name, executable);
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return make_error("Couldn't write " + path.string());
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return make_error(fill("Couldn't write {}: {}", path.string(), ec.message()));
    }
    return {};
}

Status XdgAutostart::disable() {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    const auto path = entry_path();
    std::filesystem::remove(path, ec);
    if (ec) return make_error(fill("Couldn't remove {}: {}", path.string(), ec.message()));
    return {};
}

Result<bool> XdgAutostart::is_enabled() {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(entry_path(), ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return make_error(fill("Couldn't read {}: {}", entry_path().string(), ec.message()));
    return exists;
}

}  // namespace vorlane::gtk
