// The desktop program with the stall benchmark's page, and a heartbeat on its
// main loop: every 2 ms a timer notes how long it was kept waiting. Each wait
// over 10 ms is written to $VORLANE_STALL_LOG as "<wall-clock ms at its end>
// <length in ms>", for stall_bench.py to lay beside the page's cases.

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "desktop/desktop_main.h"
#include "shell/icon_png.h"

namespace vorlane {
const AssetTable& stall_page_assets();
}

namespace {

struct Heartbeat {
    std::FILE* log = nullptr;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

gboolean beat(gpointer data) {
    auto* heart = static_cast<Heartbeat*>(data);
    const auto now = std::chrono::steady_clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - heart->last).count();
    heart->last = now;
    if (gap > 10.0) {
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        std::fprintf(heart->log, "%lld %.1f\n", static_cast<long long>(wall), gap);
        std::fflush(heart->log);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* path = std::getenv("VORLANE_STALL_LOG")) {
        // The default context is the one the shell's loop runs.
        static Heartbeat heart;
        heart.log = std::fopen(path, "w");
        if (heart.log) g_timeout_add(2, beat, &heart);
    }
    vorlane::DesktopOptions options;
    options.tray_icon_png = std::string(vorlane::icon_png_32());
    options.page = &vorlane::stall_page_assets();
    vorlane::run_desktop({argv, argv + argc}, options);
}
