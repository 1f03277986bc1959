#include "capture/triggers.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorlane {
namespace {

TEST(TriggerChannel, DeliversInOrderFromManySendersAndClosesWhenAllAreGone) {
    auto [tx, rx] = make_trigger_channel();
    std::thread other([copy = tx] {
        for (int i = 0; i < 100; ++i) EXPECT_TRUE(copy.send({TriggerKind::MouseSelection, i, 0}));
    });
    other.join();
    ASSERT_TRUE(tx.send({TriggerKind::Dismiss, 0, 0}));
    { auto drop = std::move(tx); }
    for (int i = 0; i < 100; ++i) {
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

}  // namespace
}  // namespace vorlane
