// The single-instance guard: a Unix socket in the user's runtime folder. The
// first start listens; a later start connects, hands over its arguments and
// working directory, and ends. No session bus needed. The connecting half is
// shared with the executable, which tries it before loading the desktop
// module (platform/linux/instance_socket.h).

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/linux/instance_socket.h"
#include "shell/gtk/gtk_shell.h"

namespace vorlane::gtk {

namespace {

using instance_socket::address_of;
using instance_socket::Connect;
using instance_socket::connect_listener;
using instance_socket::hand_over;
using instance_socket::kHandOverMilliseconds;
using instance_socket::kMessageLimit;
using instance_socket::same_user;

// Starts take turns at testing for a listener and taking its place: without
// this, a start that found none could remove the socket another had bound a
// moment before, and both would run as the first.
class ClaimLock {
public:
    explicit ClaimLock(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (m_fd < 0) return;
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~ClaimLock() { release(); }
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;
    void release() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

}  // namespace

std::string single_instance_socket_path(const std::string& identifier) {
    return instance_socket::socket_path(identifier);
}

struct SingleInstance::Client {
    SingleInstance* owner = nullptr;
    int fd = -1;
    guint watch = 0;
    guint timeout = 0;
    std::string data;
};

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
    for (auto& client : m_clients) {
        if (client->watch) g_source_remove(client->watch);
        if (client->timeout) g_source_remove(client->timeout);
        ::close(client->fd);
    }
    if (m_watch) g_source_remove(m_watch);
    if (m_listen_fd >= 0) {
        // In turn with the starts: one that found this socket closed may
        // already have bound its own under the same name.
        ClaimLock lock(m_path + ".lock");
        ::close(m_listen_fd);
        ::unlink(m_path.c_str());
    }
}

bool SingleInstance::claim(const std::string& identifier, const std::vector<std::string>& args,
                           SecondInstanceHandler handler) {
    if (m_listen_fd >= 0) return true;
    const std::string path = single_instance_socket_path(identifier);
    sockaddr_un address;
    // Without a private place for the socket there is no guard: this start runs.
    if (!address_of(path, address)) return true;
    ClaimLock lock(path + ".lock");
    int connection = -1;
    switch (connect_listener(path, connection)) {
        case Connect::Listener:
            // The running start has the connection queued: the turn is over,
            // the message goes at the first start's pace.
            lock.release();
            hand_over(connection, args);
            return false;
        case Connect::Failed:
            return true;
        case Connect::NoListener:
            break;
    }
    // A socket nobody listens on is left from a start that ended.
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    const mode_t mask = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(mask);
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return true;
    }
    m_listen_fd = fd;
    m_path = path;
    m_handler = std::move(handler);
    m_watch = g_unix_fd_add(fd, G_IO_IN, on_accept, this);
    return true;
}

gboolean SingleInstance::on_accept(gint fd, GIOCondition, gpointer self) {
    auto* guard = static_cast<SingleInstance*>(self);
    for (;;) {
        const int client_fd = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client_fd < 0) break;
        if (!same_user(client_fd)) {
            ::close(client_fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->owner = guard;
        client->fd = client_fd;
        client->watch = g_unix_fd_add(client_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                      on_client, client.get());
        client->timeout = g_timeout_add(kHandOverMilliseconds, on_client_timeout, client.get());
        guard->m_clients.push_back(std::move(client));
    }
    return G_SOURCE_CONTINUE;
}

gboolean SingleInstance::on_client(gint fd, GIOCondition, gpointer data) {
    auto* client = static_cast<Client*>(data);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            client->data.append(buffer, static_cast<std::size_t>(n));
            if (client->data.size() > kMessageLimit) {
                client->watch = 0;
                client->owner->finish(client, false);
                return G_SOURCE_REMOVE;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
        // End of the message (or a broken connection).
        client->watch = 0;
        client->owner->finish(client, n == 0);
        return G_SOURCE_REMOVE;
    }
}

gboolean SingleInstance::on_client_timeout(gpointer data) {
    auto* client = static_cast<Client*>(data);
    client->timeout = 0;
    client->owner->finish(client, false);
    return G_SOURCE_REMOVE;
}

void SingleInstance::finish(Client* client, bool deliver) {
    if (client->watch) g_source_remove(client->watch);
    if (client->timeout) g_source_remove(client->timeout);
    std::vector<std::string> args;
    std::string cwd;
    bool valid = false;
    if (deliver) {
        (void)!::write(client->fd, "\n", 1);
        auto message = nlohmann::json::parse(client->data, nullptr, false);
        if (message.is_object() && message.contains("args") && message["args"].is_array()) {
            valid = true;
            for (const auto& arg : message["args"])
                if (arg.is_string()) args.push_back(arg.get<std::string>());
            if (message.contains("cwd") && message["cwd"].is_string())
                cwd = message["cwd"].get<std::string>();
        }
    }
    ::close(client->fd);
    std::erase_if(m_clients, [client](const auto& c) { return c.get() == client; });
    if (valid && m_handler) m_handler(std::move(args), std::move(cwd));
}

}  // namespace vorlane::gtk
