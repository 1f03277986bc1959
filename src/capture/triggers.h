#pragma once

// What the input hooks tell the event dispatcher: one TriggerEvent per
// gesture, through a bounded channel with many senders and one receiver,
// and the four switches the hooks read on every input event.
//
// A capture can take a second against a slow application while gestures keep
// coming; replayed later, they would send Ctrl+C into whatever the user does
// by then. So a run of selections waiting together collapses to the newest,
// and a gesture that waited longer than a user would connect with its effect
// is dropped when it comes out, except a dismiss, which only hides the pill
// the user asked to hide.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/clock.h"

namespace vorlane {

enum class TriggerKind : std::uint8_t {
    MouseSelection = 0,
    CtrlRightClick = 1,
    DoubleCopy = 2,
    Dismiss = 3,
};

struct TriggerEvent {
    TriggerKind kind = TriggerKind::Dismiss;
    // Screen point of the mouse event (MouseSelection, CtrlRightClick); the
    // receiver ignores it for the other kinds, which carry 0, 0.
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TriggerEvent&) const = default;
};

// Written by the settings and the tray, read by the hooks without a lock.
struct TriggerFlags {
    std::atomic<bool> paused{false};
    std::atomic<bool> trigger_pill{true};
    std::atomic<bool> trigger_ctrl_right_click{true};
    std::atomic<bool> trigger_double_copy{true};
};

// Oldest events go first when more than this many wait.
inline constexpr std::size_t kTriggerQueueCapacity = 16;
// Older than this when it comes out, a gesture is dropped (a dismiss is kept).
inline constexpr std::chrono::milliseconds kTriggerMaxWait{1000};

namespace detail {
struct TriggerQueue {
    explicit TriggerQueue(Clock& c) : clock(c) {}
    struct Queued {
        TriggerEvent event;
        Clock::TimePoint sent_at;
    };
    Clock& clock;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Queued> events;
    int senders = 0;
    bool receiver_alive = true;
};
}  // namespace detail

// A sending end; copies are further senders. Sending never blocks for longer
// than a queue append (or the replacement of the newest entry), and a send to
// a gone receiver is dropped.
class TriggerSender {
public:
    TriggerSender() = default;
    explicit TriggerSender(std::shared_ptr<detail::TriggerQueue> queue);
    TriggerSender(const TriggerSender& other);
    TriggerSender(TriggerSender&& other) noexcept;
    TriggerSender& operator=(TriggerSender other) noexcept;
    ~TriggerSender();

    // False when the receiver is gone (or this sender is empty).
    bool send(const TriggerEvent& event) const;

private:
    void release();
    std::shared_ptr<detail::TriggerQueue> m_queue;
};

class TriggerReceiver {
public:
    explicit TriggerReceiver(std::shared_ptr<detail::TriggerQueue> queue);
    TriggerReceiver(TriggerReceiver&&) noexcept = default;
    TriggerReceiver& operator=(TriggerReceiver&&) = delete;  // dropping a live end must close it
    ~TriggerReceiver();

    // Blocks for the next event that has not waited too long; nullopt once
    // every sender is gone and the queue is drained.
    std::optional<TriggerEvent> receive();
    // The next such event if one is queued.
    std::optional<TriggerEvent> try_receive();

private:
    std::shared_ptr<detail::TriggerQueue> m_queue;
};

// `clock` times how long events wait; it must outlive both ends.
std::pair<TriggerSender, TriggerReceiver> make_trigger_channel(Clock& clock = steady_clock());

}  // namespace vorlane
