// The clipboard keeper against a real X server: what it was handed comes back
// on the clipboard, byte for byte, when the program's end of the link closes
// with it still kept, as when the program is killed in the middle of a
// capture. The real program killed in a capture is in tests/desktop.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <thread>

#include "platform/linux/x11/x11_clipboard_keeper.h"
#include "x11/x_session.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Ends within `timeout`: true when the keeper (our child) has exited.
bool keeper_exits(pid_t pid, std::chrono::milliseconds timeout) {
    return testing::eventually([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, timeout);
}

TEST(ClipboardKeeperTest, WhatIsStillKeptWhenTheProgramEndsComesBackOnTheClipboard) {
    struct Case {
        const char* name;
        bool released;  // the program put it back itself
        bool manager;   // a clipboard manager runs
    };
    const Case cases[] = {
        {"put back by the program first", true, false},
        {"no clipboard manager", false, false},
        {"a clipboard manager runs", false, true},
    };
    const std::string text = "before\0after \xff\xfe"s;
    const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
    const keeper::KeptFormatView kept[] = {
        {"UTF8_STRING", "UTF8_STRING", 8, text},
        {"image/png", "image/png", 8, png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto session = testing::XSession::start({.window_manager = false}, why);
        ASSERT_TRUE(session) << why;
        pid_t manager = -1;
        if (c.manager) {
            manager = session->spawn({VORLANE_TEST_CLIPBOARD_MANAGER}, true);
            ASSERT_TRUE(session->wait_output(manager, "READY", 5s));
        }
        x11::KeeperLink link(VORLANE_CLIPBOARD_KEEPER);
        const std::uint64_t id = link.keep(kept);
        ASSERT_NE(id, 0u);
        const pid_t keeper = link.keeper_pid();
        // Meanwhile the application's copy took the clipboard.
        const pid_t app = testing::start_clipboard_owner(*session, {{"UTF8_STRING", "the selection"}});
        ASSERT_GT(app, 0);
        if (c.released) link.release(id);
        link.close();

        if (c.released) {
            EXPECT_TRUE(keeper_exits(keeper, 3s)) << "nothing to keep: it ends at once";
            EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the selection");
            continue;
        }
        EXPECT_TRUE(session->wait_output(app, "CLEARED", 5s)) << "the keeper takes the clipboard";
        EXPECT_TRUE(testing::xclip_out(*session, "UTF8_STRING") == text);
        EXPECT_TRUE(testing::xclip_out(*session, "image/png") == png);
        EXPECT_EQ(testing::xclip_data_targets(*session),
                  (std::vector<std::string>{"UTF8_STRING", "image/png"}));
        if (c.manager) {
            EXPECT_TRUE(session->wait_output(manager, "SAVED", 3s));
            EXPECT_TRUE(keeper_exits(keeper, 3s)) << "the manager keeps it now";
            EXPECT_TRUE(testing::xclip_out(*session, "UTF8_STRING") == text);
        } else {
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(waitpid(keeper, nullptr, WNOHANG), 0) << "it serves the content until another copy";
            const pid_t next = testing::start_clipboard_owner(*session, {{"UTF8_STRING", "the user's next"}});
            ASSERT_GT(next, 0);
            EXPECT_TRUE(keeper_exits(keeper, 3s));
            EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the user's next");
        }
    }
}

}  // namespace
}  // namespace vorlane
