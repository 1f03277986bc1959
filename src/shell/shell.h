#pragma once

// The desktop shell: the program's own windows and their webviews, the page
// bridge, the tray, the global shortcut, start at login, the single-instance
// guard and the main loop. Adapters: GTK 3 + WebKitGTK (shell/gtk), Win32 +
// WebView2 (shell/win32), and an inspectable fake (shell/fake).
//
// Threads. The toolkits may be touched only from the main thread (the one
// that calls run()). Every operation of this header may nevertheless be
// called from any thread: off the main thread it is posted to the main loop
// and runs there in the order it was posted, and the call returns without
// waiting. Queries (is_visible, native_handle, is_checked) answer from state
// the main thread keeps, so they never block on the loop either.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "platform/event_sink.h"
#include "platform/window_system.h"
#include "shell/accelerator.h"
#include "shell/assets.h"

namespace vorlane {

inline constexpr std::string_view kPillLabel = "pill";
inline constexpr std::string_view kPopoverLabel = "popover";
inline constexpr std::string_view kDashboardLabel = "dashboard";

// ---------------------------------------------------------------- context

struct WindowDefinition {
    std::string label;
    std::string title;
    std::int32_t width = 0;  // inner size, logical pixels
    std::int32_t height = 0;
    bool center = false;
    bool visible = false;
    bool focused = false;   // focused when created (and shown)
    bool focusable = true;  // false: never takes the keyboard focus
    bool transparent = false;
    bool decorations = false;
    bool resizable = false;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool shadow = false;
    bool file_drop = true;
    bool browser_accelerators = true;
    // Its page sets the window's height (set_inner_size) to its content's,
    // card after card.
    bool sized_by_page = false;
};

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string description;
};

// The fixed description of the desktop application the shell is built from.
struct ApplicationContext {
    AppIdentity identity;
    std::vector<WindowDefinition> windows;  // created in this order
    std::string entry = "index.html";       // page entry, served from `assets`
    const AssetTable* assets = nullptr;
    // Labels whose pages may use the bridge (windows of other labels get none).
    std::vector<std::string> bridge_labels;
    // PNG of the default window icon; empty when there is none.
    std::string window_icon_png;
};

// ---------------------------------------------------------------- windows

// One of the program's own windows. Never destroyed while the process runs:
// a pointer handed out stays valid.
class ShellWindow {
public:
    virtual ~ShellWindow() = default;
    virtual const std::string& label() const = 0;
    // X11 window id or HWND; 0 while the window has no native window.
    virtual NativeWindow native_handle() = 0;
    virtual bool is_visible() = 0;
    // Shows the window above others. With `focus` it is activated and takes
    // the keyboard focus (with a fresh timestamp, so focus-stealing
    // prevention lets it); without, it appears without taking the focus.
    virtual void show(bool focus) = 0;
    virtual void hide() = 0;
    virtual void set_focus() = 0;
    virtual void unminimize() = 0;
    virtual void minimize() = 0;
    // Top-left corner in screen pixels.
    virtual void move_to(std::int32_t x, std::int32_t y) = 0;
    // Inner size in logical pixels (also for a window the user cannot resize).
    virtual void set_inner_size(std::int32_t width, std::int32_t height) = 0;
    // Begins a move drag with the last button press.
    virtual void start_dragging() = 0;
    // A shell that draws a hidden window once off screen after its page has
    // loaded, to take a first showing's cost early, sends its page this event
    // then, so that the page's first real showing finds its code and text
    // warm as well. The payload is made then, on the main thread. Shells
    // without that warm-up ignore it.
    virtual void set_warm_up_event(std::string name, std::function<std::string()> payload) {
        (void)name;
        (void)payload;
    }
};

enum class WindowEventKind {
    FocusGained,
    FocusLost,
    CloseRequested,
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::FocusLost;
};

// Runs on the main thread for each event of one window. For CloseRequested,
// answering true prevents the close; otherwise the shell hides the window
// (windows are never destroyed, so a later presentation still finds it).
using WindowEventHandler = std::function<bool(const WindowEvent&)>;

// ---------------------------------------------------------------- bridge

// The one answer to a page call. Thread-safe and one-shot: the first answer
// counts, later ones are dropped; a responder dropped unanswered answers a
// failure, so the page's promise always settles.
class Responder {
public:
    // `send(ok, json_text)`: ok with the value's JSON text, or failure with the
    // error text as a JSON string. Called once, from any thread.
    using Send = std::function<void(bool ok, std::string json_text)>;
    Responder() = default;
    explicit Responder(Send send);
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void resolve(const PageJson& value);
    // `json_text`: a value already written as compact JSON.
    void resolve_json(std::string json_text);
    void reject(const std::string& error);
    bool answered() const { return !m_send; }

private:
    Send m_send;
};

struct Invocation {
    std::string command;
    nlohmann::json args = nlohmann::json::object();  // camelCase keys
    std::string label;                               // calling window
    Responder responder;
};

// Runs on the main thread once per page call. Returns false when the name is
// not a command (the responder is left untouched and the shell answers the
// call with its own not-found failure); otherwise takes the responder.
using CommandHandler = std::function<bool(Invocation&)>;

// Text of the shell's own failure for a call that names no command.
std::string command_not_found_text(std::string_view command);

// Arguments nested deeper than this are refused before anything reads them
// (the arguments object itself is level 1); no page call comes near it.
inline constexpr int kMaxArgumentDepth = 128;
// Text of the failure for such a call.
std::string nested_too_deep_text(std::string_view command);

// A call whose JSON text is longer than this is refused before it leaves the
// page: reading it would hold up every window, and no page call needs more
// (stowed and glossary texts are bounded far below it).
inline constexpr std::size_t kMaxCallBytes = 1024 * 1024;
// Text of the failure for such a call.
std::string call_too_large_text(std::string_view command);

// ---------------------------------------------------------------- tray

enum class TrayItemKind {
    Normal,
    Check,
    Separator,
};

struct TrayItemSpec {
    std::string id;
    std::string text;
    TrayItemKind kind = TrayItemKind::Normal;
    bool checked = false;
};

class TrayItem {
public:
    virtual ~TrayItem() = default;
    virtual const std::string& id() const = 0;
    virtual Status set_checked(bool checked) = 0;
    // nullopt when the state cannot be read (or the item is no check item).
    virtual std::optional<bool> is_checked() = 0;
};

enum class MouseButton {
    Left,
    Right,
    Middle,
};

struct TrayIconEvent {
    enum class Kind {
        Click,  // a press and release on the icon
        DoubleClick,
        Move,
    };
    Kind kind = Kind::Click;
    MouseButton button = MouseButton::Left;
    bool released = true;  // for clicks: reported when the button went up
};

struct TrayIconSpec {
    std::vector<std::shared_ptr<TrayItem>> menu;
    std::string tooltip;
    std::string icon_png;  // 32 x 32 RGBA PNG; empty: the window icon, if any
    bool menu_on_left_click = false;
    std::function<void(const TrayIconEvent&)> on_icon;        // main thread
    std::function<void(const std::string& item_id)> on_menu;  // main thread
};

// ---------------------------------------------------------------- services

enum class ShortcutState {
    Pressed,
    Released,
};

// Unlike the rest of this header, registering answers with the service's own
// result on whichever thread asks, and may wait for the window system to
// answer (an adapter that must register on the main thread waits for it
// there, bounded).
class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Removes every shortcut this program registered.
    virtual Status unregister_all() = 0;
    // A press reaches `handler` on the main thread (auto-repeat is not a
    // press). The error is the service's own text (a refused grab, a key the
    // system has no code for).
    virtual Status register_shortcut(const Accelerator& accelerator,
                                     std::function<void(ShortcutState)> handler) = 0;
};

// The per-user start-up entry (XDG autostart file / HKCU Run value).
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual Status enable() = 0;
    virtual Status disable() = 0;
    virtual Result<bool> is_enabled() = 0;
};

using SecondInstanceHandler =
    std::function<void(std::vector<std::string> args, std::string working_directory)>;

// ---------------------------------------------------------------- shell

class Shell {
public:
    virtual ~Shell() = default;

    // The single-instance guard, keyed by `identifier` and the user; runs
    // before build(). True: this is the first instance, and `handler` will be
    // called on the main thread for each later start. False: another instance
    // runs and has been handed `args` and the working directory; this process
    // should end without touching anything.
    virtual bool claim_single_instance(const std::string& identifier, const std::vector<std::string>& args,
                                       SecondInstanceHandler handler) = 0;

    // Creates the windows of `context` (hidden unless visible) with their
    // pages, and installs the command handler. The error says why the
    // runtime, a window or a service could not be created. A shell may make
    // a hidden window's native window and page later, once the visible ones
    // have drawn or when it is first shown, moved or sized; the window
    // itself exists from here on.
    virtual Status build(const ApplicationContext& context, CommandHandler handler) = 0;

    // Runs the main loop on the calling thread. `setup` runs once when the
    // loop is ready; a failure is printed and ends the loop with status 1.
    // Returns the exit status given to request_exit.
    virtual int run(std::function<Status()> setup) = 0;
    virtual void request_exit(int status) = 0;

    // The window with this label; nullptr when there is none.
    virtual ShellWindow* window(std::string_view label) = 0;
    virtual void set_window_event_handler(std::string_view label, WindowEventHandler handler) = 0;

    // Runs `task` on the main thread, after everything posted before it.
    virtual void post(std::function<void()> task) = 0;
    virtual bool on_main_thread() const = 0;

    // Events to every window's page (payload as compact JSON text). A page
    // that is still loading gets them once it has loaded.
    virtual EventSink& events() = 0;

    // What a page is served with to draw its first frame without a call
    // (compact JSON, {"settings": ...}); every page loaded from then on gets
    // the newest. A shell that cannot serve it leaves the page to ask.
    virtual void set_page_data(std::string /*json_text*/) {}

    // The tray: its items first, then the icon that shows them.
    virtual Result<std::shared_ptr<TrayItem>> create_tray_item(const TrayItemSpec& spec) = 0;
    virtual Status create_tray(TrayIconSpec spec) = 0;

    virtual GlobalShortcuts& shortcuts() = 0;
    virtual Autostart& autostart() = 0;

    // Hands the URL, as one argument, to the desktop's opener; does not wait
    // for the handler. The error is the system's text.
    virtual Status open_url(const std::string& url) = 0;

    // The folder of the application's resources; nullopt when unknown.
    virtual std::optional<std::filesystem::path> resource_dir() = 0;

    // Where the shell's own warnings go (a page whose process ended, a page
    // that did not load in time); set before build().
    virtual void set_warning_handler(std::function<void(const std::string&)> /*handler*/) {}

    // Shows a start that failed to the user, who may have started the
    // program from a menu and sees no console: a modal message with `text`,
    // when a display is there. Returns once it is dismissed, or after a
    // bound, so a start nobody watches still ends.
    virtual void show_fatal_error(const std::string& /*text*/) {}
};

// The platform's adapter (shell/gtk or shell/win32).
std::unique_ptr<Shell> make_system_shell();

}  // namespace vorlane
