// The desktop program with the benchmark's page.

#include "desktop/desktop_main.h"
#include "shell/icon_png.h"

namespace vorlane {
const AssetTable& bench_page_assets();
}

int main(int argc, char** argv) {
    vorlane::DesktopOptions options;
    options.tray_icon_png = std::string(vorlane::icon_png_32());
    options.page = &vorlane::bench_page_assets();
    vorlane::run_desktop({argv, argv + argc}, options);
}
