#pragma once

// The program's end of its clipboard keeper (src/clipboard_keeper) on
// Windows: vorlane-clipboard-keeper.exe beside the executable, started on
// first use with the read end of a pipe as its standard input. The write end
// is never inherited by anyone, so it closes exactly when this process ends
// in any way (TerminateProcess included), which is what the keeper waits for.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>

#include "clipboard_keeper/keeper_messages.h"
#include "platform/win32/win32_include.h"

namespace vorlane::win32 {

class KeeperLink {
public:
    explicit KeeperLink(std::filesystem::path program) : m_program(std::move(program)) {}
    ~KeeperLink() { close(); }
    KeeperLink(const KeeperLink&) = delete;
    KeeperLink& operator=(const KeeperLink&) = delete;

    // Hands `formats` to the keeper; 0 when no keeper can be had.
    std::uint64_t keep(std::span<const keeper::KeptFormatView> formats);
    void release(std::uint64_t id);
    // Closes this end, as the end of the process would.
    void close();

private:
    bool start_locked();
    bool send_locked(const std::function<bool(const keeper::Writer&)>& message);
    void drop_locked();

    std::mutex m_mutex;
    std::filesystem::path m_program;
    bool m_missing = false;
    Handle m_write;
    Handle m_process;
    std::uint64_t m_next_id = 1;
};

// The link to the keeper installed beside the executable, for the whole process.
KeeperLink& program_keeper();

}  // namespace vorlane::win32
