#include "platform/linux/instance_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/json.h"

namespace vorlane::instance_socket {

namespace {

bool private_folder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // Not followed: a link or a folder someone else made could point the
    // socket anywhere.
    if (::lstat(dir.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The temporary folder as GLib names it, so the executable and the GTK shell
// agree without the executable loading GLib.
std::string temporary_folder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// The message a later start sends, kept within the limit the first reads.
std::string hand_over_message(const std::vector<std::string>& args) {
    std::string cwd;
    if (char* dir = ::getcwd(nullptr, 0)) {
        cwd = dir;
        std::free(dir);
    }
    HostJson message = {{"args", HostJson::array()}, {"cwd", cwd}};
    std::string text = compact_json(message);
    if (text.size() > kMessageLimit) {
        message["cwd"] = "";
        text = compact_json(message);
    }
    for (const auto& arg : args) {
        message["args"].push_back(arg);
        std::string longer = compact_json(message);
        if (longer.size() > kMessageLimit) break;
        text = std::move(longer);
    }
    return text;
}

bool write_all(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string socket_path(const std::string& identifier) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (runtime && *runtime == '/') {
        dir = runtime;
    } else {
        dir = temporary_folder() + "/" + identifier + "-" + std::to_string(::getuid());
        if (!private_folder(dir)) return {};
    }
    return dir + "/" + identifier + ".instance";
}

bool address_of(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool same_user(int fd) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::getuid();
}

Connect connect_listener(const std::string& path, int& out) {
    sockaddr_un address;
    if (!address_of(path, address)) return Connect::Failed;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Connect::Failed;
    int connected;
    do connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        const int error = errno;
        ::close(fd);
        return error == ECONNREFUSED || error == ENOENT ? Connect::NoListener : Connect::Failed;
    }
    if (!same_user(fd)) {
        ::close(fd);
        return Connect::Failed;
    }
    out = fd;
    return Connect::Listener;
}

void hand_over(int fd, const std::vector<std::string>& args) {
    write_all(fd, hand_over_message(args));
    ::shutdown(fd, SHUT_WR);
    // Waits, briefly, until the first start has read it all.
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, kHandOverMilliseconds) > 0) {
        char ack = 0;
        (void)!::read(fd, &ack, 1);
    }
    ::close(fd);
}

bool hand_over_to_running(const std::string& identifier, const std::vector<std::string>& args) {
    const std::string path = socket_path(identifier);
    sockaddr_un address;
    if (!address_of(path, address)) return false;
    int connection = -1;
    {
        // In turn with the guard, which closes its socket under this lock as
        // it ends: a listener found here is not one about to go away.
        const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock >= 0)
            while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
            }
        const Connect found = connect_listener(path, connection);
        if (lock >= 0) ::close(lock);
        if (found != Connect::Listener) return false;
    }
    hand_over(connection, args);
    return true;
}

}  // namespace vorlane::instance_socket
