// Reading the selection from real applications: the simulated copy through the
// CLIPBOARD selection (with the user's clipboard put back as it was) and the
// AT-SPI read of a GTK entry.

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "capture/clipboard_capture.h"
#include "capture/press_order.h"
#include "capture/selection.h"
#include "platform/accessibility.h"
#include "platform/app_names.h"
#include "platform/clipboard.h"
#include "platform/input_hooks.h"
#include "platform/keyboard.h"
#include "platform/window_system.h"
#include "x11/capture_fixture.h"
// Xlib last: it defines Status as a macro.
#include <X11/Xlib.h>

#include "platform/linux/x11/x11_common.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::kCustom;
using testing::kPng;

using SelectionTest = testing::CaptureFixture;

TEST_F(SelectionTest, CopyCaptureFromAGtkEntryGivesTheWordAndPutsTheClipboardBack) {
    start(false);
    fill_users_clipboard();
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 6, 11);
    ASSERT_NE(entry.window, 0u);

    ClipboardDevices devices{*clipboard, *keys, steady_clock()};
    auto text = capture_with_clipboard(devices, false);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "bravo");
    expect_users_clipboard_back();
}

TEST_F(SelectionTest, CopyCaptureFromXtermGivesTheWordAndPutsTheClipboardBack) {
    start(false);
    fill_users_clipboard();
    // Ctrl+C would interrupt the terminal's program (and end this xterm).
    pid_t term = session->spawn(
        {"xterm", "-geometry", "80x10+0+0", "-e", "sh", "-c", "echo lantern harbour; sleep 600"});
    unsigned long window = session->wait_for_window(term);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(session->wait_active(window));
    std::this_thread::sleep_for(300ms);
    session->run({"xdotool", "mousemove", "--window", std::to_string(window), "10", "8", "click", "--repeat",
                  "2", "--delay", "60", "1"});
    ASSERT_TRUE(testing::eventually([&] {
        return session->run({"xclip", "-o", "-selection", "primary"}).out == "lantern";
    }));

    // As capture_selection asks xterm for its copy: by its Linux name.
    ClipboardDevices devices{*clipboard, *keys, steady_clock(),
                             copy_command_for(&platform_application_names(), "xterm")};
    auto text = capture_with_clipboard(devices, false);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "lantern");
    // Another capture at once: the content just put back, which nobody has
    // fetched, is replaced without the grace a paste gets (400 ms).
    const auto again_at = std::chrono::steady_clock::now();
    auto again = capture_with_clipboard(devices, false);
    EXPECT_LT(std::chrono::steady_clock::now() - again_at, 300ms);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, "lantern");
    expect_users_clipboard_back();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(session->wait_for_window(term, 1s), window) << "the terminal's program was interrupted";
}

// xterm keeps owning PRIMARY with the old text after a click has cleared its
// highlight: only a PRIMARY set after the last press counts as highlighted.
TEST_F(SelectionTest, HighlightedTextIsGoneAfterAClickClearedIt) {
    start(false);
    pid_t term = session->spawn(
        {"xterm", "-geometry", "80x10+0+0", "-e", "sh", "-c", "echo lantern harbour; sleep 600"});
    unsigned long window = session->wait_for_window(term);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(session->wait_active(window));
    std::this_thread::sleep_for(300ms);
    session->run({"xdotool", "mousemove", "--window", std::to_string(window), "10", "8", "click", "--repeat",
                  "2", "--delay", "60", "1"});
    ASSERT_TRUE(testing::eventually([&] { return clipboard->highlighted_text() == "lantern"; }));
    std::this_thread::sleep_for(800ms);  // a click of its own, not a third of the double-click
    session->run({"xdotool", "mousemove", "--window", std::to_string(window), "300", "100", "click", "1"});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(session->run({"xclip", "-o", "-selection", "primary"}).out, "lantern")
        << "xterm still serves the old text";
    EXPECT_EQ(clipboard->highlighted_text(), std::nullopt);
    EXPECT_FALSE(clipboard->copy_highlighted_text());
}

// A selection that just ended is read from PRIMARY: the user's clipboard and
// its owner stay as they were, so nothing depends on this program to survive.
TEST_F(SelectionTest, AFreshSelectionLeavesTheClipboardOwnerAlone) {
    start(false);
    fill_users_clipboard();
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 6, 11);
    ASSERT_NE(entry.window, 0u);
    const auto before = clipboard->sequence_number();
    CaptureDevices devices{*windows, *accessibility, *clipboard, *keys, steady_clock()};
    auto captured = capture_selection(devices, 10, 10, false, /*fresh_selection=*/true);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->selected_text, "bravo");
    EXPECT_EQ(clipboard->sequence_number(), before);
    EXPECT_EQ(session->read_output(owner).find("CLEARED"), std::string::npos);
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the user's text");
}

TEST_F(SelectionTest, NothingSelectedGivesUpAndLeavesTheClipboardAlone) {
    start(false);
    fill_users_clipboard();
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 3, 3);
    ASSERT_NE(entry.window, 0u);
    const auto before = clipboard->sequence_number();
    ClipboardDevices devices{*clipboard, *keys, steady_clock()};
    EXPECT_FALSE(capture_with_clipboard(devices, false));
    EXPECT_EQ(testing::xclip_out(*session, "image/png"), kPng);
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the user's text");
    // The owner is still the user's program.
    EXPECT_EQ(session->read_output(owner).find("CLEARED"), std::string::npos);
    EXPECT_EQ(clipboard->sequence_number(), before);
}

// A capture gave up (nothing selected), and while its watch for a late copy
// still runs the user selects all and copies it themselves: that copy is the
// user's, seen by the input hooks after our chord, and stays. Before, the
// watch took it for the late copy and put the old clipboard back over it.
TEST_F(SelectionTest, TheUsersOwnCopyWhileTheLateCopyWatchRunsIsKept) {
    start(false);
    fill_users_clipboard();
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 3, 3);
    ASSERT_NE(entry.window, 0u);
    struct PassOn final : InputHookSink {
        HookVerdict on_mouse(const MouseInput&) override { return HookVerdict::PassOn; }
        HookVerdict on_key(const KeyInput&) override { return HookVerdict::PassOn; }
    } gestures;
    auto system_hooks = make_system_input_hooks();
    PressOrder presses;
    PressOrderHooks hooks(*system_hooks, presses);
    hooks.start(gestures);

    ThreadLateCopyWatcher watcher;
    ClipboardDevices devices{*clipboard, *keys, steady_clock(), CopyCommand::ctrl_c, &watcher, &presses};
    const auto start = std::chrono::steady_clock::now();
    std::thread capture([&] { EXPECT_FALSE(capture_with_clipboard(devices, false)); });
    // The user's keys 220 ms on: after the capture gave up, within its watch.
    session->run({"xdotool", "sleep", "0.22", "key", "ctrl+a", "ctrl+c"});
    const auto typed = std::chrono::steady_clock::now() - start;
    capture.join();
    watcher.wait();
    system_hooks.reset();  // before the tap it feeds goes
    if (typed > kCopyTimeout + kLateCopyGrace - 40ms)
        GTEST_SKIP() << "the user's keys came after the watch (machine too busy to tell)";
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "alpha bravo charlie")
        << presses.mark() << " synthesized presses seen; the user's after them: "
        << presses.user_pressed_after_strokes_since(0);
}

TEST_F(SelectionTest, LargeClipboardContentSurvivesThroughIncrementalTransfers) {
    start(false);
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
    owner = testing::start_clipboard_owner(*session, {{"UTF8_STRING", "small"}, {"image/png", big}});
    ASSERT_GT(owner, 0);

    auto saved = save_clipboard(*clipboard, steady_clock());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].format, "UTF8_STRING");
    EXPECT_EQ(saved[1].bytes, big);
    clipboard->write_text("something else").ok();
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "something else");
    restore_clipboard(*clipboard, steady_clock(), saved);
    EXPECT_EQ(testing::xclip_out(*session, "image/png"), big);
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "small");
}

// Every target comes back byte for byte as the owner served it: text with a
// NUL in it, text that is not UTF-8, and text past 16 MiB (the bound counts
// the bytes as served).
TEST_F(SelectionTest, RestoredTargetsAreExactlyTheBytesServed) {
    start(false);
    std::string big(17 * 1024 * 1024, 'a');
    for (size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('b' + i % 20);
    const std::pair<std::string, std::string> cases[] = {
        {"UTF8_STRING", "before\0after"s},
        {"UTF8_STRING", "bad \xff\xfe utf-8\xc3"s},
        {"text/plain;charset=utf-8", "before\0after"s},
        {"UTF8_STRING", big},
    };
    for (const auto& [target, bytes] : cases) {
        SCOPED_TRACE(target + " of " + std::to_string(bytes.size()) + " bytes");
        owner = testing::start_clipboard_owner(*session, {{target, bytes}});
        ASSERT_GT(owner, 0);
        auto saved = save_clipboard(*clipboard, steady_clock());
        ASSERT_EQ(saved.size(), 1u);
        ASSERT_TRUE(clipboard->write_text("something else").ok());
        restore_clipboard(*clipboard, steady_clock(), saved);
        EXPECT_TRUE(testing::xclip_out(*session, target) == bytes);
        session->end(owner);
    }
}

// Owners as slow or unusual applications are: the capture ends within its
// bound whatever they do, and the user's clipboard never ends up poorer.
TEST_F(SelectionTest, HostileOwnersNeitherHoldTheCaptureNorLoseTheClipboard) {
    start(false);
    const auto text_file = session->dir() / "owner-text";
    {
        FILE* f = std::fopen(text_file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("the user's text", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"400 ms per request, 11 targets", {"delay", "400", "many", "10"}},
        {"silent", {"silent"}},
        {"10,000 targets", {"many", "9999"}},
    };
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 6, 11);
    ASSERT_NE(entry.window, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{VORLANE_TEST_CLIP_OWNER};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back("UTF8_STRING=" + text_file.string());
        pid_t slow = session->spawn(argv, true);
        ASSERT_TRUE(session->wait_output(slow, "READY", 5s));

        ClipboardDevices devices{*clipboard, *keys, steady_clock()};
        const auto started = std::chrono::steady_clock::now();
        auto text = capture_with_clipboard(devices, false);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, 2500ms);
        if (text) {
            // Saved whole: the copy was read and everything came back.
            EXPECT_EQ(*text, "bravo");
            EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the user's text");
            EXPECT_EQ(testing::xclip_out(*session, "x-many-42"), "m42");
        } else {
            // Not saved whole in time: the owner keeps its clipboard.
            EXPECT_EQ(session->read_output(slow).find("CLEARED"), std::string::npos);
        }
        if (std::string(c.name) != "10,000 targets") {
            EXPECT_FALSE(text);
        }
        session->end(slow);
    }
}

// Another client asks for two targets at once (MULTIPLE) from what we serve.
TEST_F(SelectionTest, RestoredContentAnswersMultipleRequests) {
    start(false);
    fill_users_clipboard();
    auto saved = save_clipboard(*clipboard, steady_clock());
    ASSERT_EQ(saved.size(), 3u);
    restore_clipboard(*clipboard, steady_clock(), saved);

    auto display = x11::open_display();
    Display* d = display.get();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom first = x11::intern(d, "FIRST"), second = x11::intern(d, "SECOND"),
               missing = x11::intern(d, "THIRD");
    long pairs[] = {static_cast<long>(x11::intern(d, "image/png")),
                    static_cast<long>(first),
                    static_cast<long>(x11::intern(d, "application/x-vorlane-test")),
                    static_cast<long>(second),
                    static_cast<long>(x11::intern(d, "text/x-not-offered")),
                    static_cast<long>(missing)};
    const Atom request = x11::intern(d, "REQUEST");
    XChangeProperty(d, w, request, x11::intern(d, "ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs), 6);
    XConvertSelection(d, x11::intern(d, "CLIPBOARD"), x11::intern(d, "MULTIPLE"), request, w, CurrentTime);
    XFlush(d);
    XEvent event{};
    ASSERT_TRUE(testing::eventually([&] { return XCheckTypedWindowEvent(d, w, SelectionNotify, &event); }));
    EXPECT_EQ(event.xselection.property, request);
    auto bytes = [&](Atom property) {
        auto prop = x11::get_property(d, w, property);
        return prop ? std::string(prop->bytes.begin(), prop->bytes.end()) : std::string("(none)");
    };
    EXPECT_EQ(bytes(first), kPng);
    EXPECT_EQ(bytes(second), kCustom);
    EXPECT_EQ(bytes(missing), "(none)");
    // The target we could not serve is marked None in the answered list.
    auto answer = x11::get_property(d, w, request);
    ASSERT_TRUE(answer && answer->items.size() == 6);
    EXPECT_EQ(answer->items[4], static_cast<unsigned long>(None));
    XDestroyWindow(d, w);
}

TEST_F(SelectionTest, AtspiReadsTheEntrySelectionAndItsLineWithoutTheClipboard) {
    start(true);
    fill_users_clipboard();
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 6, 11);
    ASSERT_NE(entry.window, 0u);
    const auto before = clipboard->sequence_number();

    CaptureDevices devices{*windows, *accessibility, *clipboard, *keys, steady_clock()};
    auto pointer = windows->cursor_position().value_or(ScreenPoint{});
    auto captured = capture_selection(devices, pointer.x, pointer.y, false);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->selected_text, "bravo");
    EXPECT_EQ(captured->context_sentence, "alpha bravo charlie");
    EXPECT_TRUE(captured->is_editable);
    EXPECT_EQ(captured->source_app, "vorlane-gtk-test-app");
    EXPECT_EQ(captured->target_hwnd, static_cast<std::int64_t>(entry.window));
    // Read without touching the clipboard.
    EXPECT_EQ(clipboard->sequence_number(), before);
    EXPECT_EQ(session->read_output(owner).find("CLEARED"), std::string::npos);
}

// The default main context run on a thread of its own, as GTK runs it on
// the program's main thread, with a 1 ms timer that counts its turns.
class TickingLoop {
public:
    TickingLoop() : m_loop(g_main_loop_new(nullptr, FALSE)) {
        m_tick = g_timeout_add(1, &TickingLoop::on_tick, this);
        m_thread = std::thread([this] { g_main_loop_run(m_loop); });
    }
    ~TickingLoop() {
        g_main_loop_quit(m_loop);
        m_thread.join();
        g_source_remove(m_tick);
        g_main_loop_unref(m_loop);
    }
    TickingLoop(const TickingLoop&) = delete;
    TickingLoop& operator=(const TickingLoop&) = delete;

    // Whether the loop turns within `timeout` from now.
    bool turns(std::chrono::milliseconds timeout = 5000ms) {
        const int before = ticks;
        return testing::eventually([&] { return ticks > before; }, timeout);
    }

    std::atomic<bool> reading = false;
    std::atomic<int> ticks = 0;
    std::atomic<int> ticks_while_reading = 0;

private:
    static gboolean on_tick(gpointer data) {
        auto* self = static_cast<TickingLoop*>(data);
        ++self->ticks;
        if (self->reading) ++self->ticks_while_reading;
        return G_SOURCE_CONTINUE;
    }

    GMainLoop* m_loop;
    guint m_tick = 0;
    std::thread m_thread;
};

// A program whose main thread runs the default main context (GTK's): a read
// holds that loop still from start to end, since libatspi dispatches its
// replies and cache updates there too, and still finds the entry editable.
TEST_F(SelectionTest, AtspiReadsHoldTheMainLoopStill) {
    start(true);
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 6, 11);
    ASSERT_NE(entry.window, 0u);
    TickingLoop loop;
    ASSERT_TRUE(loop.turns());

    int editable_reads = 0;
    for (int i = 0; i < 5; ++i) {
        auto read = accessibility->open_session();
        ASSERT_TRUE(read);
        loop.reading = true;
        if (auto focused = read->focused_element()) {
            if (focused->is_read_only() == false) ++editable_reads;
            auto range = focused->selection();
            EXPECT_TRUE(range && range->text(100) == "bravo");
        }
        loop.reading = false;
        read.reset();
        EXPECT_TRUE(loop.turns()) << "the loop runs again";
    }
    EXPECT_EQ(editable_reads, 5);
    EXPECT_EQ(loop.ticks_while_reading, 0);
}

// An application that has hung holds the loop only as long as libatspi waits
// for one answer, and the read gives up with nothing.
TEST_F(SelectionTest, AReadOfAHungApplicationHoldsTheLoopOnlyForOneCallsTimeout) {
    start(true);
    auto entry = testing::start_gtk_entry(*session, "alpha bravo charlie", 6, 11);
    ASSERT_NE(entry.window, 0u);
    TickingLoop loop;
    ASSERT_TRUE(testing::eventually(
        [&] {
            auto read = accessibility->open_session();
            auto focused = read ? read->focused_element() : nullptr;
            return focused != nullptr;
        },
        10s));
    std::this_thread::sleep_for(2s);  // past the allowance libatspi gives a new application
    ASSERT_EQ(kill(entry.pid, SIGSTOP), 0);
    const auto began = std::chrono::steady_clock::now();
    {
        auto read = accessibility->open_session();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->focused_element(), nullptr);
    }
    const auto held = std::chrono::steady_clock::now() - began;
    kill(entry.pid, SIGCONT);
    EXPECT_LT(held, 2s) << "one call's 800 ms, and the search's own work";
    EXPECT_TRUE(loop.turns());
}

class BrowserTest : public testing::CaptureFixture, public ::testing::WithParamInterface<bool> {};

// Without accessibility the copy alone answers; with it (Chromium's tree on
// the accessibility bus) the same text also brings its line and editability.
TEST_P(BrowserTest, SelectionIsReadByTheCopyUnderTheBrowsersLinuxName) {
    const bool accessible = GetParam();
    start(accessible);
    fill_users_clipboard();
    const auto page = session->dir() / "page.html";
    {
        FILE* f = std::fopen(page.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(
            "<html><body style='margin:0'><p style='font:40px monospace;margin:0'>lantern harbour</p>"
            "</body></html>",
            f);
        std::fclose(f);
    }
    // --test-type: no warning bar about the sandbox over the page.
    // --password-store=basic: no keyring prompt over the page when a session bus is there.
    pid_t browser =
        session->spawn({"chromium", "--no-sandbox", "--test-type", "--disable-gpu", "--password-store=basic",
                        "--no-first-run", "--disable-background-networking", "--disable-component-update",
                        "--disable-sync", "--user-data-dir=" + (session->dir() / "chromium").string(),
                        "--window-position=0,0", "--window-size=800,400",
                        accessible ? "--force-renderer-accessibility" : "--disable-renderer-accessibility",
                        "--app=file://" + page.string()});
    ASSERT_GT(browser, 0);
    // Chromium's windows carry the browser process's pid.
    unsigned long window = session->wait_for_window(browser, 30s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(session->wait_active(window, 10s));
    const ApplicationNames& names = platform_application_names();
    CaptureDevices devices{*windows, *accessibility, *clipboard, *keys, steady_clock(), &names};
    std::optional<CapturedSelection> captured;
    // The page may still be loading: double-click the first word until it is selected.
    ASSERT_TRUE(testing::eventually(
        [&] {
            session->run({"xdotool", "mousemove", "--window", std::to_string(window), "40", "25", "click",
                          "--repeat", "2", "--delay", "60", "1"});
            captured = capture_selection(devices, 40, 25, false);
            return captured.has_value();
        },
        20s));
    EXPECT_EQ(captured->selected_text, "lantern");
    EXPECT_FALSE(captured->is_editable);
    if (accessible)
        EXPECT_EQ(captured->context_sentence, "lantern harbour");
    else
        EXPECT_EQ(captured->context_sentence, std::nullopt);
    EXPECT_EQ(captured->source_app, "chromium");
    expect_users_clipboard_back();
}

INSTANTIATE_TEST_SUITE_P(X11, BrowserTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "WithAccessibility" : "CopyOnly"; });

// What the program owns on the clipboard when it quits goes to the desktop's
// clipboard manager; without one it goes with the program, as X has it.
TEST_F(SelectionTest, AtspiGivesTheSelectionsOwnLineAndTheReadOnlyState) {
    start(true);
    struct Case {
        bool read_only;
        int start, end;
        std::string word;
        std::optional<std::string> line;
    };
    const std::string text = "First line here.\nThe second line holds the word.\nword";
    const Case cases[] = {
        {false, 33, 38, "holds", "The second line holds the word."},
        {true, 33, 38, "holds", "The second line holds the word."},
        {false, 49, 53, "word", std::nullopt},  // the line is just the word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word + (c.read_only ? " read-only" : ""));
        std::vector<std::string> argv{VORLANE_GTK_TEST_APP, "textview", text, std::to_string(c.start),
                                      std::to_string(c.end)};
        if (c.read_only) argv.push_back("readonly");
        pid_t app = session->spawn(argv, true);
        unsigned long window = session->wait_for_window(app);
        ASSERT_NE(window, 0u);
        session->run({"xdotool", "windowactivate", "--sync", std::to_string(window)});
        ASSERT_TRUE(session->wait_output(app, "SELECTED", 5s));

        auto uia = capture_with_ui_automation(*accessibility, false);
        ASSERT_TRUE(uia);
        EXPECT_EQ(uia->selected_text, c.word);
        EXPECT_EQ(uia->context_sentence, c.line);
        EXPECT_EQ(uia->is_editable, !c.read_only);
        session->end(app);
    }
}

TEST(ClipboardHandOverTest, ContentOwnedAtExitIsHandedToTheClipboardManager) {
    std::string why;
    auto session = testing::XSession::start({.window_manager = false}, why);
    ASSERT_TRUE(session) << why;
    const char* tool = VORLANE_X11_CLIP_TOOL;
    const char* manager_program = VORLANE_TEST_CLIPBOARD_MANAGER;

    ASSERT_EQ(session->run({tool, "publish", "gone with the program"}).exit_code, 0);
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "");

    pid_t manager = session->spawn({manager_program}, true);
    ASSERT_TRUE(session->wait_output(manager, "READY", 5s));
    ASSERT_EQ(session->run({tool, "publish", "kept by the manager"}).exit_code, 0);
    EXPECT_TRUE(session->wait_output(manager, "SAVED", 2s));
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "kept by the manager");
}

}  // namespace
}  // namespace vorlane
