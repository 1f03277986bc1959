// The desktop program as the executable starts it: the real adapters, the
// page embedded beside this file and the tray icon.

#include "desktop/desktop_entry.h"

#include <string>
#include <vector>

#include "desktop/desktop_main.h"
#include "shell/icon_png.h"

namespace vorlane {
const AssetTable& page_assets();
}  // namespace vorlane

extern "C" int vorlane_desktop_main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    vorlane::DesktopOptions options;
    options.tray_icon_png = std::string(vorlane::icon_png_32());
    options.page = &vorlane::page_assets();
    vorlane::run_desktop(args, options);  // ends the process
}
