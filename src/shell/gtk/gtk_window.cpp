// One of the program's windows: a GtkWindow holding a WebKitWebView, styled
// from its definition, with the page bridge of its page.

#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is a type

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/format.h"
#include "core/secret_json.h"
#include "core/secret_text.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/kept_answers.h"

namespace vorlane::gtk {

namespace {

constexpr const char* kHandlerName = "vorlane";
// A page not loaded by then is loaded again, and a window waiting for it is
// shown with what it has: on a starved machine a load can stall for good.
constexpr guint kPageLoadBoundSeconds = 8;
constexpr int kPageLoadRetries = 3;
// Events for a page that has not loaded yet: more than a start or a reload
// ever sees; past it the oldest go.
constexpr std::size_t kHeldEvents = 64;
// A covered view is drawn by then even if its page has drawn nothing: a
// busy page still shows what it has.
constexpr std::chrono::milliseconds kCoverBound{250};
// Answers once the page has drawn two frames from now: the first of them has
// reached the view by then.
constexpr const char* kAfterTwoFrames =
    "await new Promise(drawn => requestAnimationFrame(() => requestAnimationFrame(drawn)))";

// Ends an asynchronous call into the page; false when it was cancelled (the
// window is gone). A call that failed otherwise has ended all the same.
bool page_call_ended(GObject* view, GAsyncResult* result) {
    GError* error = nullptr;
    if (JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(value);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    return !cancelled;
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "it crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "it exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "the program ended it";
    }
    return "for an unknown reason";
}

guint32 fresh_server_time(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
    return GDK_CURRENT_TIME;
}

// The answer the bridge script unwraps, as JSON text.
std::string answer_text(bool ok, const std::string& json_text) {
    return ok ? "{\"ok\":true,\"value\":" + (json_text.empty() ? std::string("null") : json_text) + "}"
              : "{\"ok\":false,\"error\":" + json_text + "}";
}

// The answer travels as its JSON text and the bridge script parses it: a
// value built here reaches the page with its keys in no fixed order, and the
// records' field order is part of what the page is given.
void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    g_autoptr(JSCValue) value = jsc_value_new_string(context, text.c_str());
    if (value) {
        webkit_script_message_reply_return_value(reply, value);
    } else {
        webkit_script_message_reply_return_error_message(reply, "The answer could not be read");
    }
}

// One piece of a kept answer, asked for as [answer, index]: each is handed
// over in a step of its own, so no step holds the windows for long.
std::string piece_answer_text(KeptAnswers& kept, const nlohmann::json& wanted) {
    if (!wanted.is_array() || wanted.size() != 2 || !wanted[0].is_number_unsigned() ||
        !wanted[1].is_number_unsigned())
        return answer_text(false, nlohmann::json("The piece asked for is not [answer, index]").dump());
    auto piece = kept.take_piece(wanted[0].get<std::uint64_t>(), wanted[1].get<std::size_t>());
    return piece ? answer_text(true, *piece)
                 : answer_text(false, nlohmann::json("The answer is no longer there").dump());
}

}  // namespace

GtkShellWindow::GtkShellWindow(GtkShell& shell, WindowDefinition definition, bool bridge)
    : m_shell(shell), m_def(std::move(definition)), m_bridge(bridge), m_token(random_token()) {}

GtkShellWindow::~GtkShellWindow() {
    // Windows live as long as the process; a shell torn down in a test
    // disconnects its callbacks so nothing reaches a freed window.
    if (m_load_timer) g_source_remove(m_load_timer);
    if (m_cover_timer) g_source_remove(m_cover_timer);
    if (m_warm_cancel) {
        g_cancellable_cancel(m_warm_cancel);
        g_object_unref(m_warm_cancel);
    }
    if (m_view) g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_view) {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_view);
        if (content) g_signal_handlers_disconnect_by_data(content, this);
    }
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(GTK_WIDGET(m_window));
    }
}

void GtkShellWindow::create(WebKitWebContext* context, WebKitSettings* settings, WebKitWebView* related,
                            const std::string& uri) {
    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWidget* widget = GTK_WIDGET(m_window);
    gtk_window_set_title(m_window, m_def.title.c_str());
    gtk_window_set_decorated(m_window, m_def.decorations);
    gtk_window_set_resizable(m_window, m_def.resizable);
    gtk_window_set_deletable(m_window, m_def.closable);
    if (m_def.width > 0 && m_def.height > 0) {
        gtk_window_set_default_size(m_window, m_def.width, m_def.height);
        // A window the user cannot resize takes its content's size; the
        // request makes that the defined size.
        if (!m_def.resizable) gtk_widget_set_size_request(widget, m_def.width, m_def.height);
    }
    if (m_def.center) gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    if (m_def.always_on_top) gtk_window_set_keep_above(m_window, TRUE);
    if (m_def.skip_taskbar) {
        gtk_window_set_skip_taskbar_hint(m_window, TRUE);
        gtk_window_set_skip_pager_hint(m_window, TRUE);
        gtk_window_set_type_hint(m_window, GDK_WINDOW_TYPE_HINT_UTILITY);
    }
    if (!m_def.focusable) {
        gtk_window_set_accept_focus(m_window, FALSE);
        gtk_window_set_focus_on_map(m_window, FALSE);
    }
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (m_def.transparent && gdk_screen_is_composited(screen)) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(widget, visual);
            gtk_widget_set_app_paintable(widget, TRUE);
            m_transparent = true;
        }
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (m_bridge) {
        const std::string source = bridge_script(m_def.label, m_token, m_shell.dispatch_name());
        const std::string pattern = app_uri_pattern();
        const char* allow[] = {pattern.c_str(), nullptr};
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
        g_signal_connect(content, "script-message-with-reply-received::vorlane",
                         G_CALLBACK(on_script_message), this);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                               nullptr);
    }
    // One web process for every window: the later views are related to the first.
    GtkWidget* view = related
                          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                    settings, "user-content-manager", content, nullptr))
                          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                                    settings, "user-content-manager", content, nullptr));
    g_object_unref(content);
    m_view = WEBKIT_WEB_VIEW(view);
    if (m_transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(m_view, &clear);
    }
    if (m_def.sized_by_page) {
        // The view keeps the tallest height its page asked for, under a
        // window cut to the current one: a view grown with its window
        // showed the new strip blank for a frame, until the page had drawn
        // at the new size.
        GtkWidget* holder = gtk_layout_new(nullptr, nullptr);
        m_view_height = m_def.height;
        gtk_widget_set_size_request(view, m_def.width, m_view_height);
        gtk_layout_put(GTK_LAYOUT(holder), view, 0, 0);
        gtk_container_add(GTK_CONTAINER(m_window), holder);
        gtk_widget_show(holder);
    } else {
        gtk_container_add(GTK_CONTAINER(m_window), view);
    }
    gtk_widget_show(view);
    if (m_def.sized_by_page) g_signal_connect(view, "draw", G_CALLBACK(on_view_draw), this);

    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_window, "realize", G_CALLBACK(on_realize), this);
    g_signal_connect(m_window, "map-event", G_CALLBACK(on_map), this);
    if (m_transparent) g_signal_connect(m_window, "draw", G_CALLBACK(on_draw), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
#ifndef VORLANE_WEB_INSPECTOR
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
#endif

    // Realized now, so the window has its X id before it is first shown.
    gtk_widget_realize(widget);
    m_uri = uri;
    webkit_web_view_load_uri(m_view, uri.c_str());
    watch_load();
    if (m_def.visible) show(m_def.focused);
}

void GtkShellWindow::watch_load() {
    m_page_finished = false;
    m_events_open = false;
    if (m_load_timer) g_source_remove(m_load_timer);
    m_load_timer = g_timeout_add_seconds(kPageLoadBoundSeconds, on_load_overdue, this);
}

gboolean GtkShellWindow::on_load_overdue(gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    window->m_load_timer = 0;
    if (window->m_page_finished) return G_SOURCE_REMOVE;
    const bool retry = window->m_load_retries < kPageLoadRetries;
    window->m_shell.warn(fill("The page of the {} window has not loaded in {} s{}", window->m_def.label,
                              std::to_string(kPageLoadBoundSeconds), retry ? "; loading it again" : ""));
    if (!window->m_loaded) {
        // Shown with what it has rather than never.
        window->m_loaded = true;
        if (auto pending = window->m_pending_show) {
            window->m_pending_show.reset();
            window->present(*pending);
        }
    }
    if (retry) {
        ++window->m_load_retries;
        window->load_page_again();
    } else {
        window->open_events();  // what it has may still listen
    }
    return G_SOURCE_REMOVE;
}

void GtkShellWindow::load_page_again() {
    // A reload repeats the page the view holds; a view whose first load never
    // got that far holds none, so it is given the page's address again.
    const char* current = webkit_web_view_get_uri(m_view);
    if (current && is_app_uri(current) && !webkit_web_view_is_loading(m_view)) {
        webkit_web_view_reload(m_view);
    } else {
        webkit_web_view_load_uri(m_view, m_uri.c_str());
    }
    watch_load();
}

void GtkShellWindow::ensure_created() {
    if (!m_window) m_shell.create_window(*this);
}

void GtkShellWindow::deliver(const std::string& script) {
    if (m_events_open) {
        run_script(script);
        return;
    }
    if (m_held.size() == kHeldEvents) m_held.pop_front();
    m_held.push_back(script);
}

void GtkShellWindow::open_events() {
    m_events_open = true;
    // Taken out first: a script may make the page send more.
    auto held = std::move(m_held);
    m_held.clear();
    for (const auto& script : held) run_script(script);
}

void GtkShellWindow::on_main(std::function<void()> task) {
    if (m_shell.on_main_thread()) {
        task();
    } else {
        m_shell.post(std::move(task));
    }
}

void GtkShellWindow::refresh_visible() {
    m_visible.store(m_pending_show.has_value() ||
                    (gtk_widget_get_visible(GTK_WIDGET(m_window)) && !m_warming));
}

// A window's first showing costs GTK's first show, the window manager's first
// map and the page's first frame in the window: about 60 ms more than any
// later showing, which the first pill and the first card paid. A window not shown
// at start takes that cost once its page has loaded: shown where no monitor
// is, as an override-redirect window, which no window manager places, lists
// or focuses, until its page has drawn twice, with the warm-up event its
// program gave it, if any; then hidden and made an ordinary window again for
// its real showings.
void GtkShellWindow::warm_up() {
    GtkWidget* widget = GTK_WIDGET(m_window);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window) || gtk_widget_get_visible(widget)) return;
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkRectangle screens{0, 0, 0, 0};
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        gdk_rectangle_union(&screens, &area, &screens);
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(m_window, &width, &height);
    m_warming = true;
    gdk_window_set_override_redirect(gdk_window, TRUE);
    gtk_window_move(m_window, screens.x - width - 64, screens.y - height - 64);
    gtk_widget_show(widget);
    // Before the frames waited for below, so the page draws with it.
    if (m_warm_payload) deliver(m_shell.event_script(m_warm_event, m_warm_payload()));
    if (!m_warm_cancel) m_warm_cancel = g_cancellable_new();
    webkit_web_view_call_async_javascript_function(m_view, kAfterTwoFrames, -1, nullptr, nullptr, nullptr,
                                                   m_warm_cancel, on_warmed, this);
}

// A hidden view keeps the picture of its last showing, and its page draws
// nothing while it is hidden: shown again, a card showed the last card's
// word for a frame, until its page's frame with its own came. So the view
// draws nothing (the window shows its clear or plain background) until that
// frame is there. The page was given the card before the showing, so its
// first frame since holds it; the view's first draw is the one the map asks
// for, and a later one once the page has drawn is the frame's. At the latest
// the view draws once the page has drawn a second frame, or after kCoverBound.
void GtkShellWindow::cover_until_drawn() {
    m_covered = true;
    m_page_drew = false;
    m_covered_draws = 0;
    const unsigned serial = ++m_cover_serial;
    if (!m_warm_cancel) m_warm_cancel = g_cancellable_new();
    // A task after a frame's callbacks runs once the page has drawn it.
    webkit_web_view_call_async_javascript_function(
        m_view, "await new Promise(drawn => requestAnimationFrame(() => setTimeout(drawn)))", -1, nullptr,
        nullptr, nullptr, m_warm_cancel, on_page_drew, new CoverCall{this, serial});
    webkit_web_view_call_async_javascript_function(m_view, kAfterTwoFrames, -1, nullptr, nullptr, nullptr,
                                                   m_warm_cancel, on_page_drew_twice,
                                                   new CoverCall{this, serial});
    if (m_cover_timer) g_source_remove(m_cover_timer);
    m_cover_timer = g_timeout_add(static_cast<guint>(kCoverBound.count()), on_cover_overdue, this);
}

void GtkShellWindow::uncover(bool redraw) {
    if (m_cover_timer) {
        g_source_remove(m_cover_timer);
        m_cover_timer = 0;
    }
    if (!m_covered) return;
    m_covered = false;
    if (redraw && m_view) gtk_widget_queue_draw(GTK_WIDGET(m_view));
}

// The page's answer for this showing, or nothing: cancelled (the window is
// gone) or for an earlier showing. Any other error counts as drawn.
GtkShellWindow* GtkShellWindow::answered_showing(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<CoverCall> call(static_cast<CoverCall*>(data));
    if (!page_call_ended(view, result) || call->serial != call->window->m_cover_serial) return nullptr;
    return call->window;
}

void GtkShellWindow::on_page_drew(GObject* view, GAsyncResult* result, gpointer call) {
    if (auto* window = answered_showing(view, result, call)) window->m_page_drew = true;
}

void GtkShellWindow::on_page_drew_twice(GObject* view, GAsyncResult* result, gpointer call) {
    if (auto* window = answered_showing(view, result, call)) window->uncover();
}

gboolean GtkShellWindow::on_cover_overdue(gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    window->m_cover_timer = 0;
    window->uncover();
    return G_SOURCE_REMOVE;
}

gboolean GtkShellWindow::on_view_draw(GtkWidget*, cairo_t*, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    if (!window->m_covered) return FALSE;
    if (++window->m_covered_draws < 2 || !window->m_page_drew) return TRUE;
    window->uncover(false);  // this draw shows it
    return FALSE;
}

void GtkShellWindow::on_warmed(GObject* view, GAsyncResult* result, gpointer self) {
    if (page_call_ended(view, result)) static_cast<GtkShellWindow*>(self)->end_warm_up();
}

void GtkShellWindow::set_warm_up_event(std::string name, std::function<std::string()> payload) {
    on_main([this, name = std::move(name), payload = std::move(payload)]() mutable {
        m_warm_event = std::move(name);
        m_warm_payload = std::move(payload);
    });
}

void GtkShellWindow::end_warm_up() {
    if (!m_warming) return;
    m_warming = false;
    GtkWidget* widget = GTK_WIDGET(m_window);
    gtk_widget_hide(widget);
    if (GdkWindow* gdk_window = gtk_widget_get_window(widget))
        gdk_window_set_override_redirect(gdk_window, FALSE);
    refresh_visible();
}

void GtkShellWindow::show(bool focus) {
    on_main([this, focus] {
        ensure_created();
        if (!m_window) return;
        if (!m_loaded) {
            // Drawn without acceleration, a view shown before its page has
            // loaded stalls twice; it is shown once the load finishes.
            m_pending_show = m_pending_show.value_or(false) || focus;
            refresh_visible();
            return;
        }
        present(focus);
    });
}

void GtkShellWindow::present(bool focus) {
    end_warm_up();
    GtkWidget* widget = GTK_WIDGET(m_window);
    const bool was_visible = gtk_widget_get_visible(widget);
    if (m_def.sized_by_page && !was_visible) cover_until_drawn();
    if (focus && m_def.focusable) {
        gtk_window_set_accept_focus(m_window, TRUE);
        gtk_window_set_focus_on_map(m_window, TRUE);
        // A fresh server timestamp: focus-stealing prevention lets a window
        // activated "now" take the keys. A window still unmapped is asked
        // again once mapped: a window manager activates only mapped windows.
        m_activate_on_map = !was_visible;
        gtk_window_present_with_time(m_window, fresh_server_time(m_window));
    } else {
        if (!was_visible) {
            // Shown without the focus, and kept from taking it while shown:
            // the focused application must stay focused under the window.
            gtk_window_set_accept_focus(m_window, FALSE);
            gtk_window_set_focus_on_map(m_window, FALSE);
        }
        gtk_widget_show(widget);
        if (was_visible) {
            if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) gdk_window_raise(gdk_window);
        }
    }
    refresh_visible();
}

void GtkShellWindow::hide() {
    on_main([this] {
        if (!m_window) return;
        end_warm_up();
        uncover(false);
        m_pending_show.reset();
        m_activate_on_map = false;
        gtk_widget_hide(GTK_WIDGET(m_window));
        gtk_window_set_accept_focus(m_window, m_def.focusable);
        gtk_window_set_focus_on_map(m_window, m_def.focusable);
        refresh_visible();
    });
}

void GtkShellWindow::set_focus() {
    on_main([this] {
        if (!m_window || !m_def.focusable || m_warming) return;
        if (m_pending_show) {
            m_pending_show = true;
            return;
        }
        if (!gtk_widget_get_visible(GTK_WIDGET(m_window))) return;
        gtk_window_set_accept_focus(m_window, TRUE);
        gtk_window_present_with_time(m_window, fresh_server_time(m_window));
    });
}

void GtkShellWindow::unminimize() {
    on_main([this] {
        if (m_window) gtk_window_deiconify(m_window);
    });
}

void GtkShellWindow::minimize() {
    on_main([this] {
        if (m_window) gtk_window_iconify(m_window);
    });
}

void GtkShellWindow::move_to(std::int32_t x, std::int32_t y) {
    on_main([this, x, y] {
        ensure_created();
        if (!m_window) return;
        // GTK places windows in its own units: screen pixels over the scale.
        const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(m_window)));
        gtk_window_move(m_window, x / scale, y / scale);
    });
}

void GtkShellWindow::set_inner_size(std::int32_t width, std::int32_t height) {
    on_main([this, width, height] {
        if (width <= 0 || height <= 0) return;
        ensure_created();
        if (!m_window) return;
        // GTK ignores a resize of a window the user cannot resize unless its
        // size request changes with it.
        gtk_widget_set_size_request(GTK_WIDGET(m_window), width, height);
        gtk_window_resize(m_window, width, height);
        if (m_view && m_def.sized_by_page) {
            m_view_height = std::max(m_view_height, static_cast<int>(height));
            gtk_widget_set_size_request(GTK_WIDGET(m_view), width, m_view_height);
        }
    });
}

void GtkShellWindow::start_dragging() {
    on_main([this] {
        if (!m_window || m_press_button == 0) return;
        gtk_window_begin_move_drag(m_window, static_cast<gint>(m_press_button), m_press_x, m_press_y,
                                   m_press_time);
    });
}

void GtkShellWindow::run_script(const std::string& script) {
    if (!m_view) return;
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void GtkShellWindow::send_window_event(WindowEventKind kind, bool* prevented) {
    if (!m_event_handler) return;
    // Copied: the handler may replace itself while it runs.
    auto handler = m_event_handler;
    const bool result = handler(WindowEvent{kind});
    if (prevented) *prevented = result;
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    bool prevented = false;
    window->send_window_event(WindowEventKind::CloseRequested, &prevented);
    // Never destroyed: a close that goes through only hides the window.
    if (!prevented) window->hide();
    return TRUE;
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkShellWindow*>(self)->send_window_event(WindowEventKind::FocusGained);
    return FALSE;
}

gboolean GtkShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkShellWindow*>(self)->send_window_event(WindowEventKind::FocusLost);
    return FALSE;
}

gboolean GtkShellWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    if (event->type == GDK_BUTTON_PRESS) {
        window->m_press_button = event->button;
        window->m_press_time = event->time;
        window->m_press_x = static_cast<gint>(event->x_root);
        window->m_press_y = static_cast<gint>(event->y_root);
    }
    return FALSE;
}

gboolean GtkShellWindow::on_draw(GtkWidget*, cairo_t* cr, gpointer) {
    // The window's own pixels stay clear; the page draws its shapes.
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

void GtkShellWindow::on_realize(GtkWidget* widget, gpointer self) {
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window))
        static_cast<GtkShellWindow*>(self)->m_handle.store(
            static_cast<NativeWindow>(GDK_WINDOW_XID(gdk_window)));
}

gboolean GtkShellWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    if (window->m_activate_on_map) {
        window->m_activate_on_map = false;
        gtk_window_present_with_time(window->m_window, fresh_server_time(window->m_window));
    }
    return FALSE;
}

void GtkShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    // A page loaded again will never fetch what its predecessor left.
    if (event == WEBKIT_LOAD_STARTED) window->m_kept->clear();
    if (event != WEBKIT_LOAD_FINISHED) return;
    window->m_page_finished = true;
    // The page's scripts have run by now, and with them its listeners.
    window->open_events();
    if (window->m_load_timer) {
        g_source_remove(window->m_load_timer);
        window->m_load_timer = 0;
    }
    if (window->m_loaded) return;
    window->m_loaded = true;
    if (auto pending = window->m_pending_show) {
        window->m_pending_show.reset();
        window->present(*pending);
    } else if (!window->m_def.visible) {
        window->warm_up();
    }
}

void GtkShellWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                               gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    const bool again = reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
    window->m_shell.warn(fill("The web process of the {} window ended: {}{}", window->m_def.label,
                              termination_text(reason), again ? "; loading its page again" : ""));
    // A page whose process ended would stay blank for the life of the program.
    if (again) window->load_page_again();
}

gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(navigation);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // The page's own origin only; blob: URLs it made itself carry its
            // files (exports) to the download.
            const bool own_blob = uri && std::strncmp(uri, "blob:", 5) == 0 && is_app_uri(uri + 5);
            if (is_app_uri(uri) || own_blob) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean GtkShellWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                         gpointer) {
    return TRUE;  // the page draws its own menu
}

gboolean GtkShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<GtkShellWindow*>(self)->handle_message(value, reply);
    return TRUE;
}

void GtkShellWindow::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    // Only the bridge script of the page's own top document holds this
    // window's token; a call without it comes from a frame or a page that was
    // never given the bridge.
    nlohmann::json message;
    if (is_app_uri(webkit_web_view_get_uri(m_view))) {
        // The bridge sends every message as its JSON text.
        const bool is_text = jsc_value_is_string(value);
        char* text = is_text ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
        const std::size_t size = text ? std::strlen(text) : 0;
        // A call may carry the API key (set_ai_api_key): our copy of its text
        // is zeroed before it is freed, and read without leaving copies.
        if (size <= kMaxCallBytes + 1024 && text) message = parse_json_wiping(std::string_view(text, size));
        if (text) secure_zero(text, size);
        g_free(text);
        if (size > kMaxCallBytes + 1024) {
            webkit_script_message_reply_return_error_message(reply, "The call is too large");
            return;
        }
    }
    const auto token = message.is_object() ? message.find("token") : message.end();
    if (!message.is_object() || token == message.end() || !token->is_string() ||
        token->get<std::string>() != m_token) {
        webkit_script_message_reply_return_error_message(reply, "The call was refused");
        return;
    }

    JSCContext* context = jsc_value_get_context(value);
    if (auto piece = message.find("piece"); piece != message.end()) {
        reply_with(reply, context, piece_answer_text(*m_kept, *piece));
        return;
    }
    if (auto op = message.find("window"); op != message.end()) {
        const std::string name = op->is_string() ? op->get<std::string>() : std::string();
        if (name == "minimize") {
            minimize();
        } else if (name == "hide") {
            hide();
        } else if (name == "startDragging") {
            start_dragging();
        } else {
            reply_with(reply, context, answer_text(false, nlohmann::json("Unknown window operation").dump()));
            return;
        }
        reply_with(reply, context, answer_text(true, "null"));
        return;
    }

    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        reply_with(reply, context, answer_text(false, nlohmann::json("The call names no command").dump()));
        return;
    }
    if (!m_called) {
        m_called = true;
        m_shell.note_first_call(*this);
    }
    Invocation invocation;
    invocation.command = command->get<std::string>();
    invocation.label = m_def.label;
    if (auto args = message.find("args"); args != message.end() && !args->is_null())
        invocation.args = std::move(*args);

    // The answer goes back on the main thread, whichever thread gives it. A
    // large one is kept instead, and the page asks for its pieces all at
    // once, each a reply of its own: whole it would be copied and converted
    // in one step that holds every window, and as a resource of the page's
    // origin WebKit reads it 8 KiB to a step of the loop (20 MB in seconds).
    // One the page already holds is not handed over again.
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    std::weak_ptr<MainQueue> queue = m_shell.queue();
    std::weak_ptr<KeptAnswers> kept_answers = m_kept;
    const std::uint64_t page = m_kept->page();
    // The page no longer holds an answer it was told it holds.
    const auto fresh_member = message.find("fresh");
    const bool fresh =
        fresh_member != message.end() && fresh_member->is_boolean() && fresh_member->get<bool>();
    auto main = std::this_thread::get_id();
    invocation.responder =
        Responder([reply, context, queue, kept_answers, page, main, fresh](bool ok, std::string json_text) {
            std::string text = answer_text(ok, json_text);
            json_text = std::string();
            if (text.size() > kAnswerPieceBytes) {
                auto answers = kept_answers.lock();
                auto handed = answers ? answers->hand(std::move(text), page, fresh) : std::nullopt;
                // Without its page the answer goes nowhere: not worth the handing over.
                if (!handed)
                    text = answer_text(false, nlohmann::json("The page that asked was loaded again").dump());
                else if (handed->same)
                    text = same_answer_text(handed->digest);
                else
                    text = pieces_answer_text(handed->kept, "\"digest\":\"" + handed->digest + "\",");
            }
            auto deliver = [reply, context, text = std::move(text)] {
                reply_with(reply, context, text);
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
            };
            if (std::this_thread::get_id() == main) {
                deliver();
            } else if (auto q = queue.lock()) {
                q->post(std::move(deliver));
            }
        });

    const auto& handler = m_shell.command_handler();
    bool handled = false;
    try {
        handled = handler && handler(invocation);
    } catch (const std::exception& error) {
        invocation.responder.reject(error.what());
        return;
    }
    if (!handled) invocation.responder.reject(command_not_found_text(invocation.command));
}

}  // namespace vorlane::gtk
