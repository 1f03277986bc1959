// Where the desktop program is linked into the executable (Windows).

#include "desktop/desktop_entry.h"
#include "platform/program_modules.h"

namespace vorlane {

int run_desktop_program(int argc, char** argv) { return vorlane_desktop_main(argc, argv); }

}  // namespace vorlane
