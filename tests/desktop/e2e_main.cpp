// The desktop program as the end-to-end tests run it: the test page instead
// of the real one, and an hour-long pause that lasts two seconds.

#include "desktop/desktop_main.h"

namespace vorlane {
const AssetTable& e2e_page_assets();
}

int main(int argc, char** argv) {
    vorlane::DesktopOptions options;
    options.page = &vorlane::e2e_page_assets();
    options.pause_length = std::chrono::seconds(2);
    vorlane::run_desktop({argv, argv + argc}, options);
}
