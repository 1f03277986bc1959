#pragma once

// The session-bus address the desktop program sets when it finds no session
// bus, so that nothing it loads starts one (with the accessibility bus and its
// registry, which would outlive it). Whoever reads the address must take it
// as "no bus": libdbus aborts the process on a connection that never came.

namespace vorlane {

inline constexpr const char* kNoSessionBusAddress = "unix:path=/nonexistent/vorlane-no-session-bus";

}  // namespace vorlane
