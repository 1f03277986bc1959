#include "capture/triggers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/fake/fake_clock.h"

namespace vorlane {
namespace {

TEST(TriggerChannel, DeliversInOrderFromManySendersAndClosesWhenAllAreGone) {
    auto [tx, rx] = make_trigger_channel();
    constexpr int kCount = static_cast<int>(kTriggerQueueCapacity) - 1;
    std::thread other([copy = tx] {
        for (int i = 0; i < kCount; ++i) EXPECT_TRUE(copy.send({TriggerKind::CtrlRightClick, i, 0}));
    });
    other.join();
    ASSERT_TRUE(tx.send({TriggerKind::Dismiss, 0, 0}));
    { auto drop = std::move(tx); }
    for (int i = 0; i < kCount; ++i) {
        auto event = rx.receive();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->x, i);
    }
    EXPECT_EQ(rx.receive()->kind, TriggerKind::Dismiss);
    EXPECT_FALSE(rx.receive().has_value()) << "closed once every sender is gone";
}

TEST(TriggerChannel, ReceiveWakesForALaterSend) {
    auto [tx, rx] = make_trigger_channel();
    std::thread sender([tx = std::move(tx)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tx.send({TriggerKind::DoubleCopy, 0, 0});
    });
    auto event = rx.receive();
    sender.join();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, TriggerKind::DoubleCopy);
}

TEST(TriggerChannel, SendFailsOnceTheReceiverIsGone) {
    auto [tx, rx] = make_trigger_channel();
    { auto drop = std::move(rx); }
    EXPECT_FALSE(tx.send({TriggerKind::Dismiss, 0, 0}));
    EXPECT_FALSE(TriggerSender().send({}));
}

std::vector<TriggerEvent> drain(TriggerReceiver& rx) {
    std::vector<TriggerEvent> out;
    while (auto event = rx.try_receive()) out.push_back(*event);
    return out;
}

// Gestures that pile up behind a slow capture must not replay long after the
// user stopped (each replayed selection sends another Ctrl+C).
TEST(TriggerChannel, SelectionsWaitingTogetherCollapseToTheNewest) {
    FakeClock clock;
    auto [tx, rx] = make_trigger_channel(clock);
    for (int i = 0; i < 39; ++i) {
        ASSERT_TRUE(tx.send({TriggerKind::MouseSelection, i, 2 * i}));
        clock.advance(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(drain(rx), (std::vector<TriggerEvent>{{TriggerKind::MouseSelection, 38, 76}}));

    // Only neighbours collapse: a dismiss between two selections keeps all three.
    const std::vector<TriggerEvent> apart = {{TriggerKind::MouseSelection, 1, 1},
                                             {TriggerKind::Dismiss, 0, 0},
                                             {TriggerKind::MouseSelection, 2, 2}};
    for (const auto& event : apart) ASSERT_TRUE(tx.send(event));
    EXPECT_EQ(drain(rx), apart);
}

TEST(TriggerChannel, AGestureThatWaitedTooLongIsDroppedButADismissIsKept) {
    struct Case {
        TriggerKind kind;
        std::chrono::milliseconds waited;
        bool delivered;
    };
    const Case cases[] = {
        {TriggerKind::MouseSelection, kTriggerMaxWait, true},
        {TriggerKind::MouseSelection, kTriggerMaxWait + std::chrono::milliseconds(1), false},
        {TriggerKind::CtrlRightClick, std::chrono::milliseconds(1500), false},
        {TriggerKind::DoubleCopy, std::chrono::milliseconds(5000), false},
        {TriggerKind::DoubleCopy, std::chrono::milliseconds(400), true},
        {TriggerKind::Dismiss, std::chrono::milliseconds(5000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.kind) << " after " << c.waited.count() << " ms");
        FakeClock clock;
        auto [tx, rx] = make_trigger_channel(clock);
        ASSERT_TRUE(tx.send({c.kind, 5, 6}));
        clock.advance(c.waited);
        // A fresh event behind it still comes through, by either way of receiving.
        ASSERT_TRUE(tx.send({TriggerKind::CtrlRightClick, 7, 8}));
        std::vector<TriggerEvent> expected;
        if (c.delivered) expected.push_back({c.kind, 5, 6});
        expected.push_back({TriggerKind::CtrlRightClick, 7, 8});
        if (c.delivered) {
            EXPECT_EQ(drain(rx), expected);
        } else {
            EXPECT_EQ(rx.receive(), expected.front());
            EXPECT_FALSE(rx.try_receive());
        }
    }

    // A clock that steps back counts as no wait.
    FakeClock clock;
    auto [tx, rx] = make_trigger_channel(clock);
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(tx.send({TriggerKind::DoubleCopy, 0, 0}));
    clock.rewind(std::chrono::seconds(5));
    EXPECT_EQ(rx.try_receive(), (TriggerEvent{TriggerKind::DoubleCopy, 0, 0}));
}

TEST(TriggerChannel, HoldsAtMostItsCapacityDroppingTheOldest) {
    FakeClock clock;
    auto [tx, rx] = make_trigger_channel(clock);
    const int sent = static_cast<int>(kTriggerQueueCapacity) + 10;
    for (int i = 0; i < sent; ++i) ASSERT_TRUE(tx.send({TriggerKind::CtrlRightClick, i, 0}));
    auto got = drain(rx);
    ASSERT_EQ(got.size(), kTriggerQueueCapacity);
    EXPECT_EQ(got.front().x, sent - static_cast<int>(kTriggerQueueCapacity));
    EXPECT_EQ(got.back().x, sent - 1);
}

}  // namespace
}  // namespace vorlane
