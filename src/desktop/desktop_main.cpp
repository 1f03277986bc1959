#include "desktop/desktop_main.h"

#include <cstdio>

#include "native_host/registration.h"
#include "platform/host_registration.h"
#include "platform/known_folders.h"

extern "C" int vorlane_desktop_main(int /*argc*/, char** /*argv*/) {
    auto folders = vorlane::make_system_known_folders();
    auto browsers = vorlane::make_system_browser_host_entries(*folders);
    if (auto registered = vorlane::register_native_host(*folders, *browsers); !registered)
        std::printf("WARN vorlane: Native messaging host registration skipped: %s\n",
                    registered.error().c_str());
    std::puts("[Vorlane] The desktop program is not built yet.");
    return 0;
}
