// Puts text on the clipboard through the clipboard port and ends at once:
// what it owned must outlive it when a clipboard manager runs.

#include <cstdio>
#include <cstring>

#include "platform/clipboard.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "publish") != 0) {
        std::fprintf(stderr, "usage: %s publish TEXT\n", argv[0]);
        return 2;
    }
    auto clipboard = vorlane::make_system_clipboard();
    return clipboard->write_text(argv[2]).ok() ? 0 : 1;
}
