#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/format.h"

extern char** environ;

namespace vorlane {
namespace {

std::vector<char*> make_argv(const std::filesystem::path& program, const std::vector<std::string>& args,
                             std::vector<std::string>& storage) {
    storage.clear();
    storage.push_back(program.string());
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttr {
    posix_spawnattr_t attr;
    SpawnAttr() { posix_spawnattr_init(&attr); }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

Result<long> spawn_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const SpawnOptions& options) {
    std::vector<std::string> storage;
    auto argv = make_argv(program, args, storage);
    FileActions fa;
    SpawnAttr sa;
    if (options.null_stdio) {
        posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa.actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (options.working_dir) posix_spawn_file_actions_addchdir_np(&fa.actions, options.working_dir->c_str());
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&sa.attr, &none);
    posix_spawnattr_setsigdefault(&sa.attr, &all);
    if (options.detached) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&sa.attr, flags);

    if (!options.detached) {
        pid_t pid = 0;
        int rc = posix_spawn(&pid, program.c_str(), &fa.actions, &sa.attr, argv.data(), environ);
        if (rc != 0) return make_error(std::string(std::strerror(rc)));
        return static_cast<long>(pid);
    }

    // A detached child must not stay our zombie: spawn it from a short-lived
    // intermediate process that exits at once, so init adopts the child.
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return make_error(std::string(std::strerror(errno)));
    pid_t middle = fork();
    if (middle < 0) {
        close_fd(pipefd[0]);
        close_fd(pipefd[1]);
        return make_error(std::string(std::strerror(errno)));
    }
    if (middle == 0) {
        ::close(pipefd[0]);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, program.c_str(), &fa.actions, &sa.attr, argv.data(), environ);
        long report[2] = {rc, static_cast<long>(pid)};
        (void)!::write(pipefd[1], report, sizeof report);
        _exit(0);
    }
    ::close(pipefd[1]);
    long report[2] = {EIO, 0};
    ssize_t got = ::read(pipefd[0], report, sizeof report);
    ::close(pipefd[0]);
    int status = 0;
    waitpid(middle, &status, 0);
    if (got != static_cast<ssize_t>(sizeof report)) report[0] = EIO;
    if (report[0] != 0) return make_error(std::string(std::strerror(static_cast<int>(report[0]))));
    return report[1];
}

Result<ProcessOutput> run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  std::chrono::milliseconds timeout) {
    std::vector<std::string> storage;
    auto argv = make_argv(program, args, storage);
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        close_fd(out[0]);
        close_fd(out[1]);
        return make_error(std::string(std::strerror(errno)));
    }
    FileActions fa;
    posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa.actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa.actions, err[1], 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &fa.actions, nullptr, argv.data(), environ);
    close_fd(out[1]);
    close_fd(err[1]);
    if (rc != 0) {
        close_fd(out[0]);
        close_fd(err[0]);
        return make_error(std::string(std::strerror(rc)));
    }

    ProcessOutput result;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timed_out = false;
    bool exited = false;
    int status = 0;
    // Reads until the child has ended and its pipes hold nothing more; not to
    // end of file, since a grandchild may keep the pipes open indefinitely.
    while (out[0] >= 0 || err[0] >= 0) {
        if (!exited) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            exited = done == pid;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (!exited && left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int n = ::poll(fds, 2, exited ? 0 : static_cast<int>(std::min<long long>(left.count(), 20)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (exited) break;
            continue;
        }
        int* ends[2] = {&out[0], &err[0]};
        std::string* sinks[2] = {&result.stdout_text, &result.stderr_text};
        for (int i = 0; i < 2; ++i) {
            if (*ends[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = ::read(*ends[i], buf, sizeof buf);
            if (got > 0)
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                close_fd(*ends[i]);
        }
    }
    close_fd(out[0]);
    close_fd(err[0]);
    if (timed_out) kill(pid, SIGKILL);
    if (!exited)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (timed_out) return make_error("the program did not finish in time");
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest(path);
    while (true) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::filesystem::path candidate = std::filesystem::path(dir) / name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

void end_process_now(int status) { std::quick_exit(status); }

void name_current_thread(const char* name) {
    // The kernel refuses names over 15 bytes rather than cutting them.
    char cut[16] = {};
    std::strncpy(cut, name, sizeof(cut) - 1);
    (void)pthread_setname_np(pthread_self(), cut);
}

}  // namespace vorlane
