/* A clipboard owner that behaves as slow or unusual applications do.
 *
 *   vorlane-test-clip-owner [delay MS] [silent] [many N] [text-last] [copier] TARGET=FILE...
 *       Owns CLIPBOARD with those targets (bytes from the files, type the
 *       target, 8-bit). "delay" answers every request MS late, "silent" never
 *       answers, "many N" also offers N small targets x-many-0..N-1 (bytes
 *       "m<i>"), listed before the file targets with "text-last". "copier"
 *       is an application instead: a window "vorlane copier" that takes
 *       CLIPBOARD with the targets only when Ctrl+C is pressed in it,
 *       printing "COPIED". Prints "READY", and "CLEARED" when another client
 *       takes the selection. Data is sent whole (no INCR): keep the files
 *       small.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct {
    Atom atom;
    char* bytes;
    long size;
} Item;

static char* read_file(const char* path, long* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    *size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* bytes = malloc((size_t)*size + 1);
    if (fread(bytes, 1, (size_t)*size, f) != (size_t)*size) *size = 0;
    fclose(f);
    return bytes;
}

// A requestor that went away while we were slow to answer (killed, say)
// makes our reply fail; an application carries on, and so does this one.
static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    XSetErrorHandler(ignore_errors);
    int delay_ms = 0, silent = 0, many = 0, copier = 0, text_last = 0;
    Item* items = calloc((size_t)argc + 1, sizeof(Item));
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "delay") == 0 && i + 1 < argc) {
            delay_ms = atoi(argv[++i]);
        } else if (strcmp(argv[i], "silent") == 0) {
            silent = 1;
        } else if (strcmp(argv[i], "copier") == 0) {
            copier = 1;
        } else if (strcmp(argv[i], "text-last") == 0) {
            text_last = 1;
        } else if (strcmp(argv[i], "many") == 0 && i + 1 < argc) {
            many = atoi(argv[++i]);
        } else {
            char* eq = strrchr(argv[i], '=');
            if (!eq) return 2;
            *eq = '\0';
            items[count].atom = XInternAtom(d, argv[i], False);
            items[count].bytes = read_file(eq + 1, &items[count].size);
            if (!items[count].bytes) return 2;
            ++count;
        }
    }
    Atom* many_atoms = calloc((size_t)many + 1, sizeof(Atom));
    if (many > 0) {
        char** names = calloc((size_t)many, sizeof(char*));
        for (int i = 0; i < many; ++i) {
            names[i] = malloc(32);
            snprintf(names[i], 32, "x-many-%d", i);
        }
        XInternAtoms(d, names, many, False, many_atoms);
    }
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False);
    Window w;
    if (copier) {
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 300, 100, 0, 0, WhitePixel(d, 0));
        XStoreName(d, w, "vorlane copier");
        long pid = (long)getpid();
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        (unsigned char*)&pid, 1);
        XSelectInput(d, w, KeyPressMask);
        XMapWindow(d, w);
        XSync(d, False);
    } else {
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        if (XGetSelectionOwner(d, clipboard) != w) return 3;
    }
    printf("READY\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyPress) {
            if ((e.xkey.state & ControlMask) && XLookupKeysym(&e.xkey, 0) == XK_c) {
                XSetSelectionOwner(d, clipboard, w, e.xkey.time);
                if (XGetSelectionOwner(d, clipboard) == w) {
                    printf("COPIED\n");
                    fflush(stdout);
                }
            }
            continue;
        }
        if (e.type == SelectionClear) {
            printf("CLEARED\n");
            fflush(stdout);
            continue;
        }
        if (e.type != SelectionRequest || silent) continue;
        XSelectionRequestEvent* r = &e.xselectionrequest;
        if (delay_ms > 0) usleep((useconds_t)delay_ms * 1000);
        Atom property = r->property != None ? r->property : r->target;
        int served = 0;
        if (r->target == targets) {
            long* list = calloc((size_t)count + (size_t)many + 1, sizeof(long));
            int n = 0;
            list[n++] = (long)targets;
            if (!text_last)
                for (int i = 0; i < count; ++i) list[n++] = (long)items[i].atom;
            for (int i = 0; i < many; ++i) list[n++] = (long)many_atoms[i];
            if (text_last)
                for (int i = 0; i < count; ++i) list[n++] = (long)items[i].atom;
            XChangeProperty(d, r->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char*)list, n);
            free(list);
            served = 1;
        }
        for (int i = 0; i < count && !served; ++i) {
            if (items[i].atom != r->target) continue;
            XChangeProperty(d, r->requestor, property, r->target, 8, PropModeReplace,
                            (unsigned char*)items[i].bytes, (int)items[i].size);
            served = 1;
        }
        for (int i = 0; i < many && !served; ++i) {
            if (many_atoms[i] != r->target) continue;
            char bytes[32];
            int n = snprintf(bytes, sizeof bytes, "m%d", i);
            XChangeProperty(d, r->requestor, property, r->target, 8, PropModeReplace, (unsigned char*)bytes,
                            n);
            served = 1;
        }
        XSelectionEvent reply = {0};
        reply.type = SelectionNotify;
        reply.requestor = r->requestor;
        reply.selection = r->selection;
        reply.target = r->target;
        reply.time = r->time;
        reply.property = served ? property : None;
        XSendEvent(d, r->requestor, False, NoEventMask, (XEvent*)&reply);
        XFlush(d);
    }
}
