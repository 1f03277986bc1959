/* Another program's passive grab of Alt+<key> on the root window, held until
   it is ended; prints READY once the server has granted it. */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
    if (code == 0) return 1;
    unsigned variants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    for (int i = 0; i < 4; ++i)
        XGrabKey(display, code, Mod1Mask | variants[i], DefaultRootWindow(display), False, GrabModeAsync,
                 GrabModeAsync);
    XSync(display, False);
    printf("READY\n");
    fflush(stdout);
    for (;;) pause();
}
