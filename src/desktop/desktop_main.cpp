#include "desktop/desktop_main.h"

#include <cstdio>
#include <cstdlib>

#include "app/context.h"
#include "app/log.h"
#include "app/setup.h"
#include "capture/clipboard_capture.h"
#include "platform/paused_apps.h"
#include "platform/process.h"

namespace vorlane {

void run_desktop(const std::vector<std::string>& args, const DesktopOptions& options) {
    AppOutput output = make_standard_output();
    auto shell = make_system_shell();
    auto windows = make_system_window_system();
    auto clipboard = make_system_clipboard();
    auto keys = make_system_key_synthesizer();
    auto accessibility = make_system_accessibility();
    auto folders = make_system_known_folders();
    auto protection = make_system_data_protection(*folders);
    auto browsers = make_system_browser_host_entries(*folders);
    auto http = make_system_http_client_factory();
    auto system_hooks = make_system_input_hooks();
    auto input = make_system_input_settings();
    ClipboardWork clipboard_work;
    ThreadLateCopyWatcher late_copies;
    PressOrder presses;
    PressOrderHooks hooks(*system_hooks, presses);

    AppServices services{*shell,
                         *windows,
                         *clipboard,
                         *keys,
                         *accessibility,
                         steady_clock(),
                         *folders,
                         *protection,
                         *browsers,
                         *http,
                         hooks,
                         *input,
                         &platform_application_names(),
                         output};
    services.pause_length = options.pause_length;
    services.default_paused_apps = platform_default_paused_apps();
    services.clipboard_work = &clipboard_work;
    services.late_copies = &late_copies;
    services.presses = &presses;

    const int status = run_app(services, args, build_generated_context(options.page, options.tray_icon_png),
                               options.tray_icon_png);
    finish_clipboard_work(services);
    std::fflush(stdout);
    std::fflush(stderr);
    // The hooks, the dispatcher and any task may still run: end without
    // tearing down what they use. What the process owns on the clipboard is
    // handed over by the clipboard adapter's quick-exit handler.
    end_process_now(status);
}

}  // namespace vorlane
