#pragma once

// What the threads of the desktop process share: the databases, the trigger
// switches the input hooks read, the selection the pill stands for, the pause,
// and the popover's presentation time and pin. Each field has its own small
// lock (or is atomic), held for one read or write and never with another.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "capture/selection.h"
#include "capture/triggers.h"
#include "db/database.h"
#include "shell/shell.h"

namespace vorlane {

struct AppState {
    using Instant = std::chrono::steady_clock::time_point;

    std::shared_ptr<DbState> db_state;
    std::shared_ptr<TriggerFlags> triggers;

    std::optional<CapturedSelection> take_last_selection();
    void set_last_selection(std::optional<CapturedSelection> selection);

    // The white space around the selection the card was last shown for: a
    // swap of that word into that window pastes it back around the new one.
    void set_card_margins(std::int64_t target_hwnd, std::string word, TextMargins margins);
    TextMargins card_margins_for(std::int64_t target_hwnd, std::string_view word);

    std::optional<Instant> paused_until();
    void set_paused_until(std::optional<Instant> until);
    // The pause test: a passed end time clears the pause (and the flag).
    bool is_capture_paused(Instant now);

    std::uint64_t selection_generation();
    std::uint64_t next_selection_generation();

    Instant popover_shown_at();
    void set_popover_shown_at(Instant at);

    std::shared_ptr<TrayItem> pill_menu_item();
    void set_pill_menu_item(std::shared_ptr<TrayItem> item);

    std::atomic<bool> popover_pinned{false};

    // The program's own user-data work outside the page's commands (a tray
    // click's settings write) runs where the page's data commands run: off
    // the main loop, after the calls before it and before those after. The
    // command dispatcher sets where; unset, or when that refuses, the work
    // runs at once on the calling thread.
    using DataWork = std::function<bool(std::function<void()>& work)>;
    void set_data_work(DataWork post);
    void run_data_work(std::function<void()> work);

    AppState(std::shared_ptr<DbState> db, std::shared_ptr<TriggerFlags> flags, Instant created_at);

private:
    std::mutex m_selection_lock;
    std::optional<CapturedSelection> m_last_selection;
    struct CardMargins {
        std::int64_t target_hwnd = 0;
        std::string word;
        TextMargins margins;
    };
    std::mutex m_margins_lock;
    CardMargins m_card_margins;
    std::mutex m_pause_lock;
    std::optional<Instant> m_paused_until;
    std::mutex m_generation_lock;
    std::uint64_t m_generation = 0;
    std::mutex m_shown_lock;
    Instant m_popover_shown_at;
    std::mutex m_menu_lock;
    std::shared_ptr<TrayItem> m_pill_menu_item;
    std::mutex m_data_work_lock;
    DataWork m_data_work;
};

}  // namespace vorlane
