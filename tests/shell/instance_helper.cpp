// A later start of the program: claims the single-instance guard with its
// arguments. Exit status 10: handed over to a running instance; 11: first.

#include <string>
#include <vector>

#include "shell/shell.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<std::string> args(argv + 2, argv + argc);
    auto shell = vorlane::make_system_shell();
    return shell->claim_single_instance(argv[1], args, [](auto, auto) {}) ? 11 : 10;
}
