#include "capture/triggers.h"

namespace vorlane {

namespace {

// Takes the next event that is still worth serving; the lock is held.
std::optional<TriggerEvent> pop_fresh(detail::TriggerQueue& queue) {
    const Clock::TimePoint now = queue.clock.now();
    while (!queue.events.empty()) {
        const auto queued = queue.events.front();
        queue.events.pop_front();
        // A clock that reads earlier than the send counts as no wait.
        const bool stale = now > queued.sent_at && now - queued.sent_at > kTriggerMaxWait;
        if (!stale || queued.event.kind == TriggerKind::Dismiss) return queued.event;
    }
    return std::nullopt;
}

}  // namespace

TriggerSender::TriggerSender(std::shared_ptr<detail::TriggerQueue> queue) : m_queue(std::move(queue)) {
    if (m_queue) {
        std::lock_guard lock(m_queue->mutex);
        ++m_queue->senders;
    }
}

TriggerSender::TriggerSender(const TriggerSender& other) : TriggerSender(other.m_queue) {}

TriggerSender::TriggerSender(TriggerSender&& other) noexcept : m_queue(std::move(other.m_queue)) {}

TriggerSender& TriggerSender::operator=(TriggerSender other) noexcept {
    release();
    m_queue = std::move(other.m_queue);
    return *this;
}

TriggerSender::~TriggerSender() { release(); }

void TriggerSender::release() {
    if (!m_queue) return;
    {
        std::lock_guard lock(m_queue->mutex);
        --m_queue->senders;
    }
    m_queue->ready.notify_all();
    m_queue.reset();
}

bool TriggerSender::send(const TriggerEvent& event) const {
    if (!m_queue) return false;
    {
        std::lock_guard lock(m_queue->mutex);
        if (!m_queue->receiver_alive) return false;
        auto& events = m_queue->events;
        const detail::TriggerQueue::Queued queued{event, m_queue->clock.now()};
        if (event.kind == TriggerKind::MouseSelection && !events.empty() &&
            events.back().event.kind == TriggerKind::MouseSelection) {
            events.back() = queued;  // only the newest selection is still on screen
        } else {
            if (events.size() >= kTriggerQueueCapacity) events.pop_front();
            events.push_back(queued);
        }
    }
    m_queue->ready.notify_one();
    return true;
}

TriggerReceiver::TriggerReceiver(std::shared_ptr<detail::TriggerQueue> queue) : m_queue(std::move(queue)) {}

TriggerReceiver::~TriggerReceiver() {
    if (!m_queue) return;
    std::lock_guard lock(m_queue->mutex);
    m_queue->receiver_alive = false;
    m_queue->events.clear();
}

std::optional<TriggerEvent> TriggerReceiver::receive() {
    std::unique_lock lock(m_queue->mutex);
    for (;;) {
        m_queue->ready.wait(lock, [&] { return !m_queue->events.empty() || m_queue->senders == 0; });
        if (m_queue->events.empty()) return std::nullopt;
        if (auto event = pop_fresh(*m_queue)) return event;
    }
}

std::optional<TriggerEvent> TriggerReceiver::try_receive() {
    std::lock_guard lock(m_queue->mutex);
    return pop_fresh(*m_queue);
}

std::pair<TriggerSender, TriggerReceiver> make_trigger_channel(Clock& clock) {
    auto queue = std::make_shared<detail::TriggerQueue>(clock);
    return {TriggerSender(queue), TriggerReceiver(queue)};
}

}  // namespace vorlane
