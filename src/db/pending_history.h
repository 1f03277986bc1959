#pragma once

// The look-up history of a process that answers one request after another
// (the native-messaging host), written right after each answer instead of
// before it. Words whose write met another process's write lock (hosts
// sharing one userdata.db) wait while the next request is served, and are
// then written together in one transaction, each with the same upsert and
// trim a single write makes: hosts sharing a file queue for its lock once
// per batch instead of once per look-up.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class PendingHistory {
public:
    // Past this many waiting words a write waits for the lock as any other.
    static constexpr std::size_t kMaxWaiting = 64;

    explicit PendingHistory(std::filesystem::path userdata_path);
    // Writes what is still waiting.
    ~PendingHistory();
    PendingHistory(const PendingHistory&) = delete;
    PendingHistory& operator=(const PendingHistory&) = delete;

    // Keeps the word's history write for the next write(); a blank word is
    // dropped.
    void record(std::string_view word);
    // Forgets the waiting words: a look-up the program makes for its own use
    // leaves no history.
    void drop() { m_waiting.clear(); }
    bool empty() const { return m_waiting.empty(); }
    std::size_t waiting() const { return m_waiting.size(); }

    // Writes the waiting words in their order. A wait for another process's
    // write lock ends as soon as `give_up` answers true (a request is
    // waiting), and the words then wait for the next call. A write that
    // fails otherwise is dropped, as a look-up ignores its history write.
    void write(const std::function<bool()>& give_up = {});

private:
    const std::filesystem::path m_path;
    std::vector<std::string> m_waiting;
};

}  // namespace vorlane
