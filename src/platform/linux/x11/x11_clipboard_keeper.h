#pragma once

// The program's end of its clipboard keeper (src/clipboard_keeper): the
// keeper is started on first use with one end of a socket as its standard
// input and is told what to keep and when it is back. This end closes when
// the process ends in any way, killed or crashed included, which is what the
// keeper waits for.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "clipboard_keeper/keeper_messages.h"

namespace vorlane::x11 {

class KeeperLink {
public:
    // `program`: the keeper executable. Nothing starts before the first keep.
    explicit KeeperLink(std::string program) : m_program(std::move(program)) {}
    ~KeeperLink() { close(); }
    KeeperLink(const KeeperLink&) = delete;
    KeeperLink& operator=(const KeeperLink&) = delete;

    // Hands `formats` to the keeper; 0 when no keeper can be had.
    std::uint64_t keep(std::span<const keeper::KeptFormatView> formats);
    void release(std::uint64_t id);
    // Closes this end, as the end of the process would.
    void close();
    // The keeper's process id; -1 before it started.
    pid_t keeper_pid();

private:
    bool start_locked();
    bool send_locked(const std::function<bool(const keeper::Writer&)>& message);
    void drop_locked();

    std::mutex m_mutex;
    std::string m_program;
    bool m_missing = false;  // not installed: never asked again
    int m_fd = -1;
    pid_t m_pid = -1;
    std::uint64_t m_next_id = 1;
};

// The link to the keeper installed beside the executable, for the whole process.
KeeperLink& program_keeper();

}  // namespace vorlane::x11
