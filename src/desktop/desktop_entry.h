#pragma once

// The desktop program's entry. On Linux it is the one symbol the desktop
// module (libvorlane-desktop.so) exports; the executable finds it with dlsym.
extern "C" int vorlane_desktop_main(int argc, char** argv);
