// The desktop program with the benchmark's page.

#include "desktop/desktop_main.h"

namespace vorlane {
const AssetTable& bench_page_assets();
}

int main(int argc, char** argv) {
    vorlane::DesktopOptions options;
    options.page = &vorlane::bench_page_assets();
    vorlane::run_desktop({argv, argv + argc}, options);
}
