#include "x11/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_desktop.h"

extern char** environ;

// Libraries that keep process-lifetime allocations (type systems, D-Bus
// connections, Xlib's tables) are not ours to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libdbus-1.so\n"
           "leak:libatspi.so\nleak:libX11.so\nleak:libXi.so\n";
}

namespace vorlane::testing {

namespace {

pid_t spawn_with_fd(const std::vector<std::string>& argv, int out_fd, int keep_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (keep_fd >= 0 && keep_fd != 3) posix_spawn_file_actions_adddup2(&actions, keep_fd, 3);
    if (!std::getenv("VORLANE_X11_TEST_VERBOSE"))
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads from `fd` until a line ends or the time runs out.
std::string read_line(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

void stop_process(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

std::unique_ptr<XSession> XSession::start(Options options, std::string& why) {
    std::unique_ptr<XSession> session(new XSession());
    char pattern[] = "/tmp/vorlane-x11-XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "no temporary folder";
        return nullptr;
    }
    session->m_dir = pattern;
    setenv("HOME", pattern, 1);
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    setenv("XDG_CONFIG_HOME", (std::string(pattern) + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (std::string(pattern) + "/cache").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return nullptr;
    }
    pid_t xvfb = spawn_with_fd(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"}, -1,
        fds[1]);
    close(fds[1]);
    if (xvfb < 0) {
        close(fds[0]);
        why = "Xvfb cannot be started";
        return nullptr;
    }
    session->m_children.push_back({xvfb, -1, {}});
    std::string number = read_line(fds[0], std::chrono::seconds(10));
    close(fds[0]);
    if (number.empty()) {
        why = "Xvfb gave no display number";
        return nullptr;
    }
    session->m_display = ":" + number;
    setenv("DISPLAY", session->m_display.c_str(), 1);

    if (options.session_bus) {
        int bus[2];
        if (pipe(bus) != 0) {
            why = "no pipe";
            return nullptr;
        }
        pid_t daemon =
            spawn_with_fd({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, -1, bus[1]);
        close(bus[1]);
        std::string address = daemon > 0 ? read_line(bus[0], std::chrono::seconds(10)) : "";
        close(bus[0]);
        if (daemon > 0) session->m_children.push_back({daemon, -1, {}});
        if (address.empty()) {
            why = "no session bus";
            return nullptr;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        unsetenv("NO_AT_BRIDGE");
        setenv("GTK_A11Y", "atspi", 1);
        session->spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
        // Accessibility switched on, as a screen reader would: Chromium and Qt join only then.
        eventually(
            [&] {
                return session
                           ->run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                                  "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"},
                                 std::chrono::seconds(2))
                           .exit_code == 0;
            },
            std::chrono::seconds(5));
    }

    if (options.window_manager) {
        session->spawn({"openbox", "--sm-disable"});
        // Ready once it manages a window: a probe window shows up in its client list.
        auto display = x11::open_display();
        bool managed = false;
        if (display) {
            Display* d = display.get();
            Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
            auto listed = [&] {
                auto list = x11::get_cardinals(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
                return std::find(list.begin(), list.end(), probe) != list.end();
            };
            managed = eventually(
                [&] {
                    // Mapped again until the window manager takes it: a map made
                    // while it was still starting goes unnoticed.
                    if (!listed()) {
                        XUnmapWindow(d, probe);
                        XMapWindow(d, probe);
                        XSync(d, False);
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    return listed();
                },
                std::chrono::seconds(10));
            XDestroyWindow(d, probe);
            XSync(d, False);
        }
        if (!managed) {
            why = "openbox did not start";
            return nullptr;
        }
    }
    return session;
}

XSession::~XSession() {
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        stop_process(it->pid);
        if (it->out_fd >= 0) close(it->out_fd);
    }
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

pid_t XSession::spawn(const std::vector<std::string>& argv, bool capture_output) {
    int fds[2] = {-1, -1};
    if (capture_output && pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = spawn_with_fd(argv, capture_output ? fds[1] : -1);
    if (capture_output) close(fds[1]);
    if (pid > 0) {
        if (capture_output) fcntl(fds[0], F_SETFL, O_NONBLOCK);
        m_children.push_back({pid, capture_output ? fds[0] : -1, {}});
    } else if (capture_output) {
        close(fds[0]);
    }
    return pid;
}

XSession::Child* XSession::child(pid_t pid) {
    for (auto& c : m_children)
        if (c.pid == pid) return &c;
    return nullptr;
}

std::string XSession::read_output(pid_t pid) {
    Child* c = child(pid);
    if (!c || c->out_fd < 0) return {};
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(c->out_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        c->output.append(buffer, static_cast<size_t>(n));
    }
    return c->output;
}

bool XSession::wait_output(pid_t pid, const std::string& needle, std::chrono::milliseconds timeout) {
    return eventually([&] { return read_output(pid).find(needle) != std::string::npos; }, timeout);
}

void XSession::end(pid_t pid) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->pid == pid) {
            stop_process(pid);
            if (it->out_fd >= 0) close(it->out_fd);
            m_children.erase(it);
            return;
        }
    }
}

CommandOutput XSession::run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    CommandOutput result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    pid_t pid = spawn_with_fd(argv, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.out.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

unsigned long XSession::wait_for_window(pid_t pid, std::chrono::milliseconds timeout) {
    unsigned long found = 0;
    eventually(
        [&] {
            for (const auto& client : x11::client_windows()) {
                if (client.pid == pid) {
                    found = client.window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

bool XSession::wait_active(unsigned long window, std::chrono::milliseconds timeout) {
    return eventually([&] { return x11::active_window().window == window; }, timeout);
}

GtkEntryApp start_gtk_entry(XSession& session, const std::string& text, int start, int end,
                            int paste_delay_ms) {
    GtkEntryApp app;
    const char* program = VORLANE_GTK_TEST_APP;
    std::vector<std::string> argv{program, "entry", text, std::to_string(start), std::to_string(end)};
    if (paste_delay_ms > 0)
        argv.insert(argv.begin(), {"env", "VORLANE_PASTE_DELAY_MS=" + std::to_string(paste_delay_ms)});
    app.pid = session.spawn(argv, true);
    app.window = session.wait_for_window(app.pid);
    if (app.window == 0) return app;
    session.run({"xdotool", "windowactivate", "--sync", std::to_string(app.window)});
    session.wait_active(app.window);
    std::string want = "STATE " + std::to_string(start) + " " + std::to_string(end) + " " + text;
    session.wait_output(app.pid, want, std::chrono::seconds(5));
    return app;
}

std::string gtk_entry_state(XSession& session, const GtkEntryApp& app) {
    std::string out = session.read_output(app.pid);
    auto end = out.rfind('\n');
    if (end == std::string::npos) return {};
    auto begin = out.rfind("STATE ", end);
    return begin == std::string::npos ? std::string() : out.substr(begin, end - begin);
}

pid_t start_clipboard_owner(XSession& session,
                            const std::vector<std::pair<std::string, std::string>>& items) {
    const char* program = VORLANE_GTK_TEST_APP;
    std::vector<std::string> argv{program, "clipboard"};
    int n = 0;
    for (const auto& [target, bytes] : items) {
        auto path = session.dir() / ("item" + std::to_string(n++));
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        argv.push_back(target + "=" + path.string());
    }
    pid_t pid = session.spawn(argv, true);
    if (!session.wait_output(pid, "READY", std::chrono::seconds(10))) return -1;
    return pid;
}

std::string xclip_out(XSession& session, const std::string& target) {
    return session.run({"xclip", "-o", "-selection", "clipboard", "-t", target}).out;
}

std::vector<std::string> xclip_data_targets(XSession& session) {
    std::vector<std::string> out;
    std::string text = xclip_out(session, "TARGETS");
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" ||
            name == "SAVE_TARGETS")
            continue;
        out.push_back(name);
    }
    return out;
}

}  // namespace vorlane::testing
