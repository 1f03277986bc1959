#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/version.h"
#include "platform/linux/instance_socket.h"
#include "platform/linux/loader/module_path.h"
#include "platform/program_modules.h"

namespace vorlane {

std::string module_beside_executable(const char* file_name) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return file_name;
    std::string path(exe, static_cast<std::size_t>(n));
    auto slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash + 1);
    return path + file_name;
}

int run_desktop_program(int argc, char** argv) {
    // A second start only hands over to the running program: it ends in a
    // few milliseconds instead of loading the module and its libraries first.
    // The module's own guard still settles two first starts at once.
    if (instance_socket::hand_over_to_running(kAppIdentifier, std::vector<std::string>(argv, argv + argc)))
        return 0;
    const std::string path = module_beside_executable("libvorlane-desktop.so");
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "vorlane: the desktop program cannot be loaded: %s\n", dlerror());
        return 1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(dlsym(module, "vorlane_desktop_main"));
    if (entry == nullptr) {
        std::fprintf(stderr, "vorlane: %s has no desktop entry: %s\n", path.c_str(), dlerror());
        return 1;
    }
    return entry(argc, argv);  // the module stays loaded until the process ends
}

}  // namespace vorlane
