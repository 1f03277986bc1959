#pragma once

// The real executable in host mode, driven through pipes: its own temporary
// home and XDG folders, so nothing touches the user's, and a small fixture
// dictionary in its working folder for when the generated one is not built.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlite3.h>

extern char** environ;

namespace vorlane::test {

inline std::filesystem::path vorlane_exe() { return std::filesystem::path(VORLANE_BINARY_DIR) / "vorlane"; }

// A temporary root holding home/, the XDG folders and resources/lexicon.db.
class HostSandbox {
public:
    HostSandbox() {
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "resources");
        std::ifstream sql_file(std::filesystem::path(VORLANE_SOURCE_DIR) /
                               "tests/native_host/fixture_lexicon.sql");
        std::string sql((std::istreambuf_iterator<char>(sql_file)), std::istreambuf_iterator<char>());
        sqlite3* db = nullptr;
        sqlite3_open((root / "resources" / "lexicon.db").c_str(), &db);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~HostSandbox() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    HostSandbox(const HostSandbox&) = delete;
    HostSandbox& operator=(const HostSandbox&) = delete;

    std::vector<std::string> environment() const {
        std::string home = (root / "home").string();
        return {"HOME=" + home,
                "XDG_CONFIG_HOME=" + config_home.string(),
                "XDG_DATA_HOME=" + home + "/.local/share",
                "TMPDIR=" + root.string(),
                "PATH=/usr/bin:/bin",
                "ASAN_OPTIONS=detect_leaks=1"};
    }
    std::filesystem::path native_host_dir() const { return root / "home/.local/share/Vorlane/native-host"; }
    std::filesystem::path userdata() const { return config_home / "Vorlane" / "userdata.db"; }

    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vorlane-host-" + std::to_string(std::random_device{}()));
    std::filesystem::path config_home = root / "home/.config";
};

inline std::string frame(std::string_view body) {
    std::string out(4, '\0');
    auto n = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    out.append(body);
    return out;
}

class HostProcess {
public:
    HostProcess(const HostSandbox& box, std::vector<std::string> args = {"--native-host"},
                const std::filesystem::path& exe = vorlane_exe()) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addchdir_np(&actions, box.root.c_str());
        std::vector<std::string> argv_text{exe.string()};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text = box.environment();
        std::vector<char*> env;
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        int spawned = posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("spawn");
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~HostProcess() {
        close_input();
        if (m_out >= 0) close(m_out);
        if (m_pid > 0 && !m_exit) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(m_in, bytes.data(), bytes.size());
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    bool send(std::string_view body) { return write(frame(body)); }
    // The browser goes away without closing our input first.
    void close_output() {
        if (m_out >= 0) close(m_out);
        m_out = -1;
    }
    void close_input() {
        if (m_in >= 0) close(m_in);
        m_in = -1;
    }

    // The next answer body; nullopt when the output ends first or nothing
    // arrives in time.
    std::optional<std::string> answer(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::string head = read_bytes(4, timeout);
        if (head.size() < 4) return std::nullopt;
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[i])) << (8 * i);
        std::string body = read_bytes(n, timeout);
        if (body.size() < n) return std::nullopt;
        return body;
    }
    std::optional<std::string> ask(std::string_view body) {
        if (!send(body)) return std::nullopt;
        return answer();
    }
    // Everything still written until the output closes.
    std::string rest(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return read_bytes(SIZE_MAX, timeout);
    }
    // The exit status once the process ended; -1 when it did not in time.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        auto until = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            pid_t got = waitpid(m_pid, &status, WNOHANG);
            if (got == m_pid) {
                m_exit = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(2000);
        }
        return -1;
    }
    pid_t pid() const { return m_pid; }

private:
    std::string read_bytes(std::size_t want, std::chrono::milliseconds timeout) {
        std::string out;
        auto until = std::chrono::steady_clock::now() + timeout;
        char buffer[65536];
        while (out.size() < want) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            ssize_t n = ::read(m_out, buffer, std::min(sizeof(buffer), want - out.size()));
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_exit = false;
};

}  // namespace vorlane::test
