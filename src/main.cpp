// One executable, two roles: the desktop program, or the native-messaging host
// a browser starts. The role is chosen before anything else happens, since in
// host mode standard output is the protocol channel.

#include <string>
#include <vector>

#include "db/user_connections.h"
#include "native_host/host.h"
#include "native_host/mode.h"
#include "platform/data_protection.h"
#include "platform/heap.h"
#include "platform/host_registration.h"
#include "platform/http.h"
#include "platform/known_folders.h"
#include "platform/paused_apps.h"
#include "platform/process.h"
#include "platform/program_modules.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (vorlane::is_native_host_invocation(args)) {
        vorlane::prepare_native_host_stdio();
        vorlane::keep_freed_memory_for_reuse();
        // The host answers one request after another for as long as the
        // browser keeps it: reusing idle user-database connections saves an
        // open per operation (the host never forks while it runs).
        vorlane::set_user_connection_reuse(true);
        auto folders = vorlane::make_system_known_folders();
        auto protection = vorlane::make_system_data_protection(*folders);
        auto http = vorlane::make_system_http_client_factory();
        vorlane::run_native_host(
            {*folders, *protection, *http, &vorlane::spawn_process, vorlane::platform_default_paused_apps()});
        return 0;
    }
    return vorlane::run_desktop_program(argc, argv);
}
