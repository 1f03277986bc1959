#include "app/app_state.h"

namespace vorlane {

namespace {
// Far enough back that the first focus loss is never inside the grace.
constexpr std::chrono::seconds kShownAtStart{10};
}  // namespace

AppState::AppState(std::shared_ptr<DbState> db, std::shared_ptr<TriggerFlags> flags, Instant created_at)
    : db_state(std::move(db)), triggers(std::move(flags)) {
    // A monotonic clock may start less than 10 s ago; its earliest instant is
    // still far more than the grace in the past.
    m_popover_shown_at =
        created_at.time_since_epoch() > kShownAtStart ? created_at - kShownAtStart : Instant{};
}

std::optional<CapturedSelection> AppState::take_last_selection() {
    std::lock_guard lock(m_selection_lock);
    return std::exchange(m_last_selection, std::nullopt);
}

void AppState::set_last_selection(std::optional<CapturedSelection> selection) {
    std::optional<CapturedSelection> old;
    std::lock_guard lock(m_selection_lock);
    old = std::exchange(m_last_selection, std::move(selection));
}

void AppState::set_card_margins(std::int64_t target_hwnd, std::string word, TextMargins margins) {
    std::lock_guard lock(m_margins_lock);
    m_card_margins = {target_hwnd, std::move(word), std::move(margins)};
}

TextMargins AppState::card_margins_for(std::int64_t target_hwnd, std::string_view word) {
    std::lock_guard lock(m_margins_lock);
    if (target_hwnd == 0 || m_card_margins.target_hwnd != target_hwnd || m_card_margins.word != word)
        return {};
    return m_card_margins.margins;
}

std::optional<AppState::Instant> AppState::paused_until() {
    std::lock_guard lock(m_pause_lock);
    return m_paused_until;
}

void AppState::set_paused_until(std::optional<Instant> until) {
    std::lock_guard lock(m_pause_lock);
    m_paused_until = until;
}

bool AppState::is_capture_paused(Instant now) {
    std::lock_guard lock(m_pause_lock);
    if (m_paused_until) {
        if (now < *m_paused_until) return true;
        m_paused_until.reset();
        triggers->paused.store(false);
        return false;
    }
    return triggers->paused.load();
}

std::uint64_t AppState::selection_generation() {
    std::lock_guard lock(m_generation_lock);
    return m_generation;
}

std::uint64_t AppState::next_selection_generation() {
    std::lock_guard lock(m_generation_lock);
    return ++m_generation;
}

AppState::Instant AppState::popover_shown_at() {
    std::lock_guard lock(m_shown_lock);
    return m_popover_shown_at;
}

void AppState::set_popover_shown_at(Instant at) {
    std::lock_guard lock(m_shown_lock);
    m_popover_shown_at = at;
}

std::shared_ptr<TrayItem> AppState::pill_menu_item() {
    std::lock_guard lock(m_menu_lock);
    return m_pill_menu_item;
}

void AppState::set_pill_menu_item(std::shared_ptr<TrayItem> item) {
    std::lock_guard lock(m_menu_lock);
    m_pill_menu_item = std::move(item);
}

void AppState::set_data_work(DataWork post) {
    std::lock_guard lock(m_data_work_lock);
    m_data_work = std::move(post);
}

void AppState::run_data_work(std::function<void()> work) {
    DataWork post;
    {
        std::lock_guard lock(m_data_work_lock);
        post = m_data_work;
    }
    if (post && post(work)) return;
    work();
}

}  // namespace vorlane
