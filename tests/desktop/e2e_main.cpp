// The desktop program as the end-to-end tests run it: the test page instead
// of the real one, and an hour-long pause that lasts two seconds.

#include "desktop/desktop_main.h"
#include "shell/icon_png.h"

namespace vorlane {
const AssetTable& e2e_page_assets();
}

int main(int argc, char** argv) {
    vorlane::DesktopOptions options;
    options.tray_icon_png = std::string(vorlane::icon_png_32());
    options.page = &vorlane::e2e_page_assets();
    options.pause_length = std::chrono::seconds(2);
    vorlane::run_desktop({argv, argv + argc}, options);
}
