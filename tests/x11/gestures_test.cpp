// The gesture logic over the real X11 hooks: xdotool plays the user, xterm and
// xev are the clients under the pointer.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/clipboard_capture.h"
#include "capture/hook_state.h"
#include "platform/clipboard.h"
#include "platform/input_hooks.h"
#include "platform/keyboard.h"
#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_desktop.h"
#include "platform/linux/x11/x11_keys.h"
#include "x11/x_session.h"
// Xlib's key names (macros only).
#include <X11/keysym.h>

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using testing::XSession;

class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        session = XSession::start({}, why);
        ASSERT_TRUE(session) << why;
        auto [tx, rx] = make_trigger_channel();
        receiver = std::make_unique<TriggerReceiver>(std::move(rx));
        input = make_system_input_settings();
        hooks = make_system_input_hooks();
        state = std::make_unique<HookState>(std::move(tx), flags, *input, steady_clock());
        hooks->start(*state);
    }

    // xev logs every button event of its window.
    unsigned long start_xev() {
        xev = session->spawn({"stdbuf", "-oL", "xev", "-geometry", "300x200+300+300", "-event", "button"},
                             true);
        auto found = session->run({"xdotool", "search", "--sync", "--name", "Event Tester"}, 10s);
        unsigned long window = std::strtoul(found.out.c_str(), nullptr, 10);
        EXPECT_NE(window, 0u);
        session->run({"xdotool", "windowactivate", "--sync", std::to_string(window)});
        session->run({"xdotool", "mousemove", "--sync", "--window", std::to_string(window), "150", "100"});
        return window;
    }

    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ASSERT_EQ(session->run(args).exit_code, 0);
    }

    std::optional<TriggerEvent> next_event(std::chrono::milliseconds timeout = 2s) {
        std::optional<TriggerEvent> event;
        testing::eventually([&] { return (event = receiver->try_receive()).has_value(); }, timeout);
        return event;
    }

    // Where a point of a window lies on the root, as xdotool's --window finds it.
    x11::Point on_root(unsigned long window, int x, int y) {
        x11::Point at{};
        Window child = None;
        if (auto display = x11::open_display())
            XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), x, y, &at.x, &at.y,
                                  &child);
        return at;
    }

    // Nothing more arrives within a moment.
    void expect_quiet() {
        auto event = next_event(400ms);
        EXPECT_FALSE(event) << "unexpected event of kind " << static_cast<int>(event->kind);
    }

    std::unique_ptr<XSession> session;
    std::shared_ptr<TriggerFlags> flags = std::make_shared<TriggerFlags>();
    std::unique_ptr<TriggerReceiver> receiver;
    std::unique_ptr<InputSettings> input;
    std::unique_ptr<InputHooks> hooks;
    std::unique_ptr<HookState> state;
    pid_t xev = -1;
};

TEST_F(GestureTest, DragAndDoubleClickOverXtermSelectAtTheReleasePoint) {
    pid_t term = session->spawn({"xterm", "-geometry", "80x10+0+0", "-e", "sh", "-c",
                                 "echo the quick brown fox jumps over the lazy dog; sleep 600"});
    unsigned long window = session->wait_for_window(term);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(session->wait_active(window));
    std::this_thread::sleep_for(300ms);  // the text is drawn

    // A plain click selects nothing.
    xdotool({"mousemove", "--window", std::to_string(window), "10", "8", "click", "1"});
    expect_quiet();

    // A drag across the first words, from one client, so its steps reach the
    // server in order.
    xdotool({"mousemove", "--window", std::to_string(window), "10", "8", "mousedown", "1", "mousemove",
             "--window", std::to_string(window), "90", "8", "mouseup", "1"});
    // xdotool moves by warping, and the server replays each warp's motion
    // from its input queue after it has handled the buttons, which XTest
    // delivers at once: just after the release the pointer can be back at the
    // press for a moment. So the release point is worked out from the window,
    // as xdotool does, and the pointer must come to rest there.
    auto event = next_event();
    ASSERT_TRUE(event);
    const auto release = on_root(window, 90, 8);
    EXPECT_EQ(*event, (TriggerEvent{TriggerKind::MouseSelection, release.x, release.y}));
    EXPECT_TRUE(testing::eventually(
        [&] {
            auto at = x11::pointer_position();
            return at && at->x == release.x && at->y == release.y;
        },
        2s));
    expect_quiet();
    // The drag reached xterm: it selected the text.
    auto primary = session->run({"xclip", "-o", "-selection", "primary"});
    EXPECT_NE(primary.out.find("quick"), std::string::npos) << primary.out;

    // A double click on a word, away from the drag's end.
    xdotool({"mousemove", "--window", std::to_string(window), "130", "8"});
    std::this_thread::sleep_for(450ms);  // the last release is out of double-click reach
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    event = next_event();
    ASSERT_TRUE(event);
    auto at = x11::pointer_position();
    ASSERT_TRUE(at);
    EXPECT_EQ(*event, (TriggerEvent{TriggerKind::MouseSelection, at->x, at->y}));
    expect_quiet();
}

TEST_F(GestureTest, CtrlRightClickIsSwallowedAndAPlainRightClickReachesTheClient) {
    start_xev();
    auto at = x11::pointer_position();
    ASSERT_TRUE(at);

    xdotool({"keydown", "ctrl", "click", "3", "keyup", "ctrl"});
    auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, (TriggerEvent{TriggerKind::CtrlRightClick, at->x, at->y}));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(session->read_output(xev).find("button 3"), std::string::npos) << session->read_output(xev);

    // With Num Lock on the grab still holds.
    xdotool({"key", "Num_Lock"});
    ASSERT_EQ(next_event()->kind, TriggerKind::Dismiss);
    xdotool({"keydown", "ctrl", "click", "3", "keyup", "ctrl"});
    event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, TriggerKind::CtrlRightClick);
    xdotool({"key", "Num_Lock"});
    ASSERT_EQ(next_event()->kind, TriggerKind::Dismiss);
    // Ctrl with Shift and Alt held too (pressing those two dismisses first).
    xdotool({"keydown", "ctrl", "keydown", "shift", "keydown", "alt", "click", "3", "keyup", "alt", "keyup",
             "shift", "keyup", "ctrl"});
    EXPECT_EQ(next_event()->kind, TriggerKind::Dismiss);
    EXPECT_EQ(next_event()->kind, TriggerKind::Dismiss);
    event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, TriggerKind::CtrlRightClick);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(session->read_output(xev).find("button 3"), std::string::npos);

    // A plain right click is the client's.
    xdotool({"click", "3"});
    EXPECT_TRUE(session->wait_output(xev, "ButtonRelease", 3s));
    EXPECT_NE(session->read_output(xev).find("button 3"), std::string::npos);
    expect_quiet();
}

TEST_F(GestureTest, WhilePausedCtrlRightClickReachesTheClientAndNothingIsSent) {
    start_xev();
    flags->paused = true;
    xdotool({"keydown", "ctrl", "click", "3", "keyup", "ctrl"});
    EXPECT_TRUE(session->wait_output(xev, "ButtonRelease", 3s));
    EXPECT_NE(session->read_output(xev).find("button 3"), std::string::npos);
    expect_quiet();
}

TEST_F(GestureTest, TwoQuickCtrlCPressesAreADoubleCopyAndOurOwnKeysAreNothing) {
    start_xev();
    xdotool({"key", "--delay", "40", "ctrl+c", "ctrl+c"});
    auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, TriggerKind::DoubleCopy);
    expect_quiet();

    // The program's own chords and selections: no gesture, no dismiss.
    auto keys = make_system_key_synthesizer();
    const std::vector<KeyStroke> copy{
        {Key::Control, false}, {Key::C, false}, {Key::C, true}, {Key::Control, true}};
    keys->send(copy);
    keys->send(copy);
    keys->send({{Key::Control, false}, {Key::V, false}, {Key::V, true}, {Key::Control, true}});
    keys->send({{Key::Shift, false}, {Key::Left, false}, {Key::Left, true}, {Key::Shift, true}});
    expect_quiet();
    // A whole capture by copy, too.
    auto clipboard = make_system_clipboard();
    EXPECT_FALSE(capture_with_clipboard({*clipboard, *keys, steady_clock()}, false));
    expect_quiet();

    // The user's keys still count after ours.
    xdotool({"key", "a"});
    event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, TriggerKind::Dismiss);
    // A wheel turn dismisses too.
    xdotool({"click", "5"});
    event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, TriggerKind::Dismiss);
    expect_quiet();
}

// What XTest sends and the shortcut grabs, and what the observer reports.
TEST(X11Keys, KeysAndKeysymsMapBothWays) {
    struct Case {
        unsigned long keysym;
        Key key;
    };
    const Case reported[] = {
        {XK_c, Key::C},
        {XK_C, Key::C},
        {XK_d, Key::D},
        {XK_7, Key::Digit7},
        {XK_F9, Key::F9},
        {XK_F24, Key::F24},
        {XK_Left, Key::Left},
        {XK_Insert, Key::Insert},
        {XK_space, Key::Space},
        {XK_equal, Key::Equal},
        {XK_Control_L, Key::LeftControl},
        {XK_Control_R, Key::RightControl},
        {XK_Shift_L, Key::LeftShift},
        {XK_Alt_L, Key::LeftAlt},
        {XK_Alt_R, Key::RightAlt},
        {XK_ISO_Level3_Shift, Key::RightAlt},
        {XK_Super_L, Key::LeftSuper},
        {XK_Meta_R, Key::RightSuper},
        {XK_KP_Enter, Key::Enter},
        {XK_ISO_Left_Tab, Key::Tab},
        {XK_Num_Lock, Key::Other},
        {XK_Caps_Lock, Key::Other},
    };
    for (const auto& c : reported) EXPECT_EQ(x11::key_of_keysym(c.keysym), c.key) << c.keysym;

    // A modifier without a side is sent as its left key.
    EXPECT_EQ(x11::keysym_of(Key::Shift), XK_Shift_L);
    EXPECT_EQ(x11::keysym_of(Key::Control), XK_Control_L);
    EXPECT_EQ(x11::keysym_of(Key::Alt), XK_Alt_L);
    EXPECT_EQ(x11::keysym_of(Key::C), XK_c);
    EXPECT_EQ(x11::keysym_of(Key::Unassigned), 0u);
    EXPECT_EQ(x11::keysym_of(Key::Other), 0u);
    for (int k = static_cast<int>(Key::LeftShift); k < static_cast<int>(Key::Unassigned); ++k) {
        const unsigned long keysym = x11::keysym_of(static_cast<Key>(k));
        EXPECT_NE(keysym, 0u) << k;
        EXPECT_EQ(x11::key_of_keysym(keysym), static_cast<Key>(k)) << k;
    }
}

// Twenty double clicks in under five seconds while each capture takes 400 ms
// (an application that answers copies slowly): the captures must end soon
// after the user stops, not replay every release for many seconds.
TEST_F(GestureTest, ABurstOfDoubleClicksBehindSlowCapturesEndsSoonAfterTheUserStops) {
    pid_t term = session->spawn({"xterm", "-geometry", "80x10+0+0", "-e", "sh", "-c",
                                 "echo the quick brown fox jumps over the lazy dog; sleep 600"});
    unsigned long window = session->wait_for_window(term);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(session->wait_active(window));
    xdotool({"mousemove", "--window", std::to_string(window), "130", "8"});

    using Time = std::chrono::steady_clock::time_point;
    std::mutex mutex;
    std::vector<Time> served;
    std::atomic<bool> stop{false};
    // The dispatcher's part: one event at a time, each capture 400 ms long.
    std::thread dispatcher([&] {
        while (!stop) {
            auto event = receiver->try_receive();
            if (!event) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            if (event->kind != TriggerKind::MouseSelection) continue;
            {
                std::lock_guard lock(mutex);
                served.push_back(std::chrono::steady_clock::now());
            }
            std::this_thread::sleep_for(400ms);
        }
    });

    const Time burst_start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
        std::this_thread::sleep_for(150ms);
    }
    const Time burst_end = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    stop = true;
    dispatcher.join();

    std::lock_guard lock(mutex);
    ASSERT_FALSE(served.empty());
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    // A capture may still start for the last selection, which waited behind
    // one capture at most; nothing older comes back.
    EXPECT_LE(ms(served.back() - burst_end), 1500)
        << served.size() << " captures over a burst of " << ms(burst_end - burst_start) << " ms";
    // Never more captures than 400 ms slots in the burst, plus the last one.
    EXPECT_LE(static_cast<long long>(served.size()), ms(burst_end - burst_start) / 400 + 2);
}

}  // namespace
}  // namespace vorlane
