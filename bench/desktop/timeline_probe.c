// Preloaded into the desktop program by desktop_bench.py: writes when the
// program reaches main, when its desktop module has loaded, when GTK is up,
// when each web view starts its page, and when each page commits, finishes
// loading and makes its first call, one line per mark into the file named by
// VORLANE_TIMELINE ("<mark> <window title> <CLOCK_MONOTONIC ns>").
//
// Nothing here is linked against GTK or WebKit: the module loads them
// privately, so their functions are looked up in the libraries it loaded.

#define _GNU_SOURCE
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
typedef unsigned long GType;
typedef struct {
    GType g_type;
    unsigned long long data[2];
} GValue;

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

#define MAX_VIEWS 8
static gpointer g_views[MAX_VIEWS];
static gpointer g_contents[MAX_VIEWS];
static int g_called[MAX_VIEWS];
static int g_view_count;

static gboolean on_script_message(gpointer hint, guint n, const GValue* values, gpointer data) {
    (void)hint;
    (void)data;
    gpointer (*object_of)(const GValue*) = lib_symbol(GOBJECT, "g_value_get_object");
    if (!object_of || n < 1) return 1;
    gpointer content = object_of(&values[0]);
    for (int i = 0; i < g_view_count; ++i) {
        if (g_contents[i] == content && !g_called[i]) {
            g_called[i] = 1;
            mark("call", title_of(g_views[i]));
        }
    }
    return 1;  // stays installed
}

void webkit_web_view_load_uri(gpointer view, const char* uri) {
    void (*real)(gpointer, const char*) = dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
    if (!real) real = lib_symbol(WEBKIT, "webkit_web_view_load_uri");
    int known = 0;
    for (int i = 0; i < g_view_count; ++i) known |= g_views[i] == view;
    if (!known && g_view_count < MAX_VIEWS) {
        gulong (*connect)(gpointer, const char*, void*, gpointer, void*, int) =
            lib_symbol(GOBJECT, "g_signal_connect_data");
        gpointer (*content_of)(gpointer) = lib_symbol(WEBKIT, "webkit_web_view_get_user_content_manager");
        GType (*content_type)(void) = lib_symbol(WEBKIT, "webkit_user_content_manager_get_type");
        guint (*lookup)(const char*, GType) = lib_symbol(GOBJECT, "g_signal_lookup");
        gulong (*hook)(guint, unsigned, void*, gpointer, void*) =
            lib_symbol(GOBJECT, "g_signal_add_emission_hook");
        if (connect) connect(view, "load-changed", (void*)on_load_changed, NULL, NULL, 0);
        g_views[g_view_count] = view;
        g_contents[g_view_count] = content_of ? content_of(view) : NULL;
        static int hooked;
        if (!hooked && lookup && hook && content_type) {
            guint id = lookup("script-message-with-reply-received", content_type());
            if (id) hook(id, 0, (void*)on_script_message, NULL, NULL);
            hooked = 1;
        }
        ++g_view_count;
    }
    mark("load", title_of(view));
    if (real) real(view, uri);
}
