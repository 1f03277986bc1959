// The GTK shell in a private X session: the bridge in real WebKitGTK, the
// windows as the window manager and X see them, the XEmbed tray, the key
// grab, the autostart entry, the single-instance hand-over and the loop.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "shell/gtk/gtk_shell.h"
#include "shell/icon_png.h"
#include "x11/x_session.h"
// Xlib last: it defines Status as a macro.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_desktop.h"

extern char** environ;

namespace vorlane {
const AssetTable& shell_test_page();

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::XSession;

// Runs the main loop until `condition` holds; false on time-out.
template <typename F>
bool pump_until(F condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
}

void pump_for(std::chrono::milliseconds time) {
    pump_until([] { return false; }, time);
}

// Runs an X client to its end while the main loop keeps running, as it does
// in the program; true when it exited with 0.
bool run_pumping(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return false;
    int status = -1;
    if (!pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ApplicationContext test_context() {
    ApplicationContext context;
    context.identity = {"Vorlane", "3.8.3", "com.pellmoorstudios.vorlane", "vorlane", "test"};
    context.windows = {
        {.label = "pill",
         .title = "Vorlane Pill",
         .width = 44,
         .height = 44,
         .focused = false,
         .transparent = true,
         .always_on_top = true,
         .skip_taskbar = true},
        {.label = "popover",
         .title = "Vorlane Lookup",
         .width = 376,
         .height = 420,
         .focused = true,
         .transparent = true,
         .always_on_top = true,
         .skip_taskbar = true,
         .sized_by_page = true},
        {.label = "dashboard",
         .title = "Vorlane",
         .width = 920,
         .height = 620,
         .center = true,
         .visible = true,
         .focused = true,
         .maximizable = false,
         .shadow = true},
    };
    context.assets = &shell_test_page();
    context.bridge_labels = {"pill", "popover", "dashboard"};
    return context;
}

// An answer whose keys are in no alphabetical or other natural order.
constexpr const char* kOrderedAnswer =
    R"({"zeta":1,"alpha":2,"mid":3,"id":4,"record":{"word":"a","selected_pos":null,"definition":"b",)"
    R"("synonyms":[],"created_at":"c"},"list":[{"process_name":"x","id":1,"display_name":null}],"b":0})";

struct Report {
    std::string label;
    std::string name;
    json value;
};

class GtkShellTest : public ::testing::Test {
protected:
    // The tray's four kinds of item (Open, the Pause check, a separator, Quit).
    std::vector<std::shared_ptr<TrayItem>> make_tray_items() {
        std::vector<std::shared_ptr<TrayItem>> items;
        for (const auto& spec : {TrayItemSpec{"open", "Open", TrayItemKind::Normal, false},
                                 TrayItemSpec{"pause", "Pause", TrayItemKind::Check, false},
                                 TrayItemSpec{"", "", TrayItemKind::Separator, false},
                                 TrayItemSpec{"quit", "Quit", TrayItemKind::Normal, false}}) {
            auto item = shell->create_tray_item(spec);
            EXPECT_TRUE(item) << item.error();
            if (item) items.push_back(*item);
        }
        return items;
    }

    void SetUp() override {
        std::string why;
        session = XSession::start({}, why);
        ASSERT_TRUE(session) << why;
        setenv("NO_AT_BRIDGE", "1", 1);
        display = x11::open_display();
        ASSERT_TRUE(display);
    }

    void TearDown() override {
        for (auto& thread : threads) thread.join();
    }

    void build() {
        shell = make_system_shell();
        auto built = shell->build(test_context(), [this](Invocation& call) { return handle(call); });
        ASSERT_TRUE(built) << built.error();
        ASSERT_TRUE(pump_until([&] { return ready.size() == 3; }, 60s))
            << ready.size() << " pages ready" << page_states();
    }

    bool handle(Invocation& call) {
        ++calls[call.command];
        if (!shell->on_main_thread()) off_main = true;
        const json& args = call.args;
        if (call.command == "page_ready") {
            pill_made_at_ready[call.label] = gtk_window("pill")->web_view() != nullptr;
            ready.push_back(call.label);
            ready_args.push_back(args);
            call.responder.resolve(nullptr);
        } else if (call.command == "report") {
            reports.push_back({call.label, args.value("name", ""), args.value("value", json())});
            call.responder.resolve(nullptr);
        } else if (call.command == "got_event") {
            events.emplace_back(args.value("label", ""), args.value("payload", json()));
            // Where its window was as the page heard it.
            const Window window = xid(call.label.c_str());
            heard_where.push_back(window != 0 ? Heard{viewable(window), geometry(window)} : Heard{});
            call.responder.resolve(nullptr);
        } else if (call.command == "echo") {
            if (args.is_object() && args.contains("value")) {
                call.responder.resolve(args["value"]);
            } else {
                call.responder.reject("echo needs a value");
            }
        } else if (call.command == "ordered") {
            call.responder.resolve_json(kOrderedAnswer);
        } else if (call.command == "fail") {
            call.responder.reject("it failed");
        } else if (call.command == "twice") {
            call.responder.resolve(1);
            call.responder.resolve(2);
        } else if (call.command == "drop") {
            Responder gone = std::move(call.responder);
        } else if (call.command == "later") {
            threads.emplace_back([responder = std::move(call.responder)]() mutable {
                std::this_thread::sleep_for(20ms);
                responder.resolve("late");
            });
        } else if (call.command == "big") {
            // Written and answered off the main thread, as the program's workers do.
            threads.emplace_back([count = args.value("count", 0),
                                  responder = std::move(call.responder)]() mutable {
                std::string text = "[";
                for (int i = 0; i < count; ++i)
                    text += json("w" + std::to_string(i) + " caf\u00e9 \U0001F600 \"q\" \\ \n").dump() + ",";
                text += R"({"zeta":1,"alpha":2,"mid":3}])";
                responder.resolve_json(std::move(text));
            });
        } else if (call.command == "big_error") {
            const std::string text(args.value("length", 0) - 4, 'e');
            call.responder.reject(text + "\u00e9nd");
        } else if (call.command == "throws") {
            throw std::runtime_error("thrown inside");
        } else {
            return false;
        }
        return true;
    }

    // Runs a case of the test page in one window and returns its report.
    json run_case(const std::string& label, const std::string& name,
                  std::chrono::milliseconds timeout = 10s) {
        const std::size_t before = reports.size();
        shell->events().emit("run", json({{"label", label}, {"name", name}}).dump());
        const bool done = pump_until(
            [&] {
                for (std::size_t i = before; i < reports.size(); ++i)
                    if (reports[i].name == name) return true;
                return false;
            },
            timeout);
        EXPECT_TRUE(done) << "no report for " << name;
        for (std::size_t i = before; i < reports.size(); ++i)
            if (reports[i].name == name) return reports[i].value;
        return nullptr;
    }

    std::string page_states() {
        std::string out;
        for (const char* label : {"pill", "popover", "dashboard"}) {
            WebKitWebView* view = gtk_window(label)->web_view();
            const char* uri = webkit_web_view_get_uri(view);
            const char* title = webkit_web_view_get_title(view);
            out += std::string("\n") + label + ": " + (uri ? uri : "-") + " title " + (title ? title : "-") +
                   " loading " + std::to_string(webkit_web_view_is_loading(view)) + " progress " +
                   std::to_string(webkit_web_view_get_estimated_load_progress(view)) + " loaded " +
                   std::to_string(gtk_window(label)->page_loaded());
        }
        return out;
    }

    gtk::GtkShellWindow* gtk_window(const char* label) {
        return static_cast<gtk::GtkShell*>(shell.get())->gtk_window(label);
    }

    Window xid(const char* label) { return static_cast<Window>(shell->window(label)->native_handle()); }

    bool viewable(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display.get(), window, &attributes) && attributes.map_state == IsViewable;
    }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0, depth = 0;
    };
    Geometry geometry(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display.get(), window, &attributes);
        Window child = 0;
        Geometry g;
        XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &g.x, &g.y,
                              &child);
        g.width = attributes.width;
        g.height = attributes.height;
        g.depth = attributes.depth;
        return g;
    }

    std::vector<std::string> atom_names(Window window, const char* property) {
        std::vector<std::string> names;
        for (auto atom : x11::get_cardinals(display.get(), window, property)) {
            char* name = XGetAtomName(display.get(), atom);
            if (name) names.emplace_back(name);
            XFree(name);
        }
        return names;
    }

    // With VORLANE_TEST_SCREENSHOT=<file.png>: the three windows, to look at.
    void screenshot(const std::string& suffix) {
        const char* shot = std::getenv("VORLANE_TEST_SCREENSHOT");
        if (!shot) return;
        shell->window("pill")->move_to(60, 60);
        shell->window("pill")->show(false);
        shell->window("popover")->move_to(860, 300);
        shell->window("popover")->show(true);
        shell->events().emit("ping", "{}");
        pump_for(1500ms);
        session->run({"import", "-window", "root", std::string(shot) + suffix + ".png"});
    }

    std::unique_ptr<XSession> session;
    x11::DisplayPtr display;
    std::unique_ptr<Shell> shell;
    std::vector<std::string> ready;
    std::vector<json> ready_args;
    std::map<std::string, bool> pill_made_at_ready;  // had the pill its page when this label's page called?
    std::vector<Report> reports;
    std::vector<std::pair<std::string, json>> events;
    struct Heard {
        bool viewable = false;
        Geometry where;
    };
    std::vector<Heard> heard_where;
    std::map<std::string, int> calls;
    std::vector<std::thread> threads;
    bool off_main = false;
};

// Child processes of this one with this executable name.
int children_named(const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && line.substr(open + 1, close - open - 1) == name.substr(0, 15)) ++count;
    }
    return count;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool contains_kind(const std::vector<WindowEventKind>& list, WindowEventKind kind) {
    return std::find(list.begin(), list.end(), kind) != list.end();
}

// ---------------------------------------------------------------- bridge

TEST_F(GtkShellTest, ItsOwnProcessLoadsNoGLDriverWhileEveryPageLoadsAndTheEnvironmentIsLeftAsItWas) {
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    unsetenv("GDK_GL");
    build();  // every page has loaded and called
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        EXPECT_EQ(line.find("libLLVM"), std::string::npos) << line;
        EXPECT_EQ(line.find("_dri.so"), std::string::npos) << line;
    }
    EXPECT_EQ(getenv("__EGL_VENDOR_LIBRARY_FILENAMES"), nullptr);
    EXPECT_EQ(getenv("GDK_GL"), nullptr);
}

TEST_F(GtkShellTest, EveryCallGetsItsOneAnswer) {
    build();
    for (const auto& args : ready_args) {
        EXPECT_EQ(args["platform"], "linux");
        EXPECT_EQ(args["frozen"], true);
    }
    const json results = run_case("dashboard", "bridge");
    ASSERT_TRUE(results.is_array()) << results.dump();
    const json want = json::parse(R"([
        {"ok": true, "value": 42},
        {"ok": false, "error": "echo needs a value", "type": "string"},
        {"ok": true, "value": {"nested": [1, "two", null]}},
        {"ok": false, "error": "echo needs a value", "type": "string"},
        {"ok": false, "error": "it failed", "type": "string"},
        {"ok": false, "error": "Command no_such_command not found", "type": "string"},
        {"ok": true, "value": 1},
        {"ok": false, "error": "The call was dropped before it was answered", "type": "string"},
        {"ok": true, "value": "late"},
        {"ok": false, "error": "thrown inside", "type": "string"}
    ])");
    EXPECT_EQ(results, want) << results.dump(1);
    EXPECT_EQ(calls["echo"], 4);
    EXPECT_EQ(calls["no_such_command"], 1);
    EXPECT_FALSE(off_main);
}

TEST_F(GtkShellTest, ArgumentsNestedTooDeepAreRefusedWithAnAnswer) {
    build();
    const json results = run_case("dashboard", "deep");
    ASSERT_TRUE(results.is_array()) << results.dump();
    ASSERT_EQ(results.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(results[i].is_object()) << "no answer: " << results[i].dump();
        EXPECT_EQ(results[i]["ok"], false);
        EXPECT_EQ(results[i]["type"], "string");
        EXPECT_NE(results[i]["error"].get<std::string>().find("nested too deeply"), std::string::npos)
            << results[i].dump();
    }
    // A depth a page really sends still goes through.
    json nested = 0;
    for (int i = 0; i < 20; ++i) nested = json::array({nested});
    EXPECT_EQ(results[3], json({{"ok", true}, {"value", nested}}));
    // The program went on serving calls.
    EXPECT_EQ(run_case("dashboard", "bridge")[0], json({{"ok", true}, {"value", 42}}));
}

// A call's JSON text above the bound is refused before the program has to
// read it (bytes count, so 600 Ki two-byte characters are over it too).
TEST_F(GtkShellTest, CallsLargerThanTheBoundAreRefusedInThePage) {
    build();
    const json results = run_case("dashboard", "large");
    ASSERT_TRUE(results.is_array() && results.size() == 3) << results.dump();
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i]["ok"], false) << results[i].dump();
        EXPECT_NE(results[i].value("error", std::string()).find("too large"), std::string::npos)
            << results[i].dump();
    }
    EXPECT_EQ(results[2], json({{"ok", true}, {"length", 256 * 1024}}));
}

// An answer too large to hand over in one step of the main loop is kept for
// the page, which the bridge fetches in pieces: it arrives whole and
// unchanged, as small ones do, can be fetched only once, and one the page
// already holds is not handed over again.
TEST_F(GtkShellTest, LargeAnswersAreKeptForThePageAndArriveWhole) {
    build();
    const json result = run_case("dashboard", "pieces", 120s);
    ASSERT_TRUE(result.is_object()) << result.dump();
    EXPECT_EQ(result["answers"], json::array({"zeta,alpha,mid", "zeta,alpha,mid", "zeta,alpha,mid"}))
        << result.dump();
    EXPECT_EQ(result["error"],
              json({{"type", "string"}, {"length", 1536 * 1024 - 4 + 3}, {"end", "\u00e9nd"}}));
    EXPECT_EQ(result["repeated"], json({{"whole", "zeta,alpha,mid"}, {"shared", true}})) << result.dump();
    EXPECT_EQ(result["after"], json({{"ok", true}, {"value", 42}}));
    EXPECT_EQ(result["again"], 404) << "a kept answer is handed out once";
    EXPECT_EQ(gtk_window("dashboard")->kept_answers().kept(), 0u) << "every kept answer was fetched";
}

TEST_F(GtkShellTest, AnswersKeepTheirKeyOrder) {
    build();
    const json answers = run_case("popover", "order");
    ASSERT_TRUE(answers.is_array()) << answers.dump();
    const json want = json::parse(R"({
        "keys": ["zeta", "alpha", "mid", "id", "record", "list", "b"],
        "inner": ["word", "selected_pos", "definition", "synonyms", "created_at"],
        "list": [["process_name", "id", "display_name"]]
    })");
    ASSERT_EQ(answers.size(), 8u);
    for (const auto& answer : answers) EXPECT_EQ(answer, want) << answer.dump();
}

// Another program's clipboard text reaches the page's Paste: the document's
// paste command takes it from every owner, and the page's own read from one
// that offers text/plain (a GTK or Qt program; xterm offers X's text targets
// only, where the page falls back to the command).
TEST_F(GtkShellTest, PagePasteGetsTheClipboardText) {
    build();
    const struct {
        const char* owner;
        std::vector<std::pair<std::string, std::string>> targets;
        bool readable;
    } owners[] = {
        {"toolkit", {{"UTF8_STRING", "pasted ✓"}, {"text/plain", "pasted ✓"}}, true},
        {"xterm", {{"UTF8_STRING", "pasted ✓"}, {"STRING", "pasted"}, {"TEXT", "pasted"}}, false},
    };
    for (const auto& owner : owners) {
        const pid_t pid = testing::start_clipboard_owner(*session, owner.targets);
        ASSERT_GT(pid, 0) << owner.owner;
        const json result = run_case("dashboard", "paste");
        if (owner.readable) {
            EXPECT_EQ(result["read"], "pasted ✓") << owner.owner << " " << result.dump();
        }
        EXPECT_EQ(result["command"], true) << owner.owner << " " << result.dump();
        EXPECT_EQ(result["value"], "[pasted ✓]") << owner.owner << " " << result.dump();
        session->end(pid);
    }
}

// Exports land in the user's download folder (as user-dirs.dirs names it,
// else ~/Downloads, made when missing), never over an earlier file, and the
// page hears where each one went.
TEST_F(GtkShellTest, DownloadsGoToTheDownloadFolderAndThePageHearsWhere) {
    const std::filesystem::path home = session->dir() / "home", config = session->dir() / "config";
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    build();
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const struct {
        const char* user_dirs;  // nullptr: no user-dirs.dirs
        std::filesystem::path want;
    } cases[] = {
        {nullptr, home / "Downloads" / "vault.md"},
        {nullptr, home / "Downloads" / "vault (2).md"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Saved Files\"\n",
         home / "Saved Files" / "vault.md"},
        // A folder that cannot be made: the page hears why.
        {"XDG_DOWNLOAD_DIR=\"$HOME/a-file/x\"\n", {}},
    };
    std::filesystem::create_directories(home);
    std::ofstream(home / "a-file") << "not a folder";
    for (const auto& c : cases) {
        std::filesystem::remove(config / "user-dirs.dirs");
        if (c.user_dirs) {
            std::filesystem::create_directories(config);
            std::ofstream(config / "user-dirs.dirs") << c.user_dirs;
        }
        const json payload = run_case("dashboard", "download");
        if (c.want.empty()) {
            EXPECT_TRUE(payload["path"].is_null()) << payload.dump();
            EXPECT_TRUE(payload["error"].is_string()) << payload.dump();
            continue;
        }
        EXPECT_EQ(payload, json({{"path", c.want.string()}, {"error", nullptr}}));
        EXPECT_EQ(read(c.want), "# Vault\n") << c.want;
    }
    EXPECT_FALSE(std::filesystem::exists(home / "vault.md"));
    setenv("HOME", old_home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(GtkShellTest, EventsReachEveryWindowAndUnlistenStopsThem) {
    build();
    shell->events().emit("ping", R"({"n":1,"text":"caf\u00e9 \u2014 \"q\""})");
    std::thread([this] { shell->events().emit("ping", R"({"n":2})"); }).join();
    ASSERT_TRUE(pump_until([&] { return events.size() == 6; })) << events.size();
    pump_for(100ms);
    ASSERT_EQ(events.size(), 6u);
    std::map<std::string, std::vector<json>> by_label;
    for (const auto& [label, payload] : events) by_label[label].push_back(payload);
    for (const char* label : {"pill", "popover", "dashboard"}) {
        ASSERT_EQ(by_label[label].size(), 2u) << label;
        EXPECT_EQ(by_label[label][0], json::parse(R"({"n":1,"text":"café — \"q\""})")) << label;
        EXPECT_EQ(by_label[label][1], json::parse(R"({"n":2})")) << label;
    }

    EXPECT_EQ(run_case("popover", "listen"), "function");
    shell->events().emit("tick", "7");
    EXPECT_EQ(run_case("popover", "unlisten"), "done");
    shell->events().emit("tick", "8");
    run_case("popover", "unlisten");  // every event before it has been handled
    std::vector<json> ticks;
    for (const auto& report : reports)
        if (report.name == "tick") ticks.push_back(report.value);
    EXPECT_EQ(ticks, std::vector<json>{json(7)});
}

TEST_F(GtkShellTest, HiddenWindowsAreMadeOnFirstUseOrOnceTheShownPageCallsAndGetEveryEventSentBefore) {
    shell = make_system_shell();
    // Text that would end a script element if it were written as it is.
    const std::string data = R"({"settings":{"theme":"dark","note":"</script><script>x()</script>"}})";
    shell->set_page_data(data);
    auto built = shell->build(test_context(), [this](Invocation& call) { return handle(call); });
    ASSERT_TRUE(built) << built.error();
    // Only the window shown at start has its page; the others exist without one.
    EXPECT_NE(gtk_window("dashboard")->web_view(), nullptr);
    for (const char* label : {"pill", "popover"}) {
        ASSERT_NE(shell->window(label), nullptr) << label;
        EXPECT_EQ(gtk_window(label)->web_view(), nullptr) << label;
        EXPECT_EQ(shell->window(label)->native_handle(), 0u) << label;
    }
    // Sent before any page has loaded, to windows made and not made yet.
    shell->events().emit("ping", R"({"n":1})");
    // Shown before its time: made at once, and shown where it was put.
    shell->window("popover")->move_to(300, 200);
    shell->window("popover")->show(false);
    EXPECT_NE(gtk_window("popover")->web_view(), nullptr);
    EXPECT_EQ(gtk_window("pill")->web_view(), nullptr);

    ASSERT_TRUE(pump_until([&] { return ready.size() == 3; }, 60s)) << ready.size() << page_states();
    EXPECT_FALSE(pill_made_at_ready["dashboard"]) << "the pill is made once the dashboard's page has called";
    for (std::size_t i = 0; i < ready.size(); ++i) {
        const json& args = ready_args[i];
        ASSERT_TRUE(args["pageData"].is_string()) << ready[i];
        const std::string text = args["pageData"];
        EXPECT_EQ(text.find('<'), std::string::npos) << text;
        EXPECT_EQ(json::parse(text), json::parse(data)) << ready[i];
    }
    ASSERT_TRUE(pump_until([&] { return events.size() == 3; })) << events.size();
    for (const auto& [label, payload] : events) EXPECT_EQ(payload, json::parse(R"({"n":1})")) << label;

    const Window popover = xid("popover");
    ASSERT_TRUE(pump_until([&] { return viewable(popover); }));
    EXPECT_TRUE(pump_until([&] {
        auto g = geometry(popover);
        return g.x == 300 && g.y == 200;
    })) << geometry(popover).x
        << "," << geometry(popover).y;
}

TEST_F(GtkShellTest, AHiddenWindowsPageHearsItsWarmUpEventWhileDrawnOffScreenOnceAndNoOtherPageDoes) {
    shell = make_system_shell();
    auto built = shell->build(test_context(), [this](Invocation& call) { return handle(call); });
    ASSERT_TRUE(built) << built.error();
    int made = 0;
    shell->window("pill")->set_warm_up_event("ping", [&made] {
        ++made;
        return std::string(R"({"warm":true})");
    });
    ASSERT_TRUE(pump_until([&] { return !events.empty(); }, 60s)) << page_states();
    EXPECT_EQ(events[0].first, "pill");
    EXPECT_EQ(events[0].second, json({{"warm", true}}));
    EXPECT_TRUE(heard_where[0].viewable) << "drawn as it was heard";
    EXPECT_LE(heard_where[0].where.x + heard_where[0].where.width, 0) << "where no monitor is";
    const Window pill = xid("pill");
    EXPECT_TRUE(pump_until([&] { return !viewable(pill); })) << "hidden again";
    pump_for(500ms);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(made, 1);
    // Its first real showing sends nothing again.
    shell->window("pill")->show(false);
    ASSERT_TRUE(pump_until([&] { return viewable(pill); }));
    pump_for(300ms);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(GtkShellTest, RefusesCallsFromFramesAndOtherPagesAndKeepsItsOrigin) {
    build();
    const json safety = run_case("dashboard", "safety");
    EXPECT_EQ(safety["eval"], "blocked") << safety.dump(1);
    EXPECT_EQ(safety["status"], 200);
    EXPECT_EQ(safety["csp"], content_security_policy());
    EXPECT_EQ(safety["missing"], 404);
    EXPECT_EQ(safety["opened"], "refused");
    EXPECT_EQ(safety["frameBridge"], "undefined");
    EXPECT_EQ(safety["frame"], json::parse(R"({"ok":false,"error":"The call was refused"})"));
    EXPECT_EQ(safety["direct"], json::parse(R"({"ok":false,"error":"The call was refused"})"));
    EXPECT_EQ(safety["forged"], json::parse(R"({"ok":false,"error":"The call was refused"})"));
    EXPECT_EQ(calls["echo"], 0);

    // Navigation away is refused: the page stays, at its own address.
    EXPECT_EQ(run_case("dashboard", "navigate"), "vorlane://app/index.html");
    EXPECT_STREQ(webkit_web_view_get_uri(gtk_window("dashboard")->web_view()), "vorlane://app/index.html");

    // A page of another origin, loaded past the navigation policy (the
    // window's own handlers blocked), may post to the handler but is never heard.
    WebKitWebView* view = gtk_window("popover")->web_view();
    const guint blocked = g_signal_handlers_block_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                          gtk_window("popover"));
    ASSERT_GT(blocked, 0u);
    webkit_web_view_load_html(view,
                              "<title>loaded</title><script>"
                              "try { window.webkit.messageHandlers.vorlane.postMessage("
                              "{command: 'echo', args: {value: 1}, token: String(window.vorlane)})"
                              ".then(() => document.title = 'answered', e => document.title = 'refused: ' + "
                              "e.message); } catch (e) { document.title = 'threw: ' + e; }</script>",
                              "http://127.0.0.1:9/");
    ASSERT_TRUE(pump_until([&] {
        const char* title = webkit_web_view_get_title(view);
        const std::string text = title ? title : "";
        return text.starts_with("refused") || text.starts_with("threw") || text.starts_with("answered");
    })) << (webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : "(no title)")
        << " at " << webkit_web_view_get_uri(view);
    EXPECT_STREQ(webkit_web_view_get_title(view), "refused: The call was refused");
    EXPECT_EQ(calls["echo"], 0);
}

TEST_F(GtkShellTest, PageWindowOperationsAreTheShellsOwn) {
    build();
    ASSERT_TRUE(pump_until([&] { return viewable(xid("dashboard")); }));
    EXPECT_EQ(run_case("dashboard", "hide"), json::parse(R"({"ok":true})"));  // resolved with nothing
    EXPECT_TRUE(pump_until([&] { return !viewable(xid("dashboard")); }));
    EXPECT_FALSE(shell->window("dashboard")->is_visible());
    EXPECT_EQ(calls.count("hide"), 0u);
}

// ---------------------------------------------------------------- windows

TEST_F(GtkShellTest, ThreeWindowsWithOnlyTheDashboardMappedCentredAndUndecorated) {
    build();
    Window dashboard = xid("dashboard"), pill = xid("pill"), popover = xid("popover");
    ASSERT_NE(dashboard, 0u);
    ASSERT_NE(pill, 0u);
    ASSERT_NE(popover, 0u);
    ASSERT_TRUE(pump_until([&] { return viewable(dashboard); }));
    pump_for(200ms);
    EXPECT_FALSE(viewable(pill));
    EXPECT_FALSE(viewable(popover));
    EXPECT_TRUE(shell->window("dashboard")->is_visible());
    EXPECT_FALSE(shell->window("pill")->is_visible());
    EXPECT_EQ(x11::window_title(display.get(), dashboard), "Vorlane");
    EXPECT_EQ(x11::window_title(display.get(), pill), "Vorlane Pill");
    EXPECT_EQ(x11::window_title(display.get(), popover), "Vorlane Lookup");

    ASSERT_TRUE(pump_until([&] {
        auto g = geometry(dashboard);
        return g.width == 920 && g.height == 620 && g.x == (1280 - 920) / 2 && g.y == (800 - 620) / 2;
    })) << geometry(dashboard).x
        << "," << geometry(dashboard).y << " " << geometry(dashboard).width << "x"
        << geometry(dashboard).height;
    for (Window window : {dashboard, pill, popover}) {
        auto hints = x11::get_property(display.get(), window, x11::intern(display.get(), "_MOTIF_WM_HINTS"));
        ASSERT_TRUE(hints && hints->items.size() >= 3);
        EXPECT_TRUE(hints->items[0] & 2);  // decorations given
        EXPECT_EQ(hints->items[2], 0u);    // and none
    }
    EXPECT_EQ(x11::get_cardinals(display.get(), dashboard, "_NET_FRAME_EXTENTS"),
              (std::vector<unsigned long>{0, 0, 0, 0}));
    EXPECT_TRUE(pump_until([&] { return x11::active_window().window == dashboard; }));
    EXPECT_FALSE(contains(atom_names(dashboard, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    // The three pages share one web process.
    EXPECT_EQ(children_named("WebKitWebProcess"), 1);

    screenshot("");
}

TEST_F(GtkShellTest, PillAppearsWithoutFocusAndPopoverTakesIt) {
    build();
    // The dashboard first takes the focus as it appears.
    ASSERT_TRUE(pump_until([&] { return x11::active_window().window == xid("dashboard"); }));
    const pid_t xterm = session->spawn({"xterm", "-geometry", "40x10+20+500"});
    const Window terminal = session->wait_for_window(xterm);
    ASSERT_NE(terminal, 0u);
    // Then the terminal takes it.
    ASSERT_TRUE(pump_until([&] {
        run_pumping({"xdotool", "windowactivate", "--sync", std::to_string(terminal)});
        return x11::active_window().window == terminal;
    }));

    // Asked from another thread, done on the main loop, in order.
    ShellWindow* pill = shell->window("pill");
    std::thread([pill] {
        pill->move_to(300, 200);
        pill->show(false);
    }).join();
    const Window pill_window = xid("pill");
    ASSERT_TRUE(pump_until([&] { return viewable(pill_window); }));
    EXPECT_TRUE(pill->is_visible());
    EXPECT_TRUE(pump_until([&] {
        auto g = geometry(pill_window);
        return g.x == 300 && g.y == 200 && g.width == 44 && g.height == 44;
    })) << geometry(pill_window).x
        << "," << geometry(pill_window).y;
    pump_for(300ms);
    EXPECT_EQ(x11::active_window().window, terminal);
    XWMHints* hints = XGetWMHints(display.get(), pill_window);
    ASSERT_TRUE(hints);
    EXPECT_TRUE((hints->flags & InputHint) && !hints->input);
    XFree(hints);
    auto state = atom_names(pill_window, "_NET_WM_STATE");
    EXPECT_TRUE(contains(state, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_TRUE(contains(atom_names(pill_window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY"));

    // The popover is activated and takes the keys.
    std::vector<WindowEventKind> popover_events;
    bool prevent_close = true;
    shell->set_window_event_handler("popover", [&](const WindowEvent& event) {
        popover_events.push_back(event.kind);
        return event.kind == WindowEventKind::CloseRequested && prevent_close;
    });
    ShellWindow* popover = shell->window("popover");
    const Window popover_window = xid("popover");
    popover->move_to(500, 150);
    popover->show(true);
    ASSERT_TRUE(pump_until([&] { return x11::active_window().window == popover_window; }))
        << "viewable " << viewable(popover_window) << " active " << x11::active_window().window << " popover "
        << popover_window << " terminal " << terminal;
    EXPECT_TRUE(pump_until([&] { return contains_kind(popover_events, WindowEventKind::FocusGained); }));
    popover->set_inner_size(376, 250);
    EXPECT_TRUE(pump_until([&] { return geometry(popover_window).height == 250; }));
    EXPECT_EQ(geometry(popover_window).width, 376);

    // A close request runs the handler; unprevented it only hides.
    auto close = [&] {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = popover_window;
        event.xclient.message_type = x11::intern(display.get(), "_NET_CLOSE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;
        XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display.get());
    };
    close();
    ASSERT_TRUE(pump_until([&] { return contains_kind(popover_events, WindowEventKind::CloseRequested); }));
    pump_for(200ms);
    EXPECT_TRUE(viewable(popover_window));
    prevent_close = false;
    close();
    EXPECT_TRUE(pump_until([&] { return !viewable(popover_window); }));
    EXPECT_FALSE(popover->is_visible());
    popover->show(true);
    EXPECT_TRUE(pump_until([&] { return viewable(popover_window); }));
    EXPECT_EQ(xid("popover"), popover_window);
}

TEST_F(GtkShellTest, AWindowItsPageSizesIsCutToTheHeightAndItsViewKeepsTheTallest) {
    build();
    ShellWindow* popover = shell->window("popover");
    popover->move_to(500, 150);
    popover->show(false);
    const Window window = xid("popover");
    ASSERT_TRUE(pump_until([&] { return gtk_window("popover")->page_loaded() && viewable(window); }, 60s));
    GtkWidget* view = GTK_WIDGET(gtk_window("popover")->web_view());
    // The window's height, then the view's: a view grown with its window
    // shows the new strip blank until the page has drawn at the new size.
    auto heights = [&] { return std::pair{geometry(window).height, gtk_widget_get_allocated_height(view)}; };
    using Heights = std::pair<int, int>;
    popover->set_inner_size(376, 250);
    EXPECT_TRUE(pump_until([&] {
        return heights() == Heights{250, 420};
    })) << heights().first
        << " " << heights().second;
    popover->set_inner_size(376, 440);
    EXPECT_TRUE(pump_until([&] {
        return heights() == Heights{440, 440};
    })) << heights().first
        << " " << heights().second;
    popover->set_inner_size(376, 300);
    EXPECT_TRUE(pump_until([&] {
        return heights() == Heights{300, 440};
    })) << heights().first
        << " " << heights().second;
    EXPECT_EQ(geometry(window).width, 376);
    EXPECT_EQ(gtk_widget_get_allocated_width(view), 376);
}

// With a compositor and without one: the card's window is clear and
// composited in the first, opaque in the second.
class GtkShellShownAgainTest : public GtkShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GtkShellShownAgainTest, AWindowItsPageSizesShowsNothingOfItsLastShowing) {
    if (GetParam()) {
        session->spawn({"xcompmgr"});
        const Atom selection = x11::intern(display.get(), "_NET_WM_CM_S0");
        ASSERT_TRUE(
            testing::eventually([&] { return XGetSelectionOwner(display.get(), selection) != None; }, 10s));
    }
    build();
    ShellWindow* popover = shell->window("popover");
    const Window window = xid("popover");
    // The middle of the window as it is drawn; nothing while it is hidden.
    auto middle = [&]() -> std::optional<unsigned long> {
        if (!viewable(window)) return std::nullopt;
        const auto g = geometry(window);
        XImage* image = XGetImage(display.get(), window, g.width / 2, g.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    };
    // What the page is given while the window is hidden, as a card is; and
    // the page then busy a while, as a card's page is with its render.
    auto paint = [&](const char* colour) {
        gtk_window("popover")->run_script(
            std::string("document.getElementById('card').style.background = '") + colour +
            "'; for (const end = performance.now() + 40; performance.now() < end;) {}");
    };
    paint("rgb(255, 0, 0)");
    popover->move_to(500, 150);
    popover->show(true);
    ASSERT_TRUE(pump_until([&] { return middle() == 0xFF0000UL; }, 60s)) << page_states();
    unsigned long last = 0xFF0000;
    for (const auto& next : {std::pair{"rgb(0, 255, 0)", 0x00FF00UL},
                             {"rgb(0, 0, 255)", 0x0000FFUL},
                             {"rgb(255, 0, 0)", 0xFF0000UL}}) {
        const char* colour = next.first;
        const unsigned long pixel = next.second;
        popover->hide();
        ASSERT_TRUE(pump_until([&] { return !viewable(window); }));
        // As a user takes a moment for the next card: what lay under the
        // window has drawn itself again by then.
        pump_for(300ms);
        paint(colour);
        popover->show(true);
        std::vector<unsigned long> seen;
        EXPECT_TRUE(pump_until([&] {
            if (auto now = middle(); now && (seen.empty() || seen.back() != *now)) seen.push_back(*now);
            return !seen.empty() && seen.back() == pixel;
        })) << colour;
        std::string pictures;
        for (auto p : seen) pictures += " " + std::to_string(p);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), last), 0)
            << colour << ": the last showing's picture:" << pictures;
        EXPECT_TRUE(pump_until([&] { return x11::active_window().window == window; })) << "it takes the keys";
        last = pixel;
    }
    // Hidden before its page has drawn, it stays hidden, and shown again it is drawn.
    popover->hide();
    ASSERT_TRUE(pump_until([&] { return !viewable(window); }));
    popover->show(true);
    popover->hide();
    pump_for(500ms);
    EXPECT_FALSE(viewable(window));
    EXPECT_FALSE(popover->is_visible());
    popover->show(true);
    EXPECT_TRUE(pump_until([&] { return middle() == last; }));
}

INSTANTIATE_TEST_SUITE_P(Compositor, GtkShellShownAgainTest, ::testing::Values(false, true));

class GtkShellTransparencyTest : public GtkShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GtkShellTransparencyTest, RgbaWindowsOnlyWhereACompositorRuns) {
    const bool compositor = GetParam();
    if (compositor) {
        session->spawn({"xcompmgr"});
        const Atom selection = x11::intern(display.get(), "_NET_WM_CM_S0");
        ASSERT_TRUE(
            testing::eventually([&] { return XGetSelectionOwner(display.get(), selection) != None; }, 10s));
    }
    build();
    EXPECT_EQ(geometry(xid("pill")).depth, compositor ? 32 : 24);
    EXPECT_EQ(geometry(xid("popover")).depth, compositor ? 32 : 24);
    EXPECT_EQ(geometry(xid("dashboard")).depth, 24);
    screenshot(compositor ? "-composited" : "-opaque");
}

INSTANTIATE_TEST_SUITE_P(Compositor, GtkShellTransparencyTest, ::testing::Values(false, true));

// ---------------------------------------------------------------- tray

TEST_F(GtkShellTest, XEmbedTrayReportsLeftClicksAndOpensTheMenu) {
    session->spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                    "--SetDockType", "true"});
    shell = make_system_shell();
    ASSERT_TRUE(shell->build(test_context(), [](Invocation&) { return false; }));
    const auto items = make_tray_items();
    ASSERT_EQ(items.size(), 4u);
    std::vector<TrayIconEvent> icon_events;
    std::vector<std::pair<std::string, std::optional<bool>>> menu_clicks;
    TrayIconSpec spec;
    spec.menu = items;
    spec.tooltip = "Vorlane — test";
    spec.on_icon = [&](const TrayIconEvent& event) { icon_events.push_back(event); };
    spec.on_menu = [&](const std::string& id) { menu_clicks.emplace_back(id, items[1]->is_checked()); };
    ASSERT_TRUE(shell->create_tray(std::move(spec)));

    auto* tray = static_cast<gtk::GtkShell*>(shell.get())->tray();
    ASSERT_FALSE(tray->uses_indicator());
    GtkStatusIcon* icon = tray->status_icon();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    ASSERT_TRUE(pump_until([&] { return gtk_status_icon_is_embedded(icon); }, 15s));
    // Where the tray finally put it: trayer lays its icons out again as they embed.
    GdkRectangle area{}, last{};
    int steady = 0;
    ASSERT_TRUE(pump_until([&] {
        std::this_thread::sleep_for(50ms);
        if (!gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr) || area.width <= 0) return false;
        steady = (area.x == last.x && area.y == last.y && area.width == last.width) ? steady + 1 : 0;
        last = area;
        return steady >= 5;
    }));
    G_GNUC_END_IGNORE_DEPRECATIONS
    const std::string x = std::to_string(area.x + area.width / 2),
                      y = std::to_string(area.y + area.height / 2);

    run_pumping({"xdotool", "mousemove", "--sync", x, y, "click", "1"});
    ASSERT_TRUE(pump_until([&] { return !icon_events.empty(); }));
    EXPECT_EQ(icon_events[0].kind, TrayIconEvent::Kind::Click);
    EXPECT_EQ(icon_events[0].button, MouseButton::Left);
    EXPECT_TRUE(icon_events[0].released);

    // Right click: the menu; the check item has toggled when its click arrives.
    auto choose_pause = [&] {
        run_pumping({"xdotool", "click", "3"});
        ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(tray->menu())); }));
        pump_for(100ms);
        run_pumping({"xdotool", "key", "Down", "Down", "Return"});
    };
    choose_pause();
    ASSERT_TRUE(pump_until([&] { return menu_clicks.size() == 1; }));
    EXPECT_EQ(menu_clicks[0], (std::pair<std::string, std::optional<bool>>{"pause", true}));
    EXPECT_EQ(icon_events.size(), 1u);

    // Set from another thread: no click is reported, and the menu follows.
    std::thread([&] { ASSERT_TRUE(items[1]->set_checked(false)); }).join();
    EXPECT_EQ(items[1]->is_checked(), false);
    pump_for(100ms);
    EXPECT_EQ(menu_clicks.size(), 1u);
    choose_pause();
    ASSERT_TRUE(pump_until([&] { return menu_clicks.size() == 2; }));
    EXPECT_EQ(menu_clicks[1], (std::pair<std::string, std::optional<bool>>{"pause", true}));
    EXPECT_EQ(items[0]->is_checked(), std::nullopt);
    EXPECT_FALSE(items[0]->set_checked(true));
}

// A StatusNotifier host on a session bus of its own: a watcher that the item
// registers with, and the calls a panel makes (GNOME's AppIndicator
// extension, KDE, XFCE and Cinnamon all speak this protocol).
class GtkShellStatusNotifierTest : public GtkShellTest {
protected:
    void SetUp() override {
        std::string why;
        session = XSession::start({.window_manager = true, .session_bus = true}, why);
        ASSERT_TRUE(session) << why;
        setenv("NO_AT_BRIDGE", "1", 1);
        display = x11::open_display();
        ASSERT_TRUE(display);
        g_autoptr(GError) error = nullptr;
        host = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_TRUE(host) << error->message;
    }
    void TearDown() override {
        if (watcher_object) g_dbus_connection_unregister_object(host, watcher_object);
        if (watcher_name) g_bus_unown_name(watcher_name);
        if (host) g_object_unref(host);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        GtkShellTest::TearDown();
    }

    void start_watcher() {
        static const char* xml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
            <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
            </interface></node>)";
        node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
               GDBusMethodInvocation* invocation, gpointer self) {
                const char* service = nullptr;
                g_variant_get(args, "(&s)", &service);
                static_cast<GtkShellStatusNotifierTest*>(self)->registered.emplace_back(service);
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr,
            nullptr,
            {}};
        watcher_object = g_dbus_connection_register_object(
            host, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this, nullptr, nullptr);
        ASSERT_GT(watcher_object, 0u);
        watcher_name = g_bus_own_name_on_connection(
            host, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<GtkShellStatusNotifierTest*>(self)->watching = true;
            },
            nullptr, this, nullptr);
        ASSERT_TRUE(pump_until([&] { return watching; }));
    }

    // A call as the panel makes it, answered while the main loop runs.
    json call(const std::string& path, const char* interface, const char* method, GVariant* args) {
        struct Reply {
            GVariant* value = nullptr;
            std::string error;
            bool done = false;
        } reply;
        g_dbus_connection_call(
            host, registered.at(0).c_str(), path.c_str(), interface, method, args, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<Reply*>(data);
                GError* error = nullptr;
                answer->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (error) answer->error = error->message;
                g_clear_error(&error);
                answer->done = true;
            },
            &reply);
        EXPECT_TRUE(pump_until([&] { return reply.done; }));
        EXPECT_EQ(reply.error, "") << method;
        if (!reply.value) return nullptr;
        g_autofree char* text = g_variant_print(reply.value, FALSE);
        g_variant_unref(reply.value);
        return text ? json(std::string(text)) : json();
    }

    GDBusConnection* host = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint watcher_object = 0, watcher_name = 0;
    bool watching = false;
    std::vector<std::string> registered;
};

TEST_F(GtkShellStatusNotifierTest, TheItemRegistersAndTheHostsLeftClickAndMenuReachTheProgram) {
    start_watcher();
    shell = make_system_shell();
    ASSERT_TRUE(shell->build(test_context(), [](Invocation&) { return false; }));
    const auto items = make_tray_items();
    ASSERT_EQ(items.size(), 4u);
    std::vector<TrayIconEvent> icon_events;
    std::vector<std::pair<std::string, std::optional<bool>>> menu_clicks;
    TrayIconSpec spec;
    spec.menu = items;
    spec.tooltip = "Vorlane — test";
    spec.icon_png = std::string(icon_png_32());
    spec.on_icon = [&](const TrayIconEvent& event) {
        icon_events.push_back(event);
        shell->window("dashboard")->show(true);  // as the program's handler does
    };
    spec.on_menu = [&](const std::string& id) { menu_clicks.emplace_back(id, items[1]->is_checked()); };
    ASSERT_TRUE(shell->create_tray(std::move(spec)));
    ASSERT_TRUE(static_cast<gtk::GtkShell*>(shell.get())->tray()->uses_indicator());
    ASSERT_TRUE(pump_until([&] { return !registered.empty(); }));
    EXPECT_EQ(registered[0].rfind("org.kde.StatusNotifierItem-", 0), 0u) << registered[0];

    const json title = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Title"));
    EXPECT_EQ(title, "(<'Vorlane — test'>,)");
    const json menu = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
    EXPECT_EQ(menu, "(<objectpath '/MenuBar'>,)");
    const json pixmap = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"));
    EXPECT_EQ(pixmap.get<std::string>().rfind("(<[(32, 32, [byte ", 0), 0u)
        << pixmap.get<std::string>().substr(0, 40);

    // The left click: Activate brings the dashboard up; no menu opens.
    shell->window("dashboard")->hide();
    ASSERT_TRUE(pump_until([&] { return !viewable(xid("dashboard")); }));
    call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", g_variant_new("(ii)", 10, 10));
    ASSERT_EQ(icon_events.size(), 1u);
    EXPECT_EQ(icon_events[0].kind, TrayIconEvent::Kind::Click);
    EXPECT_EQ(icon_events[0].button, MouseButton::Left);
    EXPECT_TRUE(icon_events[0].released);
    EXPECT_TRUE(pump_until([&] { return viewable(xid("dashboard")); }));
    EXPECT_TRUE(menu_clicks.empty());
    // A host that draws no menu of its own asks for ours.
    GtkMenu* own_menu = static_cast<gtk::GtkShell*>(shell.get())->tray()->menu();
    EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(own_menu)));
    call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", g_variant_new("(ii)", 10, 10));
    EXPECT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(own_menu)); }));
    gtk_menu_popdown(own_menu);

    // The menu as the panel reads it, and a click on the check item.
    auto layout = [&] {
        return call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)))
            .get<std::string>();
    };
    std::string text = layout();
    for (const char* label : {"'Open'", "'Pause'", "'Quit'", "'separator'", "'checkmark'"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
    std::smatch pause;
    ASSERT_TRUE(std::regex_search(text, pause, std::regex(R"(\((\d+), \{[^}]*'label': <'Pause'>)"))) << text;
    const int pause_id = std::stoi(pause[1]);
    call("/MenuBar", "com.canonical.dbusmenu", "Event",
         g_variant_new("(isvu)", pause_id, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_TRUE(pump_until([&] { return menu_clicks.size() == 1; }));
    EXPECT_EQ(menu_clicks[0], (std::pair<std::string, std::optional<bool>>{"pause", true}));
    auto pause_state = [&] {
        std::smatch m;
        const std::string now = layout();
        std::regex_search(
            now, m, std::regex("\\(" + std::to_string(pause_id) + R"(, \{[^}]*'toggle-state': <(\d+)>)"));
        return m.size() > 1 ? std::stoi(m[1]) : -1;
    };
    EXPECT_EQ(pause_state(), 1);
    // Set by the program from another thread: the exported mark follows, and no click is reported.
    std::thread([&] { ASSERT_TRUE(items[1]->set_checked(false)); }).join();
    EXPECT_TRUE(pump_until([&] { return pause_state() == 0; }));
    EXPECT_EQ(menu_clicks.size(), 1u);
    EXPECT_EQ(icon_events.size(), 1u);
}

// ---------------------------------------------------------------- shortcut

TEST_F(GtkShellTest, ShortcutPressReleasesTheKeyboardAndRefusedGrabsFail) {
    shell = make_system_shell();
    ASSERT_TRUE(shell->build(test_context(), [](Invocation&) { return false; }));
    int pressed = 0, released = 0;
    auto accelerator = parse_accelerator("Ctrl+Alt+K");
    ASSERT_TRUE(accelerator);
    auto registered = shell->shortcuts().register_shortcut(*accelerator, [&](ShortcutState state) {
        EXPECT_TRUE(shell->on_main_thread());
        (state == ShortcutState::Pressed ? pressed : released)++;
    });
    ASSERT_TRUE(registered) << registered.error();

    run_pumping({"xdotool", "key", "ctrl+alt+k"});
    ASSERT_TRUE(pump_until([&] { return pressed == 1; }));
    // With NumLock on, the same combination.
    run_pumping({"xdotool", "key", "Num_Lock"});
    run_pumping({"xdotool", "key", "ctrl+alt+k"});
    ASSERT_TRUE(pump_until([&] { return pressed == 2; }));
    run_pumping({"xdotool", "key", "Num_Lock"});

    // Held down: one press, and the keyboard is free for others at once.
    run_pumping({"xdotool", "keydown", "ctrl+alt+k"});
    ASSERT_TRUE(pump_until([&] { return pressed == 3; }));
    Display* d = display.get();
    EXPECT_EQ(XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    pump_for(1200ms);  // past the server's auto-repeat delay
    run_pumping({"xdotool", "keyup", "ctrl+alt+k"});
    EXPECT_TRUE(pump_until([&] { return released == 3; }));
    EXPECT_EQ(pressed, 3);

    // Another program holds Alt+J.
    const pid_t holder = session->spawn({VORLANE_SHELL_GRAB_HELPER, "j"}, true);
    ASSERT_TRUE(session->wait_output(holder, "READY", 10s));
    auto refused = shell->shortcuts().register_shortcut(*parse_accelerator("Alt+J"), [](ShortcutState) {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Another program has already grabbed this key combination");

    ASSERT_TRUE(shell->shortcuts().unregister_all());
    run_pumping({"xdotool", "key", "ctrl+alt+k"});
    pump_for(300ms);
    EXPECT_EQ(pressed, 3);
}

// ---------------------------------------------------------------- services

TEST(GtkShellAutostart, EntryRunsThisExecutableAndComesAndGoes) {
    char pattern[] = "/tmp/vorlane-autostart-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    auto shell = make_system_shell();
    Autostart& autostart = shell->autostart();
    EXPECT_EQ(autostart.is_enabled().value_or(true), false);
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(autostart.is_enabled().value_or(false), true);
    std::ifstream in(dir / "config/autostart/com.pellmoorstudios.vorlane.desktop");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_NE(text.find("\nExec=\"" + self.string() + "\"\n"), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
    ASSERT_TRUE(autostart.disable());
    EXPECT_EQ(autostart.is_enabled().value_or(true), false);
    EXPECT_TRUE(autostart.disable());  // nothing left to remove is no failure
    std::filesystem::remove_all(dir);

    const std::pair<const char*, const char*> cases[] = {
        {"/opt/vorlane/vorlane", R"(Exec="/opt/vorlane/vorlane")"},
        {"/home/a b/my apps/vorlane", R"(Exec="/home/a b/my apps/vorlane")"},
        {"/x/$HOME/`id`/\"q\"/vorlane", R"(Exec="/x/\\$HOME/\\`id\\`/\\"q\\"/vorlane")"},
        {"/x/back\\slash/100%/vorlane", R"(Exec="/x/back\\\\slash/100%%/vorlane")"},
    };
    for (const auto& [path, line] : cases) {
        const std::string entry = gtk::autostart_entry_text("Vorlane", path);
        EXPECT_NE(entry.find(std::string("\n") + line + "\n"), std::string::npos) << path << "\n" << entry;
    }
}

TEST(GtkShellOpenUrl, HandsTheUrlAsOneArgumentToTheOpener) {
    char pattern[] = "/tmp/vorlane-open-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    // A stand-in opener that writes down what it was given.
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir / "got.tmp").string() << "\"\nmv \""
               << (dir / "got.tmp").string() << "\" \"" << (dir / "got").string() << "\"\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir.string() + ":" + path).c_str(), 1);

    auto shell = make_system_shell();
    const std::string url = "https://example.org/a b?x=1&y=$(touch " + (dir / "pwned").string() + ");z";
    ASSERT_TRUE(shell->open_url(url));
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(dir / "got"); }, 10s));
    std::ifstream in(dir / "got");
    std::string count, got;
    std::getline(in, count);
    std::getline(in, got);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(got, url);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    setenv("PATH", path.c_str(), 1);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(shell->resource_dir(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

pid_t spawn_in(const std::filesystem::path& dir, const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(GtkShellSingleInstance, LaterStartsHandOverAndStaleSocketsAreReplaced) {
    char pattern[] = "/tmp/vorlane-instance-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    const std::string id = "com.pellmoorstudios.vorlane";

    // A socket left by a start that ended: nobody listens on it.
    const std::string path = gtk::single_instance_socket_path(id);
    ASSERT_EQ(path, (dir / (id + ".instance")).string());
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }

    auto shell = make_system_shell();
    std::vector<std::pair<std::vector<std::string>, std::string>> handed;
    ASSERT_TRUE(
        shell->claim_single_instance(id, {"first"}, [&](std::vector<std::string> args, std::string cwd) {
            EXPECT_TRUE(shell->on_main_thread());
            handed.emplace_back(std::move(args), std::move(cwd));
        }));

    std::filesystem::create_directories(dir / "work dir");
    const std::string big(100 * 1024, 'x');
    const pid_t second =
        spawn_in(dir / "work dir", {VORLANE_SHELL_INSTANCE_HELPER, id, "--open", "two words", big});
    ASSERT_GT(second, 0);
    int status = -1;
    // Helper processes start GTK under the sanitizers: slow on a crowded machine.
    ASSERT_TRUE(
        pump_until([&] { return !handed.empty() && waitpid(second, &status, WNOHANG) == second; }, 30s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 10) << status;
    // Too long to hand over whole: the arguments that fit arrive.
    EXPECT_EQ(handed[0].first, (std::vector<std::string>{"--open", "two words"}));
    EXPECT_EQ(handed[0].second, (dir / "work dir").string());

    // Another identifier is another guard.
    const pid_t other = spawn_in(dir, {VORLANE_SHELL_INSTANCE_HELPER, "org.example.other"});
    ASSERT_TRUE(pump_until([&] { return waitpid(other, &status, WNOHANG) == other; }, 30s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 11) << status;

    shell.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::remove_all(dir);
}

// Twenty starts at once with none running: exactly one becomes the first and
// every other hands over to it and ends. A start that found no listener once
// removed the socket another had just bound, and both ran.
TEST(GtkShellSingleInstance, SimultaneousStartsLeaveExactlyOneRunning) {
    char pattern[] = "/tmp/vorlane-instance-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    for (int round = 0; round < 2; ++round) {
        // A first start runs until every other has ended (or two minutes).
        const std::filesystem::path stop = dir / ("stop-" + std::to_string(round));
        setenv("VORLANE_HELPER_STAY_UNTIL", stop.c_str(), 1);
        std::vector<pid_t> starts;
        for (int i = 0; i < 20; ++i) {
            const pid_t pid = spawn_in(dir, {VORLANE_SHELL_INSTANCE_HELPER, "com.pellmoorstudios.vorlane"});
            ASSERT_GT(pid, 0);
            starts.push_back(pid);
        }
        std::vector<int> statuses(starts.size(), -1);
        std::size_t ended = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ended < starts.size() - 1 && std::chrono::steady_clock::now() < give_up) {
            for (std::size_t i = 0; i < starts.size(); ++i)
                if (statuses[i] == -1 && waitpid(starts[i], &statuses[i], WNOHANG) == starts[i]) ++ended;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ofstream(stop.string()) << "";
        int first = 0, handed = 0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (statuses[i] == -1) {
                ASSERT_EQ(waitpid(starts[i], &statuses[i], 0), starts[i]);
            }
            ASSERT_TRUE(WIFEXITED(statuses[i])) << statuses[i];
            if (WEXITSTATUS(statuses[i]) == 11) ++first;
            if (WEXITSTATUS(statuses[i]) == 10) ++handed;
        }
        EXPECT_EQ(first, 1) << "round " << round;
        EXPECT_EQ(handed, 19) << "round " << round;
    }
    unsetenv("VORLANE_HELPER_STAY_UNTIL");
    std::filesystem::remove_all(dir);
}

TEST(GtkShellLoop, PostedWorkRunsOnTheMainThreadInOrderAndRunReturnsTheStatus) {
    auto shell = make_system_shell();
    const auto main = std::this_thread::get_id();
    std::vector<int> order;
    bool all_on_main = true;
    const int status = shell->run([&]() -> Status {
        std::vector<std::thread> posters;
        for (int t = 0; t < 3; ++t)
            posters.emplace_back([&, t] {
                for (int i = 0; i < 300; ++i)
                    shell->post([&, t, i] {
                        all_on_main = all_on_main && std::this_thread::get_id() == main;
                        order.push_back(t * 1000 + i);
                    });
            });
        for (auto& poster : posters) poster.join();
        std::thread([&] { shell->request_exit(7); }).join();
        return {};
    });
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(all_on_main);
    ASSERT_EQ(order.size(), 900u);
    int last[3] = {-1, -1, -1};
    for (int value : order) {
        EXPECT_GT(value % 1000, last[value / 1000]);
        last[value / 1000] = value % 1000;
    }

    auto failing = make_system_shell();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(failing->run([]() -> Status { return make_error("Failed to initialize Vorlane databases"); }),
              1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to initialize Vorlane databases"),
              std::string::npos);
}

}  // namespace
}  // namespace vorlane
