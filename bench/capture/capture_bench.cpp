// Capture and swap time against real clipboard owners offering 10, 1,000 and
// 10,000 targets, the time to hand saved content to the clipboard keeper (and
// to have it back released), and this process's memory while 40 requestors
// stall in an incremental transfer of a 20 MiB clipboard it owns. Needs an X
// display; without one it runs itself under xvfb-run.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/clipboard_capture.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/fake/fake_window_system.h"
#include "platform/linux/x11/x11_clipboard_keeper.h"
#include "swapper/swap.h"
// Xlib last: it defines Status as a macro.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

Window clipboard_owner(Display* d) { return XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)); }

// Waits until CLIPBOARD has another owner than `before` (the owner tool is up).
bool wait_new_owner(Display* d, Window before) {
    for (int i = 0; i < 500; ++i) {
        Window owner = clipboard_owner(d);
        if (owner != None && owner != before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string write_temp(const std::string& name, const std::string& bytes) {
    std::string path = "/tmp/vorlane-bench-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The foreground application: its copy takes the clipboard with the
// selection (a separate owner process), its paste fetches our text.
class Application final : public vorlane::KeySynthesizer {
public:
    explicit Application(std::string text_file) : m_text_file(std::move(text_file)) {}
    ~Application() override { end(m_copy); }
    void send(const std::vector<vorlane::KeyStroke>& strokes) override {
        if (strokes.size() < 2) return;
        if (strokes[1].key == vorlane::Key::C) {
            end(m_copy);
            m_copy = spawn({VORLANE_TEST_CLIP_OWNER, "UTF8_STRING=" + m_text_file});
        } else if (strokes[1].key == vorlane::Key::V) {
            std::thread([] {
                pid_t p = spawn({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
                if (p > 0) waitpid(p, nullptr, 0);
            }).detach();
        }
    }

private:
    std::string m_text_file;
    pid_t m_copy = -1;
};

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void capture_and_swap(Display* d) {
    auto clipboard = vorlane::make_system_clipboard();
    vorlane::FakeWindowSystem windows;
    const std::string user_text = write_temp("user", "the user's text");
    const std::string selection = write_temp("selection", "bravo");
    std::printf("%-10s %12s %12s %10s %12s\n", "targets", "capture ms", "result", "swap ms", "answer");
    for (int targets : {10, 1000, 10000}) {
        for (int round = 0; round < 3; ++round) {
            const Window before = clipboard_owner(d);
            pid_t owner = spawn(
                {VORLANE_TEST_CLIP_OWNER, "many", std::to_string(targets - 1), "UTF8_STRING=" + user_text});
            wait_new_owner(d, before);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Application app(selection);
            const auto t0 = Clock::now();
            auto text = vorlane::capture_with_clipboard({*clipboard, app, vorlane::steady_clock()}, false);
            const double capture_ms = ms_since(t0);

            // The swap saves what the capture put back (or the owner's, when
            // the capture left it alone) and pastes.
            const auto t1 = Clock::now();
            auto swapped =
                vorlane::swap_word({*clipboard, app, windows, vorlane::steady_clock()},
                                   vorlane::plan_swap(windows, 0x1234, true, false, false), "fast", "quick");
            const double swap_ms = ms_since(t1);
            std::printf("%-10d %12.1f %12s %10.1f %12s\n", targets, capture_ms,
                        text ? text->c_str() : "(none)", swap_ms,
                        swapped ? swapped->action.c_str() : swapped.error().c_str());
            end(owner);
        }
    }
    std::remove(user_text.c_str());
    std::remove(selection.c_str());
}

// What a capture adds to hand its saved content to the keeper and take it
// back: the first hand-over starts the keeper.
void keeper_hand_over() {
    std::printf("\nHanding saved content to the clipboard keeper (keep + release, ms)\n");
    std::printf("%-22s %10s %10s %10s\n", "content", "first", "median", "slowest");
    struct Content {
        const char* name;
        int targets;
        std::size_t bytes;
    };
    for (const Content& c :
         {Content{"10 targets of 64 B", 10, 64}, Content{"1,000 targets of 64 B", 1000, 64},
          Content{"1 target of 1 MiB", 1, 1u << 20}, Content{"1 target of 17 MiB", 1, 17u << 20}}) {
        std::vector<std::string> names, bytes;
        for (int i = 0; i < c.targets; ++i) {
            names.push_back("x-bench-" + std::to_string(i));
            bytes.emplace_back(c.bytes, static_cast<char>('a' + i % 26));
        }
        std::vector<vorlane::keeper::KeptFormatView> formats;
        for (int i = 0; i < c.targets; ++i) formats.push_back({names[i], names[i], 8, bytes[i]});
        vorlane::x11::KeeperLink link(VORLANE_CLIPBOARD_KEEPER);
        std::vector<double> times;
        for (int round = 0; round < 21; ++round) {
            const auto t0 = Clock::now();
            link.release(link.keep(formats));
            times.push_back(ms_since(t0));
        }
        const double first = times.front();
        times.erase(times.begin());
        std::sort(times.begin(), times.end());
        std::printf("%-22s %10.2f %10.2f %10.2f\n", c.name, first, times[times.size() / 2], times.back());
    }
}

// A requestor that asks for the clipboard, gets the incremental answer and
// then never takes a chunk.
void stalled_requestor(std::atomic<int>& started, int hold_ms) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(d, "BENCH_STALL", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False), property,
                      w, CurrentTime);
    XFlush(d);
    XEvent event;
    XIfEvent(
        d, &event, [](Display*, XEvent* e, XPointer) -> Bool { return e->type == SelectionNotify; }, nullptr);
    ++started;
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    XCloseDisplay(d);
}

void stalled_transfers() {
    auto clipboard = vorlane::make_system_clipboard();
    std::string big(20 * 1024 * 1024, 'x');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    const long before = rss_kib();
    if (!clipboard->write_text(big).ok()) {
        std::printf("could not own the clipboard\n");
        return;
    }
    big.clear();
    big.shrink_to_fit();
    const long owning = rss_kib();
    std::atomic<int> started{0};
    std::vector<std::thread> requestors;
    for (int i = 0; i < 40; ++i) requestors.emplace_back(stalled_requestor, std::ref(started), 3000);
    while (started < 40) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long stalled = rss_kib();
    for (auto& t : requestors) t.join();
    std::this_thread::sleep_for(std::chrono::seconds(7));  // past the stall limit
    const long after = rss_kib();
    std::printf("\n40 stalled requestors of a 20 MiB clipboard we own (RSS, MiB)\n");
    std::printf("before %.1f  owning %.1f  stalled %.1f  7 s after they left %.1f\n", before / 1024.0,
                owning / 1024.0, stalled / 1024.0, after / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), argv[0], nullptr};
        (void)argc;
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    // Requestors that went away leave errors behind; they are not ours to report.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    capture_and_swap(d);
    keeper_hand_over();
    stalled_transfers();
    XCloseDisplay(d);
    return 0;
}
