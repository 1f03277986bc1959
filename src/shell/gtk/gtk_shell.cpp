// The GTK 3 + WebKitGTK shell: the main loop and its queue, the windows and
// their shared web process, events to every page, and the services.

#include <X11/Xlib.h>
#undef Status  // Xlib's macro; ours is a type
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/format.h"
#include "platform/linux/session_bus.h"
#include "platform/process.h"
#include "shell/gtk/gtk_shell.h"

namespace vorlane::gtk {

// ---------------------------------------------------------------- queue

void MainQueue::post(std::function<void()> task) {
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        schedule = !m_scheduled;
        m_scheduled = true;
    }
    if (!schedule) return;
    // An idle source, never g_main_context_invoke: that would run the task at
    // once on a thread that can take the context, even off the main thread.
    // The source holds the queue, so a task posted late still finds it.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::shared_ptr<MainQueue>*>(data))->drain();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<MainQueue>(shared_from_this()),
        [](gpointer data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void MainQueue::drain() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) {
                m_scheduled = false;
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

// ---------------------------------------------------------------- shell

namespace {

constexpr const char* kDefaultIdentifier = "com.pellmoorstudios.vorlane";
constexpr const char* kDefaultName = "Vorlane";
constexpr guint kFatalDialogSeconds = 300;
// The windows not shown at start are made this long after the first call of
// a page that is.
constexpr guint kLaterWindowsAfterCallMs = 250;

// Sets `name` to `value` for the life of the object, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = g_getenv(name)) m_old = old;
        g_setenv(name, value, TRUE);
    }
    ~ScopedEnv() {
        if (m_old)
            g_setenv(m_name, m_old->c_str(), TRUE);
        else
            g_unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// This process draws nothing with OpenGL: its web views come drawn by the CPU
// in shared memory (no hardware acceleration, no DMA-BUF renderer). Yet GDK's
// GLX set-up and WebKit's EGL display would each load Mesa's driver, and with
// it LLVM: some 24 MiB of this process. GDK is told to leave GL alone, and
// EGL's loader, which reads its vendor list once, at the first EGL call, is
// made to read an empty one here. The web process, started later with the
// environment as it was, still gets its EGL display, which it cannot do without.
bool open_gdk_without_gl() {
    {
        const ScopedEnv no_vendors("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null");
        if (void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL)) {
            using GetDisplay = void* (*)(void*);
            if (auto get_display = reinterpret_cast<GetDisplay>(dlsym(egl, "eglGetDisplay")))
                (void)get_display(nullptr);  // EGL_DEFAULT_DISPLAY
        }
    }
    const ScopedEnv no_gl("GDK_GL", "disable");
    return gtk_init_check(nullptr, nullptr);
}

GObjectPtr<GdkPixbuf> pixbuf_from_png(const std::string& png) {
    if (png.empty()) return nullptr;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return nullptr;
    const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                                                 png.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (!written || !closed) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!pixbuf) return nullptr;
    return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

// Whether a session bus is there to join: named in the environment, the
// user's bus socket, or a bus that dbus-launch started for this display
// (it owns a selection named after the user and the machine).
bool session_bus_present() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec)) return true;
    }
    std::string machine;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        if (in >> machine) break;
    }
    const passwd* user = getpwuid(getuid());
    if (machine.empty() || !user) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const std::string name = std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machine;
    const Atom selection = XInternAtom(display, name.c_str(), False);
    const bool owned = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

}  // namespace

GtkShell::GtkShell()
    : m_main(std::this_thread::get_id()),
      m_queue(std::make_shared<MainQueue>()),
      m_dispatch_name("__vorlane_dispatch_" + random_token()),
      m_autostart(std::make_unique<XdgAutostart>(kDefaultIdentifier, kDefaultName)) {}

GtkShell::~GtkShell() {
    if (m_later_timer) g_source_remove(m_later_timer);
    m_tray.reset();
    m_windows.clear();
}

bool GtkShell::claim_single_instance(const std::string& identifier, const std::vector<std::string>& args,
                                     SecondInstanceHandler handler) {
    if (!m_instance) m_instance = std::make_unique<SingleInstance>();
    return m_instance->claim(identifier, args, std::move(handler));
}

Status GtkShell::build(const ApplicationContext& context, CommandHandler handler) {
    m_main = std::this_thread::get_id();
    m_identity = context.identity;
    if (!m_identity.identifier.empty())
        m_autostart->set_identity(m_identity.identifier,
                                  m_identity.product_name.empty() ? kDefaultName : m_identity.product_name);
    if (!m_identity.package_name.empty()) g_set_prgname(m_identity.package_name.c_str());
    if (!m_identity.product_name.empty()) g_set_application_name(m_identity.product_name.c_str());
    // Inherited by the web process, which reads them when it starts.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("JSC_useJIT", "0", FALSE);
    // Without a session bus, the accessibility bridge would have one
    // started (dbus-launch), and with it the accessibility bus and its
    // registry: four processes that outlive the program and that no screen
    // reader could use. Nothing here needs a bus that is not there.
    if (!session_bus_present()) {
        g_setenv("NO_AT_BRIDGE", "1", TRUE);
        g_setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, TRUE);
    }
    gdk_set_allowed_backends("x11");
    if (!open_gdk_without_gl()) return make_error("Couldn't open the X11 display (is DISPLAY set?)");
    if (!context.assets) return make_error("The application context has no embedded page");

    m_command_handler = std::move(handler);
    m_window_icon_png = context.window_icon_png;
    if (auto icon = pixbuf_from_png(context.window_icon_png)) gtk_window_set_default_icon(icon.get());

    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, 160);
    webkit_memory_pressure_settings_set_poll_interval(pressure, 5.0);
    m_context.reset(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr)));
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_asset_scheme(m_context.get(),
                          PageSource{context.assets, context.entry, [this] { return page_data(); }});
    watch_downloads(m_context.get(), *this);

    m_settings.reset(webkit_settings_new());
    WebKitSettings* settings = m_settings.get();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // The page's own context menu pastes: WebKitGTK refuses a script's
    // clipboard read and the document's paste command without this. Only the
    // embedded page runs in these views (navigation elsewhere is refused).
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
#ifdef VORLANE_WEB_INSPECTOR
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
    webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif

    m_uri = entry_uri(context.entry);
    for (const auto& definition : context.windows) {
        if (gtk_window(definition.label)) return make_error("Two windows are labelled " + definition.label);
        const bool bridge = std::find(context.bridge_labels.begin(), context.bridge_labels.end(),
                                      definition.label) != context.bridge_labels.end();
        m_windows.push_back(std::make_unique<GtkShellWindow>(*this, definition, bridge));
    }
    // The windows shown at start first: their web view starts the web
    // process, and their page is the only one it loads until they have drawn.
    bool any_visible = false;
    for (auto& window : m_windows) {
        if (!window->definition_visible()) continue;
        create_window(*window);
        any_visible = true;
    }
    // A page that never calls leaves the others to be made when first used.
    if (!any_visible) create_later_windows();
    return {};
}

void GtkShell::create_window(GtkShellWindow& window) {
    if (window.created()) return;
    window.create(m_context.get(), m_settings.get(), m_first_view, m_uri);
    if (!m_first_view) m_first_view = window.web_view();
}

void GtkShell::note_first_call(GtkShellWindow& window) {
    if (m_later_soon || !window.definition_visible()) return;
    bool pending = false;
    for (auto& w : m_windows) pending |= !w->created();
    if (!pending) return;
    // Its first call comes once the page has rendered; the answers it asked
    // for are drawn in the moment after.
    m_later_soon = true;
    m_later_timer = g_timeout_add(kLaterWindowsAfterCallMs, on_later_windows, this);
}

gboolean GtkShell::on_later_windows(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->m_later_timer = 0;
    shell->create_later_windows();
    return G_SOURCE_REMOVE;
}

void GtkShell::create_later_windows() {
    for (auto& window : m_windows) create_window(*window);
}

void GtkShell::set_page_data(std::string json_text) {
    std::lock_guard lock(m_page_data_mutex);
    m_page_data = std::move(json_text);
}

std::string GtkShell::page_data() const {
    std::lock_guard lock(m_page_data_mutex);
    return m_page_data;
}

int GtkShell::run(std::function<Status()> setup) {
    m_main = std::this_thread::get_id();
    if (m_exit_status) return *m_exit_status;
    m_loop = g_main_loop_new(nullptr, FALSE);
    post([this, setup = std::move(setup)] {
        if (!setup) return;
        Status status = setup();
        if (!status) {
            std::fprintf(stderr, "%s\n", status.error().c_str());
            std::fflush(stderr);
            request_exit(1);
        }
    });
    if (!m_exit_status) g_main_loop_run(m_loop);
    g_main_loop_unref(m_loop);
    m_loop = nullptr;
    // What was posted before the exit still runs, so no answer is lost.
    m_queue->drain();
    return m_exit_status.value_or(0);
}

void GtkShell::request_exit(int status) {
    auto quit = [this, status] {
        if (!m_exit_status) m_exit_status = status;
        if (m_loop) g_main_loop_quit(m_loop);
    };
    if (on_main_thread()) {
        quit();
    } else {
        post(quit);
    }
}

void GtkShell::warn(const std::string& message) const {
    if (m_warn) {
        m_warn(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

void GtkShell::show_fatal_error(const std::string& text) {
    // Without a display there is no one to show it to: the printed line is all.
    if (!gdk_display_get_default()) {
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(nullptr, nullptr)) return;
    }
    // The dialog's loop would show a window whose page loads meanwhile.
    for (auto& window : m_windows) window->hide();
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                               "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog),
                         m_identity.product_name.empty() ? kDefaultName : m_identity.product_name.c_str());
    // Selectable, so the user can copy the cause into a report.
    GList* labels = gtk_container_get_children(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
    for (GList* item = labels; item; item = item->next)
        if (GTK_IS_LABEL(item->data)) gtk_label_set_selectable(GTK_LABEL(item->data), TRUE);
    g_list_free(labels);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // Left alone (a start at login nobody watches), it closes by itself and
    // the program ends as it would have without it.
    guint timer = g_timeout_add_seconds(
        kFatalDialogSeconds,
        [](gpointer data) -> gboolean {
            gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_DELETE_EVENT);
            return G_SOURCE_REMOVE;
        },
        dialog);
    (void)gtk_dialog_run(GTK_DIALOG(dialog));
    if (g_main_context_find_source_by_id(nullptr, timer)) g_source_remove(timer);
    gtk_widget_destroy(dialog);
    // Gone from the screen before the process ends.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gdk_display_flush(gdk_display_get_default());
}

GtkShellWindow* GtkShell::gtk_window(std::string_view label) {
    for (auto& window : m_windows)
        if (window->label() == label) return window.get();
    return nullptr;
}

ShellWindow* GtkShell::window(std::string_view label) { return gtk_window(label); }

void GtkShell::set_window_event_handler(std::string_view label, WindowEventHandler handler) {
    auto apply = [this, label = std::string(label), handler = std::move(handler)]() mutable {
        if (auto* window = gtk_window(label)) window->set_event_handler(std::move(handler));
    };
    if (on_main_thread()) {
        apply();
    } else {
        post(std::move(apply));
    }
}

std::string GtkShell::event_script(const std::string& event, const std::string& payload_json) const {
    const auto literal = [](const std::string& text) {
        return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    };
    return "(() => { const f = window[" + literal(m_dispatch_name) + "]; if (f) f(" + literal(event) + ", " +
           literal(payload_json) + "); })();";
}

void GtkShell::emit(const std::string& event, const std::string& payload_json) {
    std::string script = event_script(event, payload_json);
    auto deliver = [this, script = std::move(script)] {
        for (auto& window : m_windows) window->deliver(script);
    };
    if (on_main_thread()) {
        deliver();
    } else {
        post(std::move(deliver));
    }
}

Result<std::shared_ptr<TrayItem>> GtkShell::create_tray_item(const TrayItemSpec& spec) {
    if (!m_tray) m_tray = std::make_unique<TrayService>(m_queue);
    return m_tray->make_item(spec, [this] { return on_main_thread(); });
}

Status GtkShell::create_tray(TrayIconSpec spec) {
    if (!m_tray) m_tray = std::make_unique<TrayService>(m_queue);
    const std::string identifier = m_identity.identifier.empty() ? kDefaultIdentifier : m_identity.identifier;
    if (!on_main_thread()) {
        post([this, spec = std::move(spec), identifier]() mutable {
            (void)m_tray->create(std::move(spec), m_window_icon_png, identifier);
        });
        return {};
    }
    return m_tray->create(std::move(spec), m_window_icon_png, identifier);
}

GlobalShortcuts& GtkShell::shortcuts() {
    if (!m_shortcuts) m_shortcuts = std::make_unique<X11Shortcuts>(m_queue);
    return *m_shortcuts;
}

Autostart& GtkShell::autostart() { return *m_autostart; }

Status GtkShell::open_url(const std::string& url) {
    auto opener = find_on_path("xdg-open");
    if (!opener) return make_error("xdg-open was not found");
    // One argument, no shell: nothing in the URL can become a command.
    SpawnOptions options;
    options.detached = true;
    auto started = spawn_process(*opener, {url}, options);
    if (!started) return make_error(started.error());
    return {};
}

std::optional<std::filesystem::path> GtkShell::resource_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

}  // namespace vorlane::gtk

namespace vorlane {

std::unique_ptr<Shell> make_system_shell() { return std::make_unique<gtk::GtkShell>(); }

}  // namespace vorlane
