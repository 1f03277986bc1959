// The desktop program with the stall benchmark's page, and a heartbeat on its
// main loop: every 2 ms a timer notes how long it was kept waiting. Each wait
// over 10 ms is written to $VORLANE_STALL_LOG as "<wall-clock ms at its end>
// <length in ms>", for stall_bench.py to lay beside the page's cases. With
// $VORLANE_STALL_STACKS set to a file, a watchdog has gdb write the main
// thread's stack there whenever a wait passes 150 ms, to find what held it.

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
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::atomic<std::chrono::steady_clock::rep> last_ticks{last.time_since_epoch().count()};
};

gboolean beat(gpointer data) {
    auto* heart = static_cast<Heartbeat*>(data);
    const auto now = std::chrono::steady_clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - heart->last).count();
    heart->last = now;
    heart->last_ticks.store(now.time_since_epoch().count());
    if (gap > 10.0) {
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        std::fprintf(heart->log, "%lld %.1f\n", static_cast<long long>(wall), gap);
        std::fflush(heart->log);
    }
    return G_SOURCE_CONTINUE;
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
        if (heart.log) g_timeout_add(2, beat, &heart);
        if (const char* stacks = std::getenv("VORLANE_STALL_STACKS"))
            std::thread(watch, std::cref(heart), std::string(stacks)).detach();
    }
    vorlane::DesktopOptions options;
    options.tray_icon_png = std::string(vorlane::icon_png_32());
    options.page = &vorlane::stall_page_assets();
    vorlane::run_desktop({argv, argv + argc}, options);
}
