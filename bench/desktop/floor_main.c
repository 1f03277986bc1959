// The floors under the desktop program, with one WebKitGTK view configured as
// the program's views are (no acceleration, no JIT, document-viewer cache, no
// GL driver in its own process).
// desktop_bench.py times them like the program.
//
// Without an argument: a bare window showing a trivial page once it has
// loaded, the floor under the program's start.
//
// --card: the floor under a hot-key card. A small undecorated window with a
// trivial page, made and loaded at start but not shown; Alt+D, grabbed on the
// root window, puts new text into the page, moves the window near the pointer
// and shows and presents it, as the program shows its card; Escape hides it
// (gtk_widget_hide). It prints "Ready" once the page has loaded and the key is
// grabbed. With --warm the window is mapped once at start where no screen is,
// until its page has drawn, and hidden again before "Ready". With --fit the
// card takes its content's height, as the program's card does: each look-up's
// text is of another length, the page reports its height as it puts the text
// in, and the window is resized to it.
// FLOOR_MARKS=path writes when each step happened, on the monotonic clock.

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
    (void)view;
    if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(GTK_WIDGET(window));
}

static WebKitWebView* configured_view(void) {
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
}

static int start_floor(void) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "WebKit floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 920, 620);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget* view = GTK_WIDGET(configured_view());
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), window);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(
        WEBKIT_WEB_VIEW(view),
        "<!doctype html><html><body style=\"margin:0;background:#fafafa;font:14px sans-serif\">"
        "<div style=\"width:200px;height:620px;background:#18181b\"></div>"
        "<p style=\"position:absolute;left:240px;top:40px\">A trivial page</p></body></html>",
        NULL);
    gtk_main();
    return 0;
}

// ---- the card

enum { kCardWidth = 400, kCardHeight = 480 };

typedef struct {
    GtkWindow* window;
    WebKitWebView* view;
    gboolean activate_on_map;
    gboolean fit;
    guint looks;
    FILE* marks;
} Card;

static void mark(Card* card, const char* what) {
    if (!card->marks) return;
    fprintf(card->marks, "%s\t%lld\n", what, (long long)g_get_monotonic_time() * 1000);
    fflush(card->marks);
}

static guint32 server_time(Card* card) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(card->window));
    return gdk_window ? gdk_x11_get_server_time(gdk_window) : GDK_CURRENT_TIME;
}

static void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
    mark(data, "script");
    if (value) g_object_unref(value);
}

static void put_new_text(Card* card) {
    // A look-up replaces the card's words: a different text each time, long
    // enough that the new picture differs from the one shown before.
    static const char* words[] = {"quick", "brown", "lazy", "great"};
    const char* word = words[card->looks++ % G_N_ELEMENTS(words)];
    // Fitted, consecutive cards differ in height: one to four senses.
    char* script = g_strdup_printf(
        "document.getElementById('word').textContent = '%s';"
        "document.getElementById('sense').textContent = ('Look-up %u: %s, as in a %s fox, a %s dog and a %s "
        "day; the sense of %s that this card shows, over several lines of text. ').repeat(%u);%s",
        word, card->looks, word, word, word, word, word, card->fit ? card->looks % 4 + 1 : 1,
        card->fit ? "window.webkit.messageHandlers.height.postMessage("
                    "Math.ceil(document.getElementById('card').getBoundingClientRect().height));"
                  : "");
    webkit_web_view_evaluate_javascript(card->view, script, -1, NULL, NULL, NULL, on_script_done, card);
    g_free(script);
}

static void show_card(Card* card) {
    GtkWidget* widget = GTK_WIDGET(card->window);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, NULL, &x, &y);
    // Below and right of the pointer, kept whole on its monitor.
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_point(display, x, y), &area);
    gtk_window_move(card->window, CLAMP(x + 12, area.x, area.x + area.width - kCardWidth),
                    CLAMP(y + 16, area.y, area.y + area.height - kCardHeight));
    // As the program presents its card: with a fresh server time, so
    // focus-stealing prevention lets it take the keys, and again once mapped,
    // as a window manager activates only mapped windows.
    card->activate_on_map = !gtk_widget_get_visible(widget);
    gtk_window_present_with_time(card->window, server_time(card));
    mark(card, "shown");
}

// As the program sizes its card: the request changes with the size, since GTK
// ignores a resize of a window the user cannot resize otherwise.
static void on_height(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer data) {
    (void)content;
    Card* card = data;
    const int height =
        CLAMP(jsc_value_to_int32(webkit_javascript_result_get_js_value(result)), 120, kCardHeight);
    mark(card, "height");
    gtk_widget_set_size_request(GTK_WIDGET(card->window), kCardWidth, height);
    gtk_window_resize(card->window, kCardWidth, height);
}

static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer data) {
    (void)widget;
    (void)event;
    Card* card = data;
    mark(card, "map");
    if (card->activate_on_map) {
        card->activate_on_map = FALSE;
        gtk_window_present_with_time(card->window, server_time(card));
    }
    return FALSE;
}

static gboolean on_view_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    (void)widget;
    (void)cr;
    mark(data, "draw");
    return FALSE;
}

static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    Card* card = data;
    card->activate_on_map = FALSE;
    gtk_widget_hide(widget);
    return TRUE;
}

// The grabbed key reaches the root window's filter, ahead of GDK.
static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent* event, gpointer data) {
    (void)event;
    Card* card = data;
    if (((XEvent*)xevent)->type != KeyPress) return GDK_FILTER_CONTINUE;
    mark(card, "key");
    put_new_text(card);
    show_card(card);
    return GDK_FILTER_REMOVE;
}

static gboolean grab_alt_d(Card* card) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(gdk_display)) return FALSE;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    const KeyCode code = XKeysymToKeycode(display, XK_d);
    // The grab holds whatever lock keys are on: NumLock (Mod2 here) and
    // CapsLock each make another modifier state.
    const unsigned variants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    gdk_x11_display_error_trap_push(gdk_display);
    for (size_t i = 0; i < G_N_ELEMENTS(variants); ++i)
        XGrabKey(display, code, Mod1Mask | variants[i], DefaultRootWindow(display), False, GrabModeAsync,
                 GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(gdk_display)) return FALSE;
    gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, card);
    return TRUE;
}

static void ready(void) {
    printf("Ready\n");
    fflush(stdout);
}

static void on_warmed(GObject* view, GAsyncResult* result, gpointer data) {
    Card* card = data;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, NULL);
    if (value) g_object_unref(value);
    GtkWidget* widget = GTK_WIDGET(card->window);
    gtk_widget_hide(widget);
    gdk_window_set_override_redirect(gtk_widget_get_window(widget), FALSE);
    ready();
}

// Mapped once where no screen is, with no window manager asked (override
// redirect: placed exactly, never managed, never focused), until the page has
// drawn two frames: GTK's first showing of the window and the page's first
// render are done before the first look-up.
static void warm(Card* card) {
    GtkWidget* widget = GTK_WIDGET(card->window);
    gtk_widget_realize(widget);
    gdk_window_set_override_redirect(gtk_widget_get_window(widget), TRUE);
    gtk_window_move(card->window, -4 * kCardWidth, -4 * kCardHeight);
    gtk_widget_show(widget);
    webkit_web_view_call_async_javascript_function(
        card->view, "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))", -1,
        NULL, NULL, NULL, NULL, on_warmed, card);
}

typedef struct {
    Card* card;
    gboolean warm;
} Start;

static void on_card_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    if (event != WEBKIT_LOAD_FINISHED) return;
    Start* start = data;
    if (!grab_alt_d(start->card)) {
        fprintf(stderr, "card floor: Alt+D could not be grabbed\n");
        gtk_main_quit();
        return;
    }
    if (start->warm) {
        warm(start->card);
    } else {
        ready();
    }
}

static int start_card(gboolean warmed, gboolean fit) {
    static Card card;
    static Start start;
    start.card = &card;
    start.warm = warmed;
    card.fit = fit;
    const char* marks = g_getenv("FLOOR_MARKS");
    if (marks && *marks) card.marks = fopen(marks, "w");

    card.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWidget* widget = GTK_WIDGET(card.window);
    gtk_window_set_title(card.window, "WebKit card floor");
    gtk_window_set_decorated(card.window, FALSE);
    gtk_window_set_resizable(card.window, FALSE);
    gtk_window_set_default_size(card.window, kCardWidth, kCardHeight);
    gtk_widget_set_size_request(widget, kCardWidth, kCardHeight);
    // The program's card: above other windows, out of the task bar.
    gtk_window_set_keep_above(card.window, TRUE);
    gtk_window_set_skip_taskbar_hint(card.window, TRUE);
    gtk_window_set_skip_pager_hint(card.window, TRUE);
    gtk_window_set_type_hint(card.window, GDK_WINDOW_TYPE_HINT_UTILITY);
    card.view = configured_view();
    if (fit) {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(card.view);
        g_signal_connect(content, "script-message-received::height", G_CALLBACK(on_height), &card);
        webkit_user_content_manager_register_script_message_handler(content, "height");
    }
    gtk_container_add(GTK_CONTAINER(card.window), GTK_WIDGET(card.view));
    gtk_widget_show(GTK_WIDGET(card.view));
    g_signal_connect(card.view, "load-changed", G_CALLBACK(on_card_loaded), &start);
    g_signal_connect_after(card.view, "draw", G_CALLBACK(on_view_draw), &card);
    g_signal_connect(widget, "map-event", G_CALLBACK(on_map), &card);
    g_signal_connect(widget, "key-press-event", G_CALLBACK(on_key), &card);
    g_signal_connect(widget, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(
        card.view,
        "<!doctype html><html><body style=\"margin:0;background:#fafafa;color:#18181b;font:16px sans-serif\">"
        "<div id=\"card\" style=\"display:flow-root\"><div style=\"height:56px;background:#18181b\"></div>"
        "<div style=\"padding:0 20px\"><h1 id=\"word\" style=\"font-size:28px\">card</h1>"
        "<p id=\"sense\">A trivial page, made before its first look-up.</p></div></div></body></html>",
        NULL);
    gtk_main();
    return 0;
}

// As the program opens GTK: GDK without GL, and EGL's loader given no vendor
// for its first call, so this process does not load Mesa's driver and LLVM;
// the web process, started later, gets the environment as it was.
static void open_gtk_without_gl(int* argc, char*** argv) {
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null", 1);
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (egl) {
        void* (*get_display)(void*) = (void* (*)(void*))dlsym(egl, "eglGetDisplay");
        if (get_display) (void)get_display(NULL);
    }
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    setenv("GDK_GL", "disable", 1);
    gtk_init(argc, argv);
    unsetenv("GDK_GL");
}

int main(int argc, char** argv) {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("JSC_useJIT", "0", FALSE);
    open_gtk_without_gl(&argc, &argv);
    if (argc > 1 && !strcmp(argv[1], "--card")) {
        gboolean warm = FALSE;
        gboolean fit = FALSE;
        for (int i = 2; i < argc; ++i) {
            warm = warm || !strcmp(argv[i], "--warm");
            fit = fit || !strcmp(argv[i], "--fit");
        }
        return start_card(warm, fit);
    }
    return start_floor();
}
