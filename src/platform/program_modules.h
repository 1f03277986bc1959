#pragma once

// How the two roles of the one executable reach their code. On Linux the
// desktop program (GTK, WebKit, X11, AT-SPI) is a shared module beside the
// executable that only desktop mode loads, and the key sealing and HTTP
// adapters (libsecret, OpenSSL, libcurl) another that host mode loads on the
// first request needing them: a browser's host then maps none of those
// libraries before its first answer. On Windows everything is linked in.

namespace vorlane {

// Runs the desktop program (vorlane_desktop_main) and returns its exit code.
// When its module cannot be loaded, says so on standard error and returns 1.
int run_desktop_program(int argc, char** argv);

}  // namespace vorlane
