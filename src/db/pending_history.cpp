#include "db/pending_history.h"

#include "core/unicode.h"
#include "db/user_connections.h"
#include "db/user_data.h"

namespace vorlane {

PendingHistory::PendingHistory(std::filesystem::path userdata_path) : m_path(std::move(userdata_path)) {}

PendingHistory::~PendingHistory() { write(); }

void PendingHistory::record(std::string_view word) {
    std::string_view trimmed = unicode::trim_white_space(word);
    if (!trimmed.empty()) m_waiting.emplace_back(trimmed);
}

void PendingHistory::write(const std::function<bool()>& give_up) {
    if (m_waiting.empty()) return;
    auto db = open_user_database(m_path, Durability::normal);
    if (!db) {
        m_waiting.clear();
        return;
    }
    const bool may_give_up = give_up && m_waiting.size() < kMaxWaiting;
    sqlite::Connection::BusyGiveUp scope(*db, may_give_up ? &give_up : nullptr);
    if (!record_lookup_history(*db, m_waiting) && may_give_up && scope.gave_up()) return;
    m_waiting.clear();
}

}  // namespace vorlane
