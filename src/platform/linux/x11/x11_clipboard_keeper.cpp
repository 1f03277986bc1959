#include "platform/linux/x11/x11_clipboard_keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace vorlane::x11 {

namespace {

constexpr const char* kKeeperProgram = "vorlane-clipboard-keeper";

std::string beside_executable(const char* file_name) {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return file_name;
    std::string path(exe, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash + 1);
    return path + file_name;
}

}  // namespace

KeeperLink& program_keeper() {
    // Lives as long as the process, whose end is what closes the link.
    static auto* link = new KeeperLink(beside_executable(kKeeperProgram));
    return *link;
}

bool KeeperLink::start_locked() {
    if (m_fd >= 0) return true;
    if (m_missing) return false;
    if (access(m_program.c_str(), X_OK) != 0) {
        m_missing = true;
        return false;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    // Nothing else of ours: a pipe or socket the keeper held open would
    // outlive us (a parent waiting for our output to end, the
    // single-instance socket).
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: a terminal's Ctrl+C or hang-up that ends us must not
    // end it too. Signals as a fresh process has them.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {m_program.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, m_program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed != 0) {
        ::close(fds[0]);
        return false;
    }
    // A keeper that stops reading must not hold a capture: a send that
    // cannot go on for this long gives the keeper up.
    timeval limit{2, 0};
    setsockopt(fds[0], SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    m_fd = fds[0];
    m_pid = pid;
    return true;
}

void KeeperLink::drop_locked() {
    if (m_fd < 0) return;
    // Ended first, so that closing our end is not taken for our death: it
    // would put back content we still restore ourselves.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    ::close(m_fd);
    m_fd = -1;
    m_pid = -1;
}

bool KeeperLink::send_locked(const std::function<bool(const keeper::Writer&)>& message) {
    const keeper::Writer write = [this](std::string_view piece) {
        while (!piece.empty()) {
            const ssize_t n = ::send(m_fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            piece.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    };
    if (message(write)) return true;
    drop_locked();
    return false;
}

std::uint64_t KeeperLink::keep(std::span<const keeper::KeptFormatView> formats) {
    std::lock_guard lock(m_mutex);
    // A keeper that has gone is started again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!start_locked()) return 0;
        const std::uint64_t id = m_next_id++;
        if (send_locked([&](const keeper::Writer& write) { return keeper::write_keep(write, id, formats); }))
            return id;
    }
    return 0;
}

void KeeperLink::release(std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 || id == 0) return;
    (void)send_locked([&](const keeper::Writer& write) { return keeper::write_release(write, id); });
}

void KeeperLink::close() {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    if (m_pid > 0) waitpid(m_pid, nullptr, WNOHANG);
}

pid_t KeeperLink::keeper_pid() {
    std::lock_guard lock(m_mutex);
    return m_pid;
}

}  // namespace vorlane::x11
