#pragma once

// The client half of the desktop program's single-instance guard (a Unix
// socket in the user's runtime folder), libc only: the executable uses it to
// hand a second start over before it loads the desktop module, and the
// guard in the GTK shell for the same hand-over when two starts race.

#include <sys/un.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vorlane::instance_socket {

// The longest message a start sends and the first start reads.
inline constexpr std::size_t kMessageLimit = 64 * 1024;
// How long either side waits for the other during a hand-over.
inline constexpr int kHandOverMilliseconds = 2000;

// The socket keyed by `identifier` and the user; empty when no private
// folder for it exists.
std::string socket_path(const std::string& identifier);

bool address_of(const std::string& path, sockaddr_un& address);

// The peer of a connected socket runs as this process's user.
bool same_user(int fd);

enum class Connect { Listener, NoListener, Failed };

// Connects to the running start's socket; on Listener, `out` is the connection.
Connect connect_listener(const std::string& path, int& out);

// Sends the arguments and working directory, waits briefly until the running
// start has read them, and closes `fd`.
void hand_over(int fd, const std::vector<std::string>& args);

// When a start of `identifier` already runs for this user, hands `args` over
// to it and returns true; otherwise (none, or none that can be trusted)
// returns false and this start goes on as the guard would decide.
bool hand_over_to_running(const std::string& identifier, const std::vector<std::string>& args);

}  // namespace vorlane::instance_socket
