// Preloaded into the desktop program by desktop_bench.py: writes when the
// program reaches main, when its desktop module has loaded, when GTK is up,
// when each web view starts its page, when each page commits and finishes
// loading, and when the first call of a page comes in, one line per mark into the file named by
// VORLANE_TIMELINE ("<mark> <window title> <CLOCK_MONOTONIC ns>").
//
// Nothing here is linked against GTK or WebKit: the module loads them
// privately, so their functions are looked up in the libraries it loaded.

#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): glibc's switch for RTLD_NEXT
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void* gpointer;
typedef int gboolean;
typedef unsigned int guint;
typedef unsigned long gulong;

static int g_fd = -1;

static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void mark(const char* what, const char* title) {
    if (g_fd < 0) return;
    char line[256];
    int n = snprintf(line, sizeof line, "%s\t%s\t%lld\n", what, title ? title : "-", now_ns());
    if (n > 0) (void)!write(g_fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
}

__attribute__((constructor)) static void open_timeline(void) {
    const char* path = getenv("VORLANE_TIMELINE");
    // Only the program itself: its web and network processes inherit the
    // environment but are not what is timed.
    if (!path || getenv("VORLANE_TIMELINE_SEEN")) return;
    setenv("VORLANE_TIMELINE_SEEN", "1", 1);
    unsetenv("LD_PRELOAD");
    g_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// ---- main

typedef int (*main_fn)(int, char**, char**);
static main_fn g_main;

static int timed_main(int argc, char** argv, char** envp) {
    mark("main", NULL);
    return g_main(argc, argv, envp);
}

// The C library's own entry is interposed to mark the moment main is called.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
int __libc_start_main(main_fn main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
    typedef int (*start_fn)(main_fn, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);
    start_fn real = (start_fn)dlsym(RTLD_NEXT, "__libc_start_main");
    g_main = main;
    return real(timed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

// ---- the desktop module

void* dlopen(const char* file, int mode) {
    typedef void* (*dlopen_fn)(const char*, int);
    static dlopen_fn real;
    if (!real) real = (dlopen_fn)dlsym(RTLD_NEXT, "dlopen");
    void* handle = real(file, mode);
    if (file && strstr(file, "vorlane-desktop")) mark("module", NULL);
    return handle;
}

// ---- GTK and WebKit, through the module's own copies

static void* lib_symbol(const char* lib, const char* name) {
    void* handle = dlopen(lib, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : NULL;
}

#define GTK "libgtk-3.so.0"
#define GOBJECT "libgobject-2.0.so.0"
#define WEBKIT "libwebkit2gtk-4.1.so.0"

static const char* title_of(gpointer view) {
    gpointer (*toplevel)(gpointer) = lib_symbol(GTK, "gtk_widget_get_toplevel");
    const char* (*title)(gpointer) = lib_symbol(GTK, "gtk_window_get_title");
    if (!toplevel || !title) return NULL;
    gpointer window = toplevel(view);
    return window && window != view ? title(window) : NULL;
}

int gtk_init_check(int* argc, char*** argv) {
    int (*real)(int*, char***) = dlsym(RTLD_NEXT, "gtk_init_check");
    if (!real) real = lib_symbol(GTK, "gtk_init_check");
    int ok = real ? real(argc, argv) : 0;
    mark("gtk", NULL);
    return ok;
}

enum { LOAD_STARTED, LOAD_REDIRECTED, LOAD_COMMITTED, LOAD_FINISHED };

static void on_load_changed(gpointer view, int event, gpointer data) {
    (void)data;
    if (event == LOAD_COMMITTED) mark("committed", title_of(view));
    if (event == LOAD_FINISHED) mark("finished", title_of(view));
}

// A page's call reaches the program as a JavaScript value that the bridge
// first asks whether it is a string.
gboolean jsc_value_is_string(gpointer value) {
    gboolean (*real)(gpointer) = dlsym(RTLD_NEXT, "jsc_value_is_string");
    if (!real) real = lib_symbol("libjavascriptcoregtk-4.1.so.0", "jsc_value_is_string");
    static int called;
    if (!called) {
        called = 1;
        mark("call", NULL);
    }
    return real ? real(value) : 0;
}

#define MAX_VIEWS 8
static gpointer g_views[MAX_VIEWS];
static int g_view_count;

void webkit_web_view_load_uri(gpointer view, const char* uri) {
    void (*real)(gpointer, const char*) = dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
    if (!real) real = lib_symbol(WEBKIT, "webkit_web_view_load_uri");
    int known = 0;
    for (int i = 0; i < g_view_count; ++i) known |= g_views[i] == view;
    if (!known && g_view_count < MAX_VIEWS) {
        gulong (*connect)(gpointer, const char*, void*, gpointer, void*, int) =
            lib_symbol(GOBJECT, "g_signal_connect_data");
        if (connect) connect(view, "load-changed", (void*)on_load_changed, NULL, NULL, 0);
        g_views[g_view_count++] = view;
    }
    mark("load", title_of(view));
    if (real) real(view, uri);
}
