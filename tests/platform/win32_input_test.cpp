// The low-level hooks and SendInput for real (under wine in CI): synthesized
// input reaches the hook procedures, which feed the gesture logic.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "capture/clipboard_capture.h"
#include "capture/hook_state.h"
#include "platform/input_hooks.h"
#include "platform/keyboard.h"
#include "platform/win32/capture/input_hooks_win32.h"
#include "platform/win32/capture/keys_win32.h"
#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;

// Records what the hooks saw, then hands it to the gesture logic.
class RecordingSink final : public InputHookSink {
public:
    explicit RecordingSink(InputHookSink& next) : m_next(next) {}
    HookVerdict on_mouse(const MouseInput& input) override {
        {
            std::lock_guard lock(m_mutex);
            mice.push_back(input);
        }
        return m_next.on_mouse(input);
    }
    HookVerdict on_key(const KeyInput& input) override {
        {
            std::lock_guard lock(m_mutex);
            keys.push_back(input);
        }
        return m_next.on_key(input);
    }
    std::vector<KeyInput> key_log() {
        std::lock_guard lock(m_mutex);
        return keys;
    }
    std::vector<MouseInput> mouse_log() {
        std::lock_guard lock(m_mutex);
        return mice;
    }

private:
    InputHookSink& m_next;
    std::mutex m_mutex;
    std::vector<KeyInput> keys;
    std::vector<MouseInput> mice;
};

class Win32HooksTest : public ::testing::Test {
protected:
    Win32HooksTest() {
        auto [tx, rx] = make_trigger_channel();
        receiver.emplace(std::move(rx));
        state.emplace(std::move(tx), flags, *input, steady_clock());
        sink.emplace(*state);
        win32::set_hook_sink(&*sink);
        hooks = std::thread([this] {
            thread_id = GetCurrentThreadId();
            win32::run_input_hooks();
        });
        while (thread_id == 0) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(200ms);  // let the hooks install
    }
    ~Win32HooksTest() override {
        while (!PostThreadMessageW(thread_id, WM_QUIT, 0, 0)) std::this_thread::sleep_for(5ms);
        hooks.join();
        win32::set_hook_sink(nullptr);
    }

    template <typename Pred>
    bool wait_for(Pred pred) {
        for (int i = 0; i < 200; ++i) {
            if (pred()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return pred();
    }

    std::vector<TriggerEvent> drain() {
        std::vector<TriggerEvent> out;
        while (auto event = receiver->try_receive()) out.push_back(*event);
        return out;
    }

    // What the gesture logic sent, once it sent anything (or after 2 s).
    std::vector<TriggerEvent> wait_for_events() {
        std::vector<TriggerEvent> events;
        wait_for([&] {
            for (auto e : drain()) events.push_back(e);
            return !events.empty();
        });
        return events;
    }

    static void send_mouse(DWORD flags, LONG x = 0, LONG y = 0) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        if (flags & MOUSEEVENTF_MOVE) {
            // Absolute coordinates are normalised to 0..65535 of the primary screen.
            in.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
            in.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
            in.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        }
        SendInput(1, &in, sizeof(in));
    }

    std::unique_ptr<InputSettings> input = make_system_input_settings();
    std::shared_ptr<TriggerFlags> flags = std::make_shared<TriggerFlags>();
    std::optional<TriggerReceiver> receiver;
    std::optional<HookState> state;
    std::optional<RecordingSink> sink;
    std::atomic<DWORD> thread_id{0};
    std::thread hooks;
};

TEST_F(Win32HooksTest, SynthesizedKeysReachTheHookMarkedInjectedAndNeverCount) {
    auto keys = make_system_key_synthesizer();
    send_ctrl_chord(*keys, Key::C);
    send_ctrl_chord(*keys, Key::C);  // a "double copy" of our own
    ASSERT_TRUE(wait_for([&] { return sink->key_log().size() >= 8; })) << sink->key_log().size();
    const auto log = sink->key_log();
    EXPECT_EQ(log[0].key, Key::Control);
    EXPECT_EQ(log[1].key, Key::C);
    EXPECT_EQ(log[1].action, KeyAction::Press);
    EXPECT_EQ(log[2].action, KeyAction::Release);
    for (const auto& key : log) EXPECT_TRUE(key.injected);
    EXPECT_TRUE(drain().empty()) << "our own Ctrl+C never makes a gesture";
}

TEST_F(Win32HooksTest, DragWithTheMouseSendsASelectionAtTheReleasePoint) {
    send_mouse(MOUSEEVENTF_MOVE, 100, 100);
    send_mouse(MOUSEEVENTF_LEFTDOWN);
    send_mouse(MOUSEEVENTF_MOVE, 180, 110);
    send_mouse(MOUSEEVENTF_LEFTUP);
    const auto events = wait_for_events();
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TriggerKind::MouseSelection);
    EXPECT_NEAR(events[0].x, 180, 1);
    EXPECT_NEAR(events[0].y, 110, 1);
}

TEST_F(Win32HooksTest, CtrlRightClickIsRecognisedFromTheRealKeyState) {
    send_mouse(MOUSEEVENTF_MOVE, 220, 230);
    auto keys = make_system_key_synthesizer();
    keys->send({{Key::Control, false}});
    ASSERT_TRUE(wait_for([&] { return win32::is_key_down(Key::Control); }));
    send_mouse(MOUSEEVENTF_RIGHTDOWN);
    send_mouse(MOUSEEVENTF_RIGHTUP);
    keys->send({{Key::Control, true}});
    const auto events = wait_for_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, TriggerKind::CtrlRightClick);
    EXPECT_NEAR(events[0].x, 220, 1);
    EXPECT_NEAR(events[0].y, 230, 1);
}

TEST_F(Win32HooksTest, TheHooksThreadRunsAtARaisedPriority) {
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, thread_id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    CloseHandle(thread);
}

TEST(Win32HookWatchdog, HooksAreSilentWhenInputCameWellAfterTheirLastCall) {
    struct Case {
        DWORD last_input, last_hook;
        bool silent;
    };
    const Case cases[] = {
        {5000, 5000, false},
        {5000, 4500, false},              // within the tolerance: the hook may just be running
        {5000, 3000, true},               // typed two seconds ago, heard nothing
        {3000, 5000, false},              // no input since the hooks last ran
        {0x00000200, 0xFFFFFF00, false},  // across the tick count's wrap, 768 ms
        {0x00001000, 0xFFFFFF00, true},   // across the wrap, 4.3 s
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::hooks_went_silent(c.last_input, c.last_hook), c.silent)
            << c.last_input << " " << c.last_hook;
}

TEST_F(Win32HooksTest, WheelDismisses) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    in.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    SendInput(1, &in, sizeof(in));
    const auto events = wait_for_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, TriggerKind::Dismiss);
}

// The procedures themselves, called as the system would.
TEST(Win32HookProcedures, SwallowCtrlRightClickAndPassEverythingElse) {
    struct Sink final : InputHookSink {
        HookVerdict on_mouse(const MouseInput& input) override {
            last_mouse = input;
            return input.action == MouseAction::RightDown ? HookVerdict::Swallow : HookVerdict::PassOn;
        }
        HookVerdict on_key(const KeyInput& input) override {
            last_key = input;
            return HookVerdict::PassOn;
        }
        MouseInput last_mouse;
        KeyInput last_key;
    } sink;
    win32::set_hook_sink(&sink);

    MSLLHOOKSTRUCT mouse{};
    mouse.pt = POINT{-15, 2000};
    EXPECT_EQ(win32::on_mouse_hook(HC_ACTION, WM_RBUTTONDOWN, reinterpret_cast<LPARAM>(&mouse)), 1);
    EXPECT_EQ(sink.last_mouse.action, MouseAction::RightDown);
    EXPECT_EQ(sink.last_mouse.x, -15);
    EXPECT_EQ(sink.last_mouse.y, 2000);
    EXPECT_EQ(win32::on_mouse_hook(HC_ACTION, WM_MBUTTONDOWN, reinterpret_cast<LPARAM>(&mouse)), 0);
    EXPECT_EQ(sink.last_mouse.action, MouseAction::Other);

    KBDLLHOOKSTRUCT key{};
    key.vkCode = 'C';
    key.flags = LLKHF_INJECTED;
    EXPECT_EQ(win32::on_keyboard_hook(HC_ACTION, WM_SYSKEYDOWN, reinterpret_cast<LPARAM>(&key)), 0);
    EXPECT_EQ(sink.last_key.action, KeyAction::MenuPress);
    EXPECT_TRUE(sink.last_key.injected);
    EXPECT_EQ(sink.last_key.key, Key::C);

    // A negative code is passed on without looking.
    sink.last_mouse = {};
    EXPECT_EQ(win32::on_mouse_hook(-1, WM_RBUTTONDOWN, reinterpret_cast<LPARAM>(&mouse)), 0);
    EXPECT_EQ(sink.last_mouse.action, MouseAction::Other);
    win32::set_hook_sink(nullptr);
    EXPECT_EQ(win32::on_mouse_hook(HC_ACTION, WM_RBUTTONDOWN, reinterpret_cast<LPARAM>(&mouse)), 0);
}

TEST(Win32InputSettings, DoubleClickTimeAndKeyState) {
    auto settings = make_system_input_settings();
    EXPECT_EQ(settings->double_click_time().count(), static_cast<long long>(GetDoubleClickTime()));
    EXPECT_FALSE(win32::is_key_down(Key::RightControl));
}

TEST(Win32Keys, CtrlIsAskedInOrderStoppingAtTheFirstDown) {
    std::set<int> down = {VK_CONTROL, VK_LCONTROL};
    std::vector<int> queried;
    auto is_down = [&](int code) {
        queried.push_back(code);
        return down.count(code) != 0;
    };
    EXPECT_TRUE(win32::is_ctrl_down(is_down));
    EXPECT_EQ(queried, (std::vector<int>{VK_CONTROL}));
    queried.clear();
    down = {VK_RCONTROL};
    EXPECT_TRUE(win32::is_ctrl_down(is_down));
    EXPECT_EQ(queried, (std::vector<int>{VK_CONTROL, VK_LCONTROL, VK_RCONTROL}));
}

// Every key the program sends (the copy and paste chords, the swap's
// reselection, the shortcut's modifier release) as the SendInput record it
// has always been.
TEST(Win32Keys, StrokesAreVirtualKeysExtendedWhereTheKeyIs) {
    struct Case {
        Key key;
        WORD code;
        bool extended;
    };
    const Case cases[] = {
        {Key::Control, 0x11, false},    {Key::Shift, 0x10, false},       {Key::C, 0x43, false},
        {Key::V, 0x56, false},          {Key::Left, 0x25, true},         {Key::LeftShift, 0xA0, false},
        {Key::RightShift, 0xA1, false}, {Key::LeftControl, 0xA2, false}, {Key::RightControl, 0xA3, true},
        {Key::LeftAlt, 0xA4, false},    {Key::RightAlt, 0xA5, true},     {Key::LeftSuper, 0x5B, true},
        {Key::RightSuper, 0x5C, true},  {Key::Unassigned, 0xE8, false},
    };
    for (const auto& c : cases) {
        const auto inputs = win32::key_inputs({{c.key, false}, {c.key, true}});
        ASSERT_EQ(inputs.size(), 2u);
        const DWORD extended = c.extended ? KEYEVENTF_EXTENDEDKEY : 0;
        for (const INPUT& input : inputs) {
            EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_KEYBOARD));
            EXPECT_EQ(input.ki.wVk, c.code) << static_cast<int>(c.key);
            EXPECT_EQ(input.ki.wScan, 0);
            EXPECT_EQ(input.ki.time, 0u);
            EXPECT_EQ(input.ki.dwExtraInfo, 0u);
        }
        EXPECT_EQ(inputs[0].ki.dwFlags, extended) << static_cast<int>(c.key);
        EXPECT_EQ(inputs[1].ki.dwFlags, extended | KEYEVENTF_KEYUP) << static_cast<int>(c.key);
    }
}

// The codes the hook reports and the shortcut registers, both ways.
TEST(Win32Keys, VirtualKeysAndKeysMapBothWays) {
    struct Case {
        DWORD code;
        Key key;
    };
    const Case cases[] = {
        {0x10, Key::Shift},
        {0x11, Key::Control},
        {0x12, Key::Alt},
        {0xA0, Key::LeftShift},
        {0xA1, Key::RightShift},
        {0xA2, Key::LeftControl},
        {0xA3, Key::RightControl},
        {0xA4, Key::LeftAlt},
        {0xA5, Key::RightAlt},
        {0x5B, Key::LeftSuper},
        {0x5C, Key::RightSuper},
        {'A', Key::A},
        {'C', Key::C},
        {'D', Key::D},
        {'K', Key::K},
        {'Z', Key::Z},
        {'0', Key::Digit0},
        {'7', Key::Digit7},
        {0x70, Key::F1},
        {0x78, Key::F9},
        {0x87, Key::F24},
        {0x20, Key::Space},
        {0x0D, Key::Enter},
        {0x2D, Key::Insert},
        {0x2E, Key::Delete},
        {0x21, Key::PageUp},
        {0x28, Key::Down},
        {0xBB, Key::Equal},
        {0xBD, Key::Minus},
        {0xBA, Key::Semicolon},
        {0xDE, Key::Quote},
        {0xC0, Key::Backquote},
        {0xDB, Key::BracketLeft},
        {0xDC, Key::Backslash},
        {0xE8, Key::Unassigned},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::key_of_virtual_key(c.code), c.key) << c.code;
        EXPECT_EQ(win32::virtual_key(c.key), c.code) << c.code;
    }
    // Codes of keys the program has no name for.
    for (DWORD code :
         {DWORD{0x14} /* Caps Lock */, DWORD{0x5D} /* menu */, DWORD{0x90} /* Num Lock */, DWORD{0x1FF}})
        EXPECT_EQ(win32::key_of_virtual_key(code), Key::Other) << code;
    // Each key has a code of its own.
    std::set<WORD> codes;
    for (int k = 0; k < static_cast<int>(Key::Other); ++k) {
        const WORD code = win32::virtual_key(static_cast<Key>(k));
        EXPECT_NE(code, 0) << k;
        EXPECT_TRUE(codes.insert(code).second) << k;
        EXPECT_EQ(win32::key_of_virtual_key(code), static_cast<Key>(k)) << k;
    }
}

}  // namespace
}  // namespace vorlane
