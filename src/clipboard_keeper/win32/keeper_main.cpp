// The clipboard keeper on Windows. The program starts it with a pipe as its
// standard input and hands it the user's clipboard content while a capture or
// swap has it off the clipboard. When the pipe breaks with content still kept
// (the program was terminated or crashed before putting it back), the keeper
// restores that content as the program would have, and ends: the system
// keeps clipboard data after its owner is gone.

#include <vector>

#include "capture/clipboard_capture.h"
#include "clipboard_keeper/keeper_messages.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/win32/win32_include.h"

int main() {
    using namespace vorlane;
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    keeper::StreamReader stream([in](char* into, std::size_t size) -> std::ptrdiff_t {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
        if (!ReadFile(in, into, chunk, &got, nullptr)) return -1;  // the pipe broke: the program is gone
        return static_cast<std::ptrdiff_t>(got);
    });
    const keeper::Reader read = stream.reader();
    keeper::KeptContents kept;
    while (kept.read_message(read)) {
    }
    auto content = kept.to_put_back();
    if (!content) return 0;
    SavedClipboard saved;
    saved.reserve(content->size());
    for (auto& format : *content) saved.push_back({std::move(format.name), std::move(format.bytes)});
    auto clipboard = make_system_clipboard();
    restore_clipboard(*clipboard, steady_clock(), saved);
    return 0;
}
