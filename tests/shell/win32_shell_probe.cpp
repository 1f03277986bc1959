// A small desktop program over the Windows shell for the tests that need
// processes of their own: the single-instance hand-over and a start without
// the WebView2 runtime.
//   shell_win32_probe instance <identifier> <marker file> [args...]
//     the first start runs until a later start hands over, then writes the
//     later start's arguments to the marker file and ends with 0; a later
//     start hands over and ends with 0 at once.
//   shell_win32_probe build <identifier>
//     builds the windows; without a runtime it ends like the program does.

#include <cstdio>
#include <fstream>
#include <thread>

#include "shell/shell.h"

int main(int argc, char** argv) {
    using namespace vorlane;
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string identifier = argv[2];
    auto shell = make_system_shell();

    if (mode == "instance" && argc >= 4) {
        const std::string marker = argv[3];
        std::vector<std::string> args(argv, argv + argc);
        Shell* running = shell.get();
        const bool first = shell->claim_single_instance(
            identifier, args, [running, marker](std::vector<std::string> later, std::string cwd) {
                std::ofstream out(marker, std::ios::binary);
                for (const auto& arg : later) out << arg << "\n";
                out << "cwd=" << cwd << "\n";
                running->request_exit(0);
            });
        if (!first) return 0;
        // Never outlive the test that started it.
        std::thread([running] {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            running->request_exit(3);
        }).detach();
        return shell->run([] { return Status{}; });
    }

    if (mode == "build") {
        static const EmbeddedAsset kNone[] = {{"/index.html", "text/html", {}, 0}};
        static const AssetTable kAssets{kNone};
        ApplicationContext context;
        context.identity = {"Vorlane Probe", "3.8.3", identifier, "vorlane", "probe"};
        context.windows = {
            WindowDefinition{.label = "dashboard", .title = "Vorlane", .width = 920, .height = 620}};
        context.assets = &kAssets;
        context.bridge_labels = {"dashboard"};
        if (!shell->claim_single_instance(identifier, {}, [](auto, auto) {})) return 0;
        if (auto built = shell->build(context, [](Invocation&) { return false; }); !built) {
            std::fprintf(stderr, "error while running Vorlane: %s\n", built.error().c_str());
            return 1;
        }
        Shell* running = shell.get();
        return shell->run([running] {
            running->request_exit(0);
            return Status{};
        });
    }
    return 2;
}
