#include "capture/hook_state.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_input.h"

namespace vorlane {
namespace {

using std::chrono::milliseconds;

class HookStateTest : public ::testing::Test {
protected:
    HookStateTest() {
        auto [tx, rx] = make_trigger_channel();
        receiver.emplace(std::move(rx));
        flags = std::make_shared<TriggerFlags>();
        state.emplace(std::move(tx), flags, input, clock);
    }

    std::vector<TriggerEvent> events() {
        std::vector<TriggerEvent> out;
        while (auto event = receiver->try_receive()) out.push_back(*event);
        return out;
    }

    HookVerdict mouse(MouseAction action, std::int32_t x = 0, std::int32_t y = 0) {
        return state->on_mouse({action, x, y, ctrl_held});
    }
    HookVerdict key(Key key, KeyAction action = KeyAction::Press, bool injected = false) {
        return state->on_key({action, key, injected, ctrl_held});
    }
    void click(std::int32_t x, std::int32_t y) {
        mouse(MouseAction::LeftDown, x, y);
        mouse(MouseAction::LeftUp, x, y);
    }
    void drag(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        mouse(MouseAction::LeftDown, x0, y0);
        mouse(MouseAction::LeftUp, x1, y1);
    }
    void ctrl_c() { key(Key::C); }

    FakeClock clock;
    FakeInputSettings input;
    bool ctrl_held = false;  // Ctrl is held with the inputs that follow
    std::shared_ptr<TriggerFlags> flags;
    std::optional<TriggerReceiver> receiver;
    std::optional<HookState> state;
};

const TriggerEvent kDismiss{TriggerKind::Dismiss, 0, 0};
const TriggerEvent kDoubleCopy{TriggerKind::DoubleCopy, 0, 0};
TriggerEvent selection_at(std::int32_t x, std::int32_t y) { return {TriggerKind::MouseSelection, x, y}; }

struct DragCase {
    std::int32_t dx;
    std::int32_t dy;
    bool sends;
};

class DragDistance : public HookStateTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragDistance, SendsOnlyBeyondThirtyFiveSquared) {
    const auto c = GetParam();
    drag(100, 100, 100 + c.dx, 100 + c.dy);
    const auto sent = events();
    if (c.sends)
        EXPECT_EQ(sent, std::vector{selection_at(100 + c.dx, 100 + c.dy)});
    else
        EXPECT_TRUE(sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DragDistance,
                         ::testing::Values(DragCase{6, 0, true}, DragCase{0, -6, true}, DragCase{5, 0, false},
                                           DragCase{5, 3, false}, DragCase{5, 4, true}, DragCase{0, 0, false},
                                           DragCase{50000, 0, true} /* beyond 32-bit squares */));

TEST_F(HookStateTest, DoubleAndTripleClicksSendAtTheLaterReleases) {
    click(300, 200);
    EXPECT_TRUE(events().empty());
    clock.advance(milliseconds(200));
    click(306, 196);  // within 8 px
    EXPECT_EQ(events(), std::vector{selection_at(306, 196)});
    clock.advance(milliseconds(200));
    click(306, 196);  // a triple click: measured against the second release
    EXPECT_EQ(events(), std::vector{selection_at(306, 196)});
}

TEST_F(HookStateTest, DoubleClickNeedsNearnessAndTime) {
    click(300, 200);
    clock.advance(milliseconds(100));
    click(309, 200);  // 9 px away
    EXPECT_TRUE(events().empty());
    clock.advance(milliseconds(501));  // system double-click time is 500 ms
    click(309, 200);
    EXPECT_TRUE(events().empty());
    clock.advance(milliseconds(500) + std::chrono::microseconds(1));
    click(309, 200);
    EXPECT_TRUE(events().empty()) << "just past the limit, not rounded down to it";
}

TEST_F(HookStateTest, DoubleClickTimeIsClampedTo250To700) {
    input.double_click = milliseconds(100);
    click(10, 10);
    clock.advance(milliseconds(250));
    click(10, 10);
    EXPECT_EQ(events().size(), 1u) << "a 100 ms system value still allows 250 ms";

    input.double_click = milliseconds(2000);
    clock.advance(milliseconds(1000));
    click(10, 10);
    clock.advance(milliseconds(701));
    click(10, 10);
    EXPECT_TRUE(events().empty()) << "a 2 s system value allows at most 700 ms";
}

TEST_F(HookStateTest, IsDoubleClickTreatsABackwardClockAsNoTime) {
    const auto now = clock.now();
    EXPECT_TRUE(is_double_click(now + milliseconds(50), now, milliseconds(250), 0, 0, 8, -8));
    EXPECT_FALSE(is_double_click(std::nullopt, now, milliseconds(250), 0, 0, 0, 0));
    EXPECT_FALSE(is_double_click(now - milliseconds(251), now, milliseconds(250), 0, 0, 0, 0));
}

TEST_F(HookStateTest, DragIsMeasuredFromTheLastExaminedPress) {
    flags->paused = true;
    mouse(MouseAction::LeftDown, 500, 500);  // not examined while paused
    flags->paused = false;
    mouse(MouseAction::LeftUp, 502, 502);
    EXPECT_EQ(events(), std::vector{selection_at(502, 502)}) << "measured from the initial (0, 0)";
}

TEST_F(HookStateTest, ReleasesAreNotRecordedWhilePillTriggerIsOff) {
    flags->trigger_pill = false;
    drag(0, 0, 100, 100);
    click(50, 50);
    EXPECT_TRUE(events().empty());
    flags->trigger_pill = true;
    clock.advance(milliseconds(10));
    click(50, 50);  // would pair with the release made while off
    EXPECT_TRUE(events().empty());
}

TEST_F(HookStateTest, CtrlRightClickIsSwallowedAndSentAtRelease) {
    ctrl_held = true;
    EXPECT_EQ(mouse(MouseAction::RightDown, 40, 50), HookVerdict::Swallow);
    ctrl_held = false;  // Ctrl released before the button
    EXPECT_EQ(mouse(MouseAction::RightUp, 41, 52), HookVerdict::Swallow);
    EXPECT_EQ(events(), (std::vector{TriggerEvent{TriggerKind::CtrlRightClick, 41, 52}}));
    // The next plain right click reaches the application.
    EXPECT_EQ(mouse(MouseAction::RightDown, 1, 1), HookVerdict::PassOn);
    EXPECT_EQ(mouse(MouseAction::RightUp, 1, 1), HookVerdict::PassOn);
    EXPECT_TRUE(events().empty());
}

TEST_F(HookStateTest, RightClickPassesWhenTriggerOffOrPaused) {
    ctrl_held = true;
    flags->trigger_ctrl_right_click = false;
    EXPECT_EQ(mouse(MouseAction::RightDown), HookVerdict::PassOn);
    EXPECT_EQ(mouse(MouseAction::RightUp), HookVerdict::PassOn);
    flags->trigger_ctrl_right_click = true;
    flags->paused = true;
    EXPECT_EQ(mouse(MouseAction::RightDown), HookVerdict::PassOn);
    EXPECT_EQ(mouse(MouseAction::RightUp), HookVerdict::PassOn);
    EXPECT_TRUE(events().empty());
}

TEST_F(HookStateTest, WheelDismissesAndOtherMouseInputIsIgnored) {
    EXPECT_EQ(mouse(MouseAction::Wheel, 5, 5), HookVerdict::PassOn);
    EXPECT_EQ(mouse(MouseAction::Other, 5, 5), HookVerdict::PassOn);
    EXPECT_EQ(events(), std::vector{kDismiss});
}

TEST_F(HookStateTest, DoubleCopyWithin350Inclusive) {
    ctrl_held = true;
    ctrl_c();
    clock.advance(milliseconds(350));
    ctrl_c();
    EXPECT_EQ(events(), std::vector{kDoubleCopy});
    // A third press within 350 ms starts a new pair instead of firing again.
    clock.advance(milliseconds(100));
    ctrl_c();
    EXPECT_TRUE(events().empty());
    clock.advance(milliseconds(351));
    ctrl_c();
    EXPECT_TRUE(events().empty()) << "351 ms only starts a new pair";
    clock.advance(milliseconds(10));
    ctrl_c();
    EXPECT_EQ(events(), std::vector{kDoubleCopy});
    // The window ends at 350 ms exactly, not at the next whole millisecond.
    ctrl_c();
    clock.advance(milliseconds(350) + std::chrono::microseconds(500));
    ctrl_c();
    EXPECT_TRUE(events().empty()) << "350.5 ms is past the window";
}

TEST_F(HookStateTest, KeysThatDismissAndKeysThatDoNot) {
    for (Key modifier : {Key::Shift, Key::Control, Key::Alt, Key::LeftControl, Key::RightControl})
        key(modifier);
    EXPECT_TRUE(events().empty()) << "modifiers alone";
    for (Key modifier : {Key::LeftShift, Key::RightShift, Key::LeftAlt, Key::RightAlt, Key::LeftSuper})
        key(modifier);
    EXPECT_EQ(events().size(), 5u);
    key(Key::C);  // C without Ctrl
    EXPECT_EQ(events(), std::vector{kDismiss});
    ctrl_held = true;
    flags->trigger_double_copy = false;
    key(Key::C);
    EXPECT_EQ(events(), std::vector{kDismiss}) << "Ctrl+C with double copy off";
    key(Key::A);
    key(Key::A);  // auto-repeat: one dismiss per press
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(HookStateTest, UnexaminedKeyInput) {
    ctrl_held = true;
    key(Key::A, KeyAction::Release);
    key(Key::A, KeyAction::MenuPress);
    key(Key::C, KeyAction::Press, /*injected=*/true);
    key(Key::C, KeyAction::Press, /*injected=*/true);
    EXPECT_TRUE(events().empty());
    flags->paused = true;
    key(Key::A);
    ctrl_c();
    EXPECT_TRUE(events().empty());
}

TEST_F(HookStateTest, InjectedCtrlCDoesNotPairWithARealOne) {
    ctrl_held = true;
    ctrl_c();
    key(Key::C, KeyAction::Press, true);  // our own synthesized copy
    clock.advance(milliseconds(400));
    ctrl_c();
    EXPECT_TRUE(events().empty());
}

TEST_F(HookStateTest, KeyPressesAreAlwaysPassedOn) {
    ctrl_held = true;
    EXPECT_EQ(key(Key::C), HookVerdict::PassOn);
    EXPECT_EQ(key(Key::C), HookVerdict::PassOn);
    EXPECT_EQ(key(Key::X), HookVerdict::PassOn);
}

TEST_F(HookStateTest, BusyLockPassesInputOnUnexamined) {
    ctrl_held = true;
    std::unique_lock held(state->lock_for_testing());
    // The hooks run on another thread than the holder; try_lock from the
    // holder's own thread would be undefined.
    std::thread hooks([&] {
        EXPECT_EQ(mouse(MouseAction::RightDown), HookVerdict::PassOn);
        drag(0, 0, 100, 100);
        key(Key::A);
    });
    hooks.join();
    held.unlock();
    EXPECT_TRUE(events().empty());
}

TEST_F(HookStateTest, SendToAGoneReceiverIsIgnored) {
    receiver.reset();
    EXPECT_EQ(mouse(MouseAction::Wheel), HookVerdict::PassOn);
    key(Key::A);
}

TEST(ProcessHookState, CreatedOnceAndLaterArgumentsGoUnused) {
    FakeClock clock;
    FakeInputSettings input;
    FakeInputHooks hooks;
    auto [tx1, rx1] = make_trigger_channel();
    auto [tx2, rx2] = make_trigger_channel();
    hooks.start(process_hook_state(tx1, std::make_shared<TriggerFlags>(), input, clock));
    ASSERT_NE(hooks.sink, nullptr);
    InputHookSink* first = hooks.sink;
    hooks.start(process_hook_state(tx2, std::make_shared<TriggerFlags>(), input, clock));
    EXPECT_EQ(hooks.sink, first) << "the existing record stays";
    hooks.sink->on_mouse({MouseAction::Wheel, 0, 0});
    EXPECT_TRUE(rx1.try_receive().has_value());
    EXPECT_FALSE(rx2.try_receive().has_value());
}

}  // namespace
}  // namespace vorlane
