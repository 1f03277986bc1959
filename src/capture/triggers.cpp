#include "capture/triggers.h"

namespace vorlane {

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
        m_queue->events.push_back(event);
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
    m_queue->ready.wait(lock, [&] { return !m_queue->events.empty() || m_queue->senders == 0; });
    if (m_queue->events.empty()) return std::nullopt;
    auto event = m_queue->events.front();
    m_queue->events.pop_front();
    return event;
}

std::optional<TriggerEvent> TriggerReceiver::try_receive() {
    std::lock_guard lock(m_queue->mutex);
    if (m_queue->events.empty()) return std::nullopt;
    auto event = m_queue->events.front();
    m_queue->events.pop_front();
    return event;
}

std::pair<TriggerSender, TriggerReceiver> make_trigger_channel() {
    auto queue = std::make_shared<detail::TriggerQueue>();
    return {TriggerSender(queue), TriggerReceiver(queue)};
}

}  // namespace vorlane
