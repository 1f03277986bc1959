// Plays the program in the middle of a capture, for the test that terminates
// it there: saves the user's clipboard, keeps it outside through the adapter,
// lets the application's copy replace it, says "HELD" and waits. With
// "released" it put the content back itself first, as far as the keeper is
// concerned.

#include <cstdio>
#include <cstring>

#include "capture/clipboard_capture.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/win32/win32_include.h"

int main(int argc, char** argv) {
    using namespace vorlane;
    auto clipboard = make_system_clipboard();
    const SavedClipboard saved = save_clipboard(*clipboard, steady_clock());
    KeptClipboard kept(*clipboard, saved);
    if (!clipboard->write_text("selected words").ok()) return 2;
    if (argc > 1 && std::strcmp(argv[1], "released") == 0) kept.release();
    std::printf("HELD %zu\n", saved.size());
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
