// The desktop program with the stall benchmark's page, and a heartbeat on its
// main loop: every 2 ms a timer notes how long it was kept waiting. Each wait
// over 10 ms is written to $VORLANE_STALL_LOG as "<wall-clock ms at its end>
// <length in ms> <ms of it the thread was runnable but given no CPU>", for
// stall_bench.py to lay beside the page's cases: on a loaded machine much of
// a wait can be the scheduler's, not the program's. A control thread that
// only sleeps 2 ms at a time writes its own oversleeps over 10 ms the same
// way to $VORLANE_STALL_LOG.control: what the machine alone does to a thread. With
// $VORLANE_STALL_STACKS set to a file, a watchdog has gdb write the main
// thread's stack there whenever a wait passes 150 ms, to find what held it.

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "desktop/desktop_main.h"
#include "shell/icon_png.h"

extern char** environ;

namespace vorlane {
const AssetTable& stall_page_assets();
}

namespace {

struct Heartbeat {
    std::FILE* log = nullptr;
    int schedstat = -1;  // the main thread's, from the kernel
    double queued_ms = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::atomic<std::chrono::steady_clock::rep> last_ticks{last.time_since_epoch().count()};
};

// How long the thread has waited on a run queue, in ms (the second figure of
// its schedstat); 0 when unknown.
double queued_ms(int fd) {
    char text[128] = {};
    if (fd < 0 || pread(fd, text, sizeof text - 1, 0) <= 0) return 0;
    unsigned long long running = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return 0;
    return static_cast<double>(waiting) / 1e6;
}

gboolean beat(gpointer data) {
    auto* heart = static_cast<Heartbeat*>(data);
    const auto now = std::chrono::steady_clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - heart->last).count();
    heart->last = now;
    heart->last_ticks.store(now.time_since_epoch().count());
    const double queued = queued_ms(heart->schedstat);
    const double waited = queued - heart->queued_ms;
    heart->queued_ms = queued;
    if (gap > 10.0) {
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        std::fprintf(heart->log, "%lld %.1f %.1f\n", static_cast<long long>(wall), gap, waited);
        std::fflush(heart->log);
    }
    return G_SOURCE_CONTINUE;
}

// A thread that does nothing but sleep 2 ms at a time, logging each sleep
// that lasted over 10 ms longer.
void control(std::FILE* log) {
    using namespace std::chrono;
    for (;;) {
        const auto start = steady_clock::now();
        std::this_thread::sleep_for(milliseconds(2));
        const double late = duration<double, std::milli>(steady_clock::now() - start).count() - 2.0;
        if (late <= 10.0) continue;
        const auto wall = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        std::fprintf(log, "%lld %.1f 0\n", static_cast<long long>(wall), late);
        std::fflush(log);
    }
}

// Once per wait over 150 ms: the main thread's stack, appended to `path`.
void watch(const Heartbeat& heart, std::string path) {
    using namespace std::chrono;
    bool told = false;
    for (;;) {
        std::this_thread::sleep_for(milliseconds(20));
        const steady_clock::time_point last{steady_clock::duration(heart.last_ticks.load())};
        if (steady_clock::now() - last < milliseconds(150)) {
            told = false;
            continue;
        }
        if (told) continue;
        told = true;
        const std::string pid = std::to_string(getpid());
        const std::string command = "echo \"== $(date +%s%3N)\" >>'" + path + "'; gdb -p " + pid +
                                    " -batch -nx -ex 'thread apply 1 bt 60' >>'" + path + "' 2>&1";
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t child = -1;
        if (posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            waitpid(child, nullptr, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* path = std::getenv("VORLANE_STALL_LOG")) {
        // The default context is the one the shell's loop runs.
        static Heartbeat heart;
        heart.log = std::fopen(path, "w");
        heart.schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        heart.queued_ms = queued_ms(heart.schedstat);
        if (heart.log) g_timeout_add(2, beat, &heart);
        if (std::FILE* control_log = std::fopen((std::string(path) + ".control").c_str(), "w"))
            std::thread(control, control_log).detach();
        if (const char* stacks = std::getenv("VORLANE_STALL_STACKS"))
            std::thread(watch, std::cref(heart), std::string(stacks)).detach();
    }
    vorlane::DesktopOptions options;
    options.tray_icon_png = std::string(vorlane::icon_png_32());
    options.page = &vorlane::stall_page_assets();
    vorlane::run_desktop({argv, argv + argc}, options);
}
