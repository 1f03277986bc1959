#pragma once

// A private X display for one test: Xvfb on a free display number, openbox
// as the window manager and, when asked, a session bus for AT-SPI. DISPLAY,
// HOME, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS of this process point at
// it. Every child started here is ended (by its pid) when the session ends.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::testing {

struct CommandOutput {
    int exit_code = -1;
    std::string out;
};

class XSession {
public:
    struct Options {
        bool window_manager = true;
        bool session_bus = false;
    };
    // Nullptr (with the reason in `why`) when Xvfb cannot be started.
    static std::unique_ptr<XSession> start(Options options, std::string& why);
    ~XSession();

    // Starts a child; its standard output is kept readable through read_output.
    pid_t spawn(const std::vector<std::string>& argv, bool capture_output = false);
    // Whatever the child wrote so far (only with capture_output).
    std::string read_output(pid_t pid);
    // Waits until the child's output contains `needle`.
    bool wait_output(pid_t pid, const std::string& needle, std::chrono::milliseconds timeout);
    void end(pid_t pid);

    // Runs a command to completion (killed after `timeout`).
    CommandOutput run(const std::vector<std::string>& argv,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The managed top-level window of process `pid`; 0 on time-out.
    unsigned long wait_for_window(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until `window` is the active window.
    bool wait_active(unsigned long window, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    const std::filesystem::path& dir() const { return m_dir; }
    const std::string& display() const { return m_display; }

private:
    XSession() = default;
    struct Child {
        pid_t pid;
        int out_fd;
        std::string output;
    };
    Child* child(pid_t pid);
    std::filesystem::path m_dir;
    std::string m_display;
    std::vector<Child> m_children;
};

// The GTK helper's entry window with TEXT, characters start..end selected
// once it has the focus; waits until it is active and the selection is made.
struct GtkEntryApp {
    pid_t pid = -1;
    unsigned long window = 0;
};
// A paste delay makes the entry fetch the clipboard that long after Ctrl+V.
GtkEntryApp start_gtk_entry(XSession& session, const std::string& text, int start, int end,
                            int paste_delay_ms = 0);
// The entry's last reported "STATE <start> <end> <text>" line.
std::string gtk_entry_state(XSession& session, const GtkEntryApp& app);

// Another process owning CLIPBOARD with these (target, bytes) pairs; -1 on failure.
pid_t start_clipboard_owner(XSession& session, const std::vector<std::pair<std::string, std::string>>& items);
// What `xclip -o -selection clipboard -t <target>` prints from another process.
std::string xclip_out(XSession& session, const std::string& target);
// The clipboard's targets as another process sees them, meta targets left out.
std::vector<std::string> xclip_data_targets(XSession& session);

// Sleeps in small steps until `condition` holds; false on time-out.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vorlane::testing
