// A later start of the program: claims the single-instance guard with its
// arguments. Exit status 10: handed over to a running instance; 11: first.
// With VORLANE_HELPER_STAY_UNTIL naming a file, a first start keeps serving
// hand-overs, as a running program would, until that file exists (two
// minutes at most).

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/shell.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<std::string> args(argv + 2, argv + argc);
    auto shell = vorlane::make_system_shell();
    if (!shell->claim_single_instance(argv[1], args, [](auto, auto) {})) return 10;
    if (const char* stop = std::getenv("VORLANE_HELPER_STAY_UNTIL")) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < end && !std::filesystem::exists(stop)) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
        }
    }
    return 11;
}
