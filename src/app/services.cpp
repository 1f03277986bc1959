#include "app/services.h"

#include <system_error>
#include <thread>

namespace vorlane {

bool start_detached_thread(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

ClipboardWork::Scope::Scope(ClipboardWork* work) : m_work(work) {
    if (!m_work) return;
    std::lock_guard lock(m_work->m_mutex);
    ++m_work->m_active;
}

ClipboardWork::Scope::~Scope() {
    if (!m_work) return;
    std::lock_guard lock(m_work->m_mutex);
    if (--m_work->m_active == 0) m_work->m_idle.notify_all();
}

bool ClipboardWork::drain(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_closing = true;
    return m_idle.wait_for(lock, timeout, [this] { return m_active == 0; });
}

bool ClipboardWork::closing() const {
    std::lock_guard lock(m_mutex);
    return m_closing;
}

}  // namespace vorlane
