// The clipboard keeper on X11. The program starts it with a socket as its
// standard input and hands it the user's clipboard content while a capture or
// swap has it off the clipboard. When the program's end closes with content
// still kept (it was killed or crashed before putting it back), the keeper
// takes the CLIPBOARD with that content and serves it until another client
// takes the selection, or hands it to the clipboard manager where one runs,
// and then ends. Without content kept it ends at once.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "clipboard_keeper/keeper_messages.h"
#include "platform/linux/x11/x11_selection_owner.h"

int main() {
    using namespace vorlane;
    keeper::StreamReader stream([](char* into, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t n = ::read(0, into, size);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    });
    const keeper::Reader read = stream.reader();
    keeper::KeptContents kept;
    while (kept.read_message(read)) {
    }
    auto content = kept.to_put_back();
    if (!content) return 0;

    x11::SelectionOwner* owner = x11::SelectionOwner::instance();
    if (!owner) return 1;
    std::vector<x11::SelectionItem> items;
    items.reserve(content->size());
    for (auto& format : *content)
        items.push_back(
            {std::move(format.name), {std::move(format.type), format.unit, std::move(format.bytes)}});
    if (!owner->publish(std::move(items), true)) return 1;
    const auto ours = owner->sequence();
    // The manager has it now and takes the selection once we are gone; the
    // exit's own hand-over would only ask it again.
    if (owner->hand_over()) std::_Exit(0);
    // Nobody else keeps it: served until another client takes the clipboard
    // (or the server goes away, which ends the owner).
    while (x11::SelectionOwner::instance() == owner && owner->sequence() == ours)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
