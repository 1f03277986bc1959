/* A minimal clipboard manager for the X11 tests (ICCCM SAVE_TARGETS):
 * owns CLIPBOARD_MANAGER, prints "READY"; on SAVE_TARGETS it fetches every
 * target of CLIPBOARD from the current owner, takes CLIPBOARD itself and
 * serves the copies, then prints "SAVED". Small data only (no INCR). */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_ITEMS 64

typedef struct {
    Atom target, type;
    int format;
    unsigned char* data;
    unsigned long count;
} Item;

static Display* d;
static Window w;
static Item items[MAX_ITEMS];
static int item_count;
static Atom a_clipboard, a_manager, a_targets, a_save, a_multiple, a_timestamp, a_prop, a_incr;

static int ignore(Display* display, XErrorEvent* e) {
    (void)display;
    (void)e;
    return 0;
}

static int convert(Atom target, Atom* type, int* format, unsigned char** data, unsigned long* count) {
    XConvertSelection(d, a_clipboard, target, a_prop, w, CurrentTime);
    XEvent e;
    for (;;) {
        XNextEvent(d, &e);
        if (e.type == SelectionNotify && e.xselection.requestor == w) break;
        if (e.type == SelectionRequest) {
            /* not serving anything yet */
            XSelectionEvent reply = {SelectionNotify,
                                     0,
                                     True,
                                     d,
                                     e.xselectionrequest.requestor,
                                     e.xselectionrequest.selection,
                                     e.xselectionrequest.target,
                                     None,
                                     e.xselectionrequest.time};
            XSendEvent(d, reply.requestor, False, 0, (XEvent*)&reply);
        }
    }
    if (e.xselection.property == None) return 0;
    unsigned long after = 0;
    XGetWindowProperty(d, w, a_prop, 0, 1 << 22, True, AnyPropertyType, type, format, count, &after, data);
    return *type != None && *type != a_incr;
}

static void save_all(void) {
    Atom type;
    int format;
    unsigned char* data;
    unsigned long count;
    if (!convert(a_targets, &type, &format, &data, &count)) return;
    Atom* targets = (Atom*)data;
    for (unsigned long i = 0; i < count && item_count < MAX_ITEMS; ++i) {
        if (targets[i] == a_targets || targets[i] == a_multiple || targets[i] == a_timestamp ||
            targets[i] == a_save)
            continue;
        Item* it = &items[item_count];
        if (convert(targets[i], &it->type, &it->format, &it->data, &it->count)) {
            it->target = targets[i];
            ++item_count;
        }
    }
    XFree(data);
    XSetSelectionOwner(d, a_clipboard, w, CurrentTime);
}

static void serve(XSelectionRequestEvent* req) {
    XSelectionEvent reply = {SelectionNotify, 0,           True, d,        req->requestor,
                             req->selection,  req->target, None, req->time};
    Atom property = req->property != None ? req->property : req->target;
    if (req->selection == a_manager && req->target == a_save) {
        save_all();
        reply.property = property;
        printf("SAVED\n");
        fflush(stdout);
    } else if (req->selection == a_clipboard && req->target == a_targets) {
        Atom list[MAX_ITEMS + 1];
        list[0] = a_targets;
        for (int i = 0; i < item_count; ++i) list[i + 1] = items[i].target;
        XChangeProperty(d, req->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char*)list,
                        item_count + 1);
        reply.property = property;
    } else if (req->selection == a_clipboard) {
        for (int i = 0; i < item_count; ++i) {
            if (items[i].target != req->target) continue;
            XChangeProperty(d, req->requestor, property, items[i].type, items[i].format, PropModeReplace,
                            items[i].data, (int)items[i].count);
            reply.property = property;
        }
    }
    XSendEvent(d, req->requestor, False, 0, (XEvent*)&reply);
    XFlush(d);
}

int main(void) {
    d = XOpenDisplay(NULL);
    if (!d) return 1;
    XSetErrorHandler(ignore);
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    a_clipboard = XInternAtom(d, "CLIPBOARD", False);
    a_manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    a_targets = XInternAtom(d, "TARGETS", False);
    a_save = XInternAtom(d, "SAVE_TARGETS", False);
    a_multiple = XInternAtom(d, "MULTIPLE", False);
    a_timestamp = XInternAtom(d, "TIMESTAMP", False);
    a_prop = XInternAtom(d, "MANAGER_DATA", False);
    a_incr = XInternAtom(d, "INCR", False);
    XSetSelectionOwner(d, a_manager, w, CurrentTime);
    if (XGetSelectionOwner(d, a_manager) != w) return 1;
    printf("READY\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest) serve(&e.xselectionrequest);
    }
}
