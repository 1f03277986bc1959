#pragma once

// Internals of the GTK 3 + WebKitGTK shell, shared by its files and its tests.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/kept_answers.h"
#include "shell/shell.h"

namespace vorlane::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Work for the main loop, run in posting order. Shared, so a responder that
// outlives the shell can still post without touching freed memory.
class MainQueue : public std::enable_shared_from_this<MainQueue> {
public:
    void post(std::function<void()> task);
    // Runs everything queued (and what that queues) on the calling thread.
    void drain();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    bool m_scheduled = false;
};

// The page's own origin: the custom scheme, or the development server when
// the build asks for one.
bool is_app_uri(const char* uri);
std::string entry_uri(const std::string& entry);
// The allow-list pattern for the bridge script ("vorlane://app/*").
std::string app_uri_pattern();

// What the scheme serves: the embedded page and its entry, and the entry
// document with what `page_data` gives at that moment (see
// Shell::set_page_data).
struct PageSource {
    const AssetTable* assets = nullptr;
    std::string entry;
    std::function<std::string()> page_data;
};
// Registers the scheme that serves `page` on `context`, which keeps it.
void register_asset_scheme(WebKitWebContext* context, PageSource page);

// The bridge script of one window.
std::string bridge_script(const std::string& label, const std::string& token,
                          const std::string& dispatch_name);
// 128 random bits as hex.
std::string random_token();

class GtkShell;

class GtkShellWindow final : public ShellWindow {
public:
    GtkShellWindow(GtkShell& shell, WindowDefinition definition, bool bridge);
    ~GtkShellWindow() override;

    const std::string& label() const override { return m_def.label; }
    NativeWindow native_handle() override { return m_handle.load(); }
    bool is_visible() override { return m_visible.load(); }
    void show(bool focus) override;
    void hide() override;
    void set_focus() override;
    void unminimize() override;
    void minimize() override;
    void move_to(std::int32_t x, std::int32_t y) override;
    void set_inner_size(std::int32_t width, std::int32_t height) override;
    void start_dragging() override;
    void set_warm_up_event(std::string name, std::function<std::string()> payload) override;

    // ---- main thread
    // Creates the window and its web view; `related` shares its web process.
    void create(WebKitWebContext* context, WebKitSettings* settings, WebKitWebView* related,
                const std::string& uri);
    bool created() const { return m_window != nullptr; }
    bool has_bridge() const { return m_bridge; }
    bool definition_visible() const { return m_def.visible; }
    void set_event_handler(WindowEventHandler handler) { m_event_handler = std::move(handler); }
    void run_script(const std::string& script);
    // An event's script: run now when the page has loaded, else held (the
    // newest kHeldEvents, in order) until it has, so a window created or
    // reloaded while events were sent still gets them.
    void deliver(const std::string& script);
    std::size_t held_events() const { return m_held.size(); }
    GtkWindow* gtk_window() const { return m_window; }
    WebKitWebView* web_view() const { return m_view; }
    bool page_loaded() const { return m_loaded; }
    const KeptAnswers& kept_answers() const { return *m_kept; }

private:
    void on_main(std::function<void()> task);
    // Creates the native window with its page when it does not exist yet.
    void ensure_created();
    void open_events();
    void present(bool focus);
    void refresh_visible();
    void warm_up();
    void end_warm_up();
    static void on_warmed(GObject* view, GAsyncResult* result, gpointer self);
    void cover_until_drawn();
    void uncover(bool redraw = true);
    struct CoverCall {
        GtkShellWindow* window;
        unsigned serial;
    };
    static GtkShellWindow* answered_showing(GObject* view, GAsyncResult* result, gpointer call);
    static void on_page_drew(GObject* view, GAsyncResult* result, gpointer call);
    static void on_page_drew_twice(GObject* view, GAsyncResult* result, gpointer call);
    static gboolean on_cover_overdue(gpointer self);
    static gboolean on_view_draw(GtkWidget*, cairo_t*, gpointer self);
    void send_window_event(WindowEventKind kind, bool* prevented = nullptr);
    void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);
    static void on_realize(GtkWidget*, gpointer self);
    static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_overdue(gpointer self);
    void watch_load();
    void load_page_again();
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);

    GtkShell& m_shell;
    WindowDefinition m_def;
    bool m_bridge = false;
    GtkWindow* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    bool m_transparent = false;
    int m_view_height = 0;         // sized by its page: the view's, the tallest asked for
    bool m_loaded = false;         // shows go straight through (loaded, or waited long enough)
    bool m_page_finished = false;  // the page's load finished since it was last (re)started
    std::string m_uri;
    guint m_load_timer = 0;
    int m_load_retries = 0;
    bool m_activate_on_map = false;
    bool m_warming = false;  // mapped off every monitor once, for its first showing's cost
    GCancellable* m_warm_cancel = nullptr;
    // Shown again, its view draws nothing until its page has drawn since.
    bool m_covered = false;
    bool m_page_drew = false;  // a frame of the page's since the showing
    int m_covered_draws = 0;   // the view's draws held back since the showing
    unsigned m_cover_serial = 0;
    guint m_cover_timer = 0;
    std::string m_warm_event;  // sent to the page as it warms up, when set
    std::function<std::string()> m_warm_payload;
    std::optional<bool> m_pending_show;  // shown before its page loaded: with focus?
    bool m_events_open = false;          // events go straight to the page
    std::deque<std::string> m_held;      // events sent before that
    bool m_called = false;               // the page has made a call
    std::string m_token;
    // Large answers of this window's page, kept for it to fetch.
    std::shared_ptr<KeptAnswers> m_kept = std::make_shared<KeptAnswers>();
    WindowEventHandler m_event_handler;
    // The last button press on the page, for a move drag.
    guint m_press_button = 0;
    guint32 m_press_time = 0;
    gint m_press_x = 0;
    gint m_press_y = 0;
    // Kept by the main thread for queries from any thread.
    std::atomic<NativeWindow> m_handle{0};
    std::atomic<bool> m_visible{false};
};

class TrayService;
class X11Shortcuts;
class XdgAutostart;
class SingleInstance;

class GtkShell final : public Shell, private EventSink {
public:
    GtkShell();
    ~GtkShell() override;

    bool claim_single_instance(const std::string& identifier, const std::vector<std::string>& args,
                               SecondInstanceHandler handler) override;
    Status build(const ApplicationContext& context, CommandHandler handler) override;
    int run(std::function<Status()> setup) override;
    void request_exit(int status) override;
    void set_warning_handler(std::function<void(const std::string&)> handler) override {
        m_warn = std::move(handler);
    }
    void show_fatal_error(const std::string& text) override;
    // One of the shell's own warnings, to the handler (standard error without one).
    void warn(const std::string& message) const;
    ShellWindow* window(std::string_view label) override;
    void set_window_event_handler(std::string_view label, WindowEventHandler handler) override;
    void post(std::function<void()> task) override { m_queue->post(std::move(task)); }
    bool on_main_thread() const override { return std::this_thread::get_id() == m_main; }
    EventSink& events() override { return *this; }
    Result<std::shared_ptr<TrayItem>> create_tray_item(const TrayItemSpec& spec) override;
    Status create_tray(TrayIconSpec spec) override;
    GlobalShortcuts& shortcuts() override;
    Autostart& autostart() override;
    Status open_url(const std::string& url) override;
    std::optional<std::filesystem::path> resource_dir() override;

    void set_page_data(std::string json_text) override;

    // ---- inside the adapter
    const std::shared_ptr<MainQueue>& queue() const { return m_queue; }
    // Creates a window's native window and page (main thread).
    void create_window(GtkShellWindow& window);
    // The first call of a page shown at start: the windows nobody sees yet
    // are created a moment later, so their pages do not hold up its first
    // frame in the shared web process.
    void note_first_call(GtkShellWindow& window);
    std::string page_data() const;
    const CommandHandler& command_handler() const { return m_command_handler; }
    const std::string& dispatch_name() const { return m_dispatch_name; }
    // The script that hands one event to a page's listeners.
    std::string event_script(const std::string& event, const std::string& payload_json) const;
    GtkShellWindow* gtk_window(std::string_view label);
    TrayService* tray() { return m_tray.get(); }

private:
    void emit(const std::string& event, const std::string& payload_json) override;
    void create_later_windows();
    static gboolean on_later_windows(gpointer self);

    std::thread::id m_main;
    std::shared_ptr<MainQueue> m_queue;
    std::vector<std::unique_ptr<GtkShellWindow>> m_windows;
    CommandHandler m_command_handler;
    std::string m_dispatch_name;
    std::string m_window_icon_png;
    AppIdentity m_identity;
    GObjectPtr<WebKitWebContext> m_context;
    GObjectPtr<WebKitSettings> m_settings;
    std::string m_uri;
    WebKitWebView* m_first_view = nullptr;  // the others share its web process
    guint m_later_timer = 0;
    bool m_later_soon = false;
    mutable std::mutex m_page_data_mutex;
    std::string m_page_data;
    GMainLoop* m_loop = nullptr;
    std::optional<int> m_exit_status;
    std::unique_ptr<TrayService> m_tray;
    std::unique_ptr<X11Shortcuts> m_shortcuts;
    std::unique_ptr<XdgAutostart> m_autostart;
    std::unique_ptr<SingleInstance> m_instance;
    std::function<void(const std::string&)> m_warn;
};

// ---- services (each in its own file)

// The pages' downloads: saved in download_folder() (XDG_DOWNLOAD_DIR, else
// ~/Downloads) under a free name; "download-finished" tells the pages where
// ({"path", "error": null}) or why not ({"path": null, "error"}).
std::filesystem::path download_folder();
void watch_downloads(WebKitWebContext* context, GtkShell& shell);

class TrayItemGtk;
struct StatusNotifierItem;

class TrayService {
public:
    explicit TrayService(std::shared_ptr<MainQueue> queue);
    ~TrayService();
    std::shared_ptr<TrayItem> make_item(const TrayItemSpec& spec, std::function<bool()> on_main);
    // Main thread.
    Status create(TrayIconSpec spec, const std::string& fallback_icon_png, const std::string& identifier);
    // For tests: which kind of icon was made (a StatusNotifierItem, or the
    // XEmbed icon), and the XEmbed icon.
    bool uses_indicator() const { return m_sni != nullptr; }
    GtkStatusIcon* status_icon() const { return m_status_icon; }
    GtkMenu* menu() const { return m_menu; }

private:
    static void on_activate(GtkStatusIcon*, gpointer self);
    static void on_popup(GtkStatusIcon*, guint button, guint time, gpointer self);
    static void on_item_activate(GtkMenuItem* item, gpointer self);
    static void on_exported_item_activate(gpointer exported, guint time, gpointer self);
    bool serve_status_notifier_item(GdkPixbuf* pixbuf, const std::string& identifier);

public:  // the StatusNotifierItem's calls from the host
    void on_item_activate_request();
    void popup_menu_at_pointer();

private:
    std::shared_ptr<MainQueue> m_queue;
    std::vector<std::shared_ptr<TrayItemGtk>> m_items;
    TrayIconSpec m_spec;
    GtkMenu* m_menu = nullptr;
    GtkStatusIcon* m_status_icon = nullptr;
    std::unique_ptr<StatusNotifierItem> m_sni;
};

// The key grab lives on an X connection and a thread of its own, so the main
// loop never waits on the X server, which can keep a client waiting for
// seconds (a window manager holding the server while it takes in a huge
// window title). Presses reach their handlers on the main loop; registering
// waits for the server's answer on the calling thread, so the running
// program registers off the main loop.
class X11Shortcuts final : public GlobalShortcuts {
public:
    explicit X11Shortcuts(std::shared_ptr<MainQueue> queue);
    ~X11Shortcuts() override;
    Status unregister_all() override;
    Status register_shortcut(const Accelerator& accelerator,
                             std::function<void(ShortcutState)> handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::string identifier, std::string name)
        : m_identifier(std::move(identifier)), m_name(std::move(name)) {}
    Status enable() override;
    Status disable() override;
    Result<bool> is_enabled() override;
    void set_identity(std::string identifier, std::string name);

private:
    std::filesystem::path entry_path() const;
    std::mutex m_mutex;
    std::string m_identifier;
    std::string m_name;
};

// The text of the desktop entry that starts `executable` (for tests).
std::string autostart_entry_text(const std::string& name, const std::filesystem::path& executable);

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    bool claim(const std::string& identifier, const std::vector<std::string>& args,
               SecondInstanceHandler handler);

private:
    struct Client;
    static gboolean on_accept(gint fd, GIOCondition, gpointer self);
    static gboolean on_client(gint fd, GIOCondition condition, gpointer client);
    static gboolean on_client_timeout(gpointer client);
    void finish(Client* client, bool deliver);

    int m_listen_fd = -1;
    guint m_watch = 0;
    std::string m_path;
    SecondInstanceHandler m_handler;
    std::vector<std::unique_ptr<Client>> m_clients;
};

// The socket path of the guard (for tests); empty when no private folder exists.
std::string single_instance_socket_path(const std::string& identifier);

}  // namespace vorlane::gtk
