// The real desktop program under Xvfb with openbox and real X clients: xterm,
// a GTK entry, xdotool as the user. Its windows load a test page that reports
// what it receives through an ordinary command, read back from the user
// database.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <thread>

#include "db/database.h"
#include "db/settings.h"
#include "db/sqlite.h"
#include "db/user_connections.h"
#include "platform/accessibility.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "x11/x_session.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using nlohmann::json;
using testing::XSession;

struct WindowInfo {
    unsigned long id = 0;
    bool mapped = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class DesktopProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        session = XSession::start({}, why);
        ASSERT_TRUE(session) << why;
        setenv("NO_COLOR", "1", 1);  // log lines as plain text
        // The dictionary the build made, found beside the program.
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VORLANE_E2E_PROGRAM).parent_path() /
                                            "resources" / "lexicon.db"));
        // xterm, where these tests select, is one of Linux's default paused
        // applications: a user who took the defaults off the list.
        std::filesystem::create_directories(userdata().parent_path());
        auto db = open_user_database(userdata());
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE(
            db->exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                     "INSERT OR REPLACE INTO settings (key, value) VALUES ('_blacklist_seeded', '1')"));
    }

    std::filesystem::path userdata() const { return session->dir() / "config" / "Vorlane" / "userdata.db"; }

    // Stores settings before the program starts, as an earlier run would have.
    void seed_settings(const std::function<void(AppSettings&)>& change) {
        auto folders = make_system_known_folders();
        std::filesystem::create_directories(userdata().parent_path());
        auto db = open_user_database(userdata());
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE(
            db->exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
        AppSettings settings = build_default_settings();
        change(settings);
        auto protection = make_system_data_protection(*folders);
        ASSERT_TRUE(store_settings(userdata(), settings, *protection));
    }

    pid_t start_program() {
        program = session->spawn({VORLANE_E2E_PROGRAM}, true);
        EXPECT_TRUE(session->wait_output(program, "[Vorlane] Ready in System Tray", 30s))
            << session->read_output(program);
        // Every page has loaded once it has reported itself.
        EXPECT_TRUE(testing::eventually([&] { return reports("loaded").size() == 3; }, 30s));
        wait_warmed();
        return program;
    }

    // The pill and the card are shown once at start where no screen is, for
    // the cost of a first showing, and hidden again: a test that looks for
    // them on the screen waits for that first.
    void wait_warmed() {
        for (const char* title : {"Vorlane Pill", "Vorlane Lookup"})
            EXPECT_TRUE(testing::eventually([&] { return warmed(window(title)); }, 20s)) << title;
    }
    static bool warmed(const WindowInfo& w) { return w.id != 0 && !w.mapped && w.x + w.width <= 0; }
    static bool on_screen(const WindowInfo& w) {
        return w.mapped && w.x + w.width > 0 && w.y + w.height > 0 && w.x < 1280 && w.y < 800;
    }

    // What the pages reported of `kind`, oldest first.
    std::vector<json> reports(const std::string& kind) {
        std::vector<json> out;
        auto db = sqlite::Connection::open(userdata(), sqlite::kReadOnly);
        if (!db) return out;
        (void)db->set_busy_timeout(500);
        auto rows = db->prepare(
            "SELECT process_name, display_name FROM blacklisted_apps WHERE process_name LIKE 'e2e:%' ORDER "
            "BY id");
        if (!rows) return out;
        while (true) {
            auto row = rows->step();
            if (!row || !*row) break;
            const std::string name = rows->column_text(0);
            if (name.find(":" + kind + ":") == std::string::npos) continue;
            out.push_back(json::parse(rows->column_text(1), nullptr, false));
        }
        return out;
    }

    long long history_rows() {
        auto db = sqlite::Connection::open(userdata(), sqlite::kReadOnly);
        if (!db) return -1;
        (void)db->set_busy_timeout(500);
        auto rows = db->prepare("SELECT COUNT(*) FROM lookup_history");
        if (!rows) return -1;
        auto row = rows->step();
        return row && *row ? rows->column_int64(0) : -1;
    }

    // The program's windows with this title (GDK's hidden 10 x 10 client
    // leader, which carries the program's name, left out).
    std::vector<WindowInfo> windows_named(const std::string& title) {
        auto found = session->run({"xdotool", "search", "--name", "^" + title + "$"});
        std::vector<WindowInfo> out;
        std::istringstream in(found.out);
        for (unsigned long id; in >> id;) {
            auto info = describe(id);
            if (info.width > 10 || info.height > 10) out.push_back(info);
        }
        return out;
    }

    WindowInfo window(const std::string& title) {
        auto found = windows_named(title);
        return found.empty() ? WindowInfo{} : found.front();
    }

    WindowInfo describe(unsigned long id) {
        WindowInfo info;
        info.id = id;
        auto out = session->run({"xwininfo", "-id", std::to_string(info.id)}).out;
        auto field = [&](const std::string& name) {
            std::smatch m;
            std::regex re(name + ":\\s+(-?[0-9]+)");
            return std::regex_search(out, m, re) ? std::stoi(m[1]) : 0;
        };
        info.mapped = out.find("Map State: IsViewable") != std::string::npos;
        info.x = field("Absolute upper-left X");
        info.y = field("Absolute upper-left Y");
        info.width = field("Width");
        info.height = field("Height");
        return info;
    }

    unsigned long active_window() {
        return std::strtoul(session->run({"xdotool", "getactivewindow"}).out.c_str(), nullptr, 10);
    }

    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        std::string line;
        for (const auto& a : args) line += a + " ";
        ASSERT_EQ(session->run(args).exit_code, 0) << line;
    }

    void screenshot(const std::string& name) {
        const auto dir = std::filesystem::path(VORLANE_BINARY_DIR) / "test-artefacts";
        std::filesystem::create_directories(dir);
        session->run({"import", "-window", "root", (dir / (name + ".png")).string()});
    }

    std::unique_ptr<XSession> session;
    pid_t program = -1;
};

TEST_F(DesktopProgram, StartsWithThreeWindowsAndOnlyTheDashboardShownCentred) {
    program = session->spawn({VORLANE_E2E_PROGRAM}, true);
    // Until the pill and the card have been warmed, neither is ever seen on
    // the screen.
    bool pill_warmed = false;
    bool card_warmed = false;
    for (const auto end = std::chrono::steady_clock::now() + 40s;
         !(pill_warmed && card_warmed) && std::chrono::steady_clock::now() < end;) {
        const auto pill = window("Vorlane Pill");
        const auto card = window("Vorlane Lookup");
        EXPECT_FALSE(on_screen(pill)) << pill.x << "," << pill.y;
        EXPECT_FALSE(on_screen(card)) << card.x << "," << card.y;
        pill_warmed = warmed(pill);
        card_warmed = warmed(card);
    }
    ASSERT_TRUE(pill_warmed && card_warmed) << session->read_output(program);
    // The card warmed up with a real look-up, which left no history.
    ASSERT_TRUE(testing::eventually([&] { return !reports("popover-warm-up").empty(); }, 5s));
    const json warm = reports("popover-warm-up").front();
    EXPECT_EQ(warm["lookup"]["query"], "quick");
    EXPECT_FALSE(warm["lookup"]["senses"].empty());
    EXPECT_TRUE(reports("popover-data").empty());
    EXPECT_EQ(history_rows(), 0);
    ASSERT_TRUE(session->wait_output(program, "[Vorlane] Ready in System Tray", 30s));
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane").mapped; }, 10s));
    const auto dashboard = window("Vorlane");
    EXPECT_EQ(dashboard.width, 920);
    EXPECT_EQ(dashboard.height, 620);
    EXPECT_NEAR(dashboard.x, (1280 - 920) / 2, 2) << "centred, with no frame around it";
    EXPECT_NEAR(dashboard.y, (800 - 620) / 2, 30);
    EXPECT_EQ(windows_named("Vorlane Pill").size(), 1u);
    EXPECT_EQ(windows_named("Vorlane Lookup").size(), 1u);
    EXPECT_FALSE(window("Vorlane Pill").mapped);
    EXPECT_FALSE(window("Vorlane Lookup").mapped);
    screenshot("desktop-start");

    // The set-up registered the browser host for the browsers.
    EXPECT_TRUE(std::filesystem::exists(
        session->dir() / ".local/share/Vorlane/native-host/com.pellmoorstudios.vorlane.chrome.json"));
    std::ifstream manifest(session->dir() /
                           "config/chromium/NativeMessagingHosts/com.pellmoorstudios.vorlane.json");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(json::parse(manifest)["path"], VORLANE_E2E_PROGRAM);

    // A second start hands over, shows no window of its own and ends at once.
    xdotool({"windowminimize", "--sync", std::to_string(dashboard.id)});
    auto second = session->run({VORLANE_E2E_PROGRAM}, 20s);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.out.find("Ready"), std::string::npos);
    EXPECT_TRUE(testing::eventually([&] { return window("Vorlane").mapped; }, 5s)) << "restored";
    EXPECT_TRUE(testing::eventually([&] { return active_window() == dashboard.id; }, 5s)) << "and focused";
    EXPECT_EQ(windows_named("Vorlane").size(), 1u);
}

TEST_F(DesktopProgram, ASecondStartOfTheExecutableHandsOverBeforeLoadingTheDesktopModule) {
    // A copy of the executable with no desktop module beside it: whenever it
    // tries to load the module, it says so and fails.
    const auto alone = session->dir() / "alone" / "vorlane";
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(VORLANE_REAL_PROGRAM, alone);
    const std::vector<std::string> second_start{"sh", "-c", "exec \"$0\" 2>&1", alone.string()};
    const auto without_instance = session->run(second_start, 20s);
    ASSERT_EQ(without_instance.exit_code, 1) << without_instance.out;
    ASSERT_NE(without_instance.out.find("cannot be loaded"), std::string::npos) << without_instance.out;

    start_program();
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane").mapped; }, 10s));
    const auto dashboard = window("Vorlane");
    xdotool({"windowminimize", "--sync", std::to_string(dashboard.id)});
    const auto second = session->run(second_start, 20s);
    EXPECT_EQ(second.exit_code, 0) << second.out;
    EXPECT_EQ(second.out, "") << "handed over quietly, the module never loaded";
    EXPECT_TRUE(testing::eventually([&] { return window("Vorlane").mapped; }, 5s)) << "restored";
    EXPECT_TRUE(testing::eventually([&] { return active_window() == dashboard.id; }, 5s)) << "and focused";
    EXPECT_EQ(windows_named("Vorlane").size(), 1u);
}

TEST_F(DesktopProgram, ADragInXtermShowsThePillAboveTheReleasePointWithoutTakingTheFocus) {
    pid_t term = session->spawn({"xterm", "-geometry", "80x10+100+300", "-fa", "Monospace", "-fs", "12", "-e",
                                 "sh", "-c", "printf 'pick the quick word\\n'; sleep 600"});
    const unsigned long term_window = session->wait_for_window(term);
    ASSERT_NE(term_window, 0u);
    start_program();
    xdotool({"windowactivate", "--sync", std::to_string(term_window)});
    ASSERT_TRUE(session->wait_active(term_window));

    // Drag across the first line's words.
    const std::string term_id = std::to_string(term_window);
    xdotool({"mousemove", "--sync", "--window", term_id, "4", "8"});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", "--sync", "--window", term_id, "120", "8"});
    xdotool({"mousemove", "--sync", "--window", term_id, "200", "8"});
    const auto location = session->run({"xdotool", "getmouselocation", "--shell"}).out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(location, m, std::regex("X=(\\d+)\\s+Y=(\\d+)")));
    const int release_x = std::stoi(m[1]);
    const int release_y = std::stoi(m[2]);
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane Pill").mapped; }, 5s))
        << session->read_output(program);
    const auto pill = window("Vorlane Pill");
    EXPECT_EQ(pill.x, release_x + 14);
    EXPECT_EQ(pill.y, release_y - 52);
    EXPECT_EQ(pill.width, 44);
    EXPECT_EQ(active_window(), term_window) << "xterm keeps the focus";
    ASSERT_TRUE(testing::eventually([&] { return !reports("selection-detected").empty(); }, 5s));
    EXPECT_NE(reports("selection-detected").back()["selected_text"].get<std::string>().find("quick"),
              std::string::npos);
    screenshot("desktop-pill");
}

TEST_F(DesktopProgram, CtrlRightClickOpensTheCardAndASwapReplacesTheWordKeepingTheClipboard) {
    start_program();
    const pid_t owner = testing::start_clipboard_owner(*session, {{"UTF8_STRING", "the user's clip"}});
    ASSERT_GT(owner, 0);
    auto entry = testing::start_gtk_entry(*session, "a quick fox", 2, 7);
    ASSERT_NE(entry.window, 0u);
    // The entry joins the accessibility tree a while after its window maps
    // (seconds on a crowded machine); read before that, it is captured by the
    // copy alone, as not editable.
    const auto accessibility = make_system_accessibility();
    ASSERT_TRUE(testing::eventually(
        [&] {
            auto read = accessibility->open_session();
            auto focused = read ? read->focused_element() : nullptr;
            return focused && focused->is_read_only() == false;
        },
        20s))
        << "the entry never showed as editable";
    xdotool({"mousemove", "--sync", "--window", std::to_string(entry.window), "40", "15"});
    xdotool({"keydown", "ctrl"});
    xdotool({"click", "3"});
    xdotool({"keyup", "ctrl"});

    ASSERT_TRUE(testing::eventually([&] { return !reports("popover-data").empty(); }, 10s))
        << session->read_output(program);
    const json data = reports("popover-data").back();
    EXPECT_EQ(data["quick_search"], false);
    EXPECT_EQ(data["selection"]["selected_text"], "quick");
    EXPECT_EQ(data["lookup"]["query"], "quick");
    EXPECT_FALSE(data["lookup"]["senses"].empty());

    // The page swapped "quick" for "fast" in the entry, and the clipboard
    // holds what it held before.
    ASSERT_TRUE(
        testing::eventually([&] { return !reports("swap").empty() || !reports("swap-error").empty(); }, 10s));
    ASSERT_FALSE(reports("swap").empty()) << reports("swap-error").front().dump();
    EXPECT_EQ(reports("swap").back()["action"], "swapped") << "captured as " << data["selection"].dump();
    EXPECT_TRUE(testing::eventually(
        [&] { return testing::gtk_entry_state(*session, entry).find("a fast fox") != std::string::npos; },
        5s))
        << testing::gtk_entry_state(*session, entry);
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the user's clip");
}

// Killed in the middle of a capture: the application has copied the
// selection over the user's clipboard and the program, still reading that
// copy, has not put the user's content back. The clipboard keeper does: the
// user's bytes come back exactly, marked as a restore, and stay served after
// the program is gone. Before, the selection stayed on the clipboard.
TEST_F(DesktopProgram, KilledInTheMiddleOfACaptureTheUsersClipboardComesBack) {
    start_program();
    const std::string users_text = "the user's\0 clip \xff"s;
    const std::string picture = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
    const pid_t owner =
        testing::start_clipboard_owner(*session, {{"UTF8_STRING", users_text}, {"image/png", picture}});
    ASSERT_GT(owner, 0);
    // An application that copies at once, then answers every request 3 s
    // late: the capture is held in its read of the copy.
    const auto selection = session->dir() / "selection";
    std::ofstream(selection) << "selected words";
    const pid_t app = session->spawn(
        {VORLANE_TEST_CLIP_OWNER, "copier", "delay", "3000", "UTF8_STRING=" + selection.string()}, true);
    ASSERT_TRUE(session->wait_output(app, "READY", 10s));
    const unsigned long window = session->wait_for_window(app);
    ASSERT_NE(window, 0u);
    xdotool({"windowactivate", "--sync", std::to_string(window)});
    ASSERT_TRUE(session->wait_active(window));
    xdotool({"mousemove", "--sync", "--window", std::to_string(window), "40", "40"});
    xdotool({"keydown", "ctrl"});
    xdotool({"click", "3"});
    xdotool({"keyup", "ctrl"});
    ASSERT_TRUE(session->wait_output(app, "COPIED", 10s)) << session->read_output(program);
    std::this_thread::sleep_for(300ms);  // the program has seen the copy and asks for its text
    ASSERT_EQ(kill(program, SIGKILL), 0);
    session->end(program);

    // The copier hears of it once it has answered the request it is sitting on (3 s).
    EXPECT_TRUE(session->wait_output(app, "CLEARED", 20s)) << "the keeper took the clipboard";
    EXPECT_TRUE(testing::xclip_out(*session, "UTF8_STRING") == users_text)
        << testing::xclip_out(*session, "UTF8_STRING");
    EXPECT_TRUE(testing::xclip_out(*session, "image/png") == picture);
    const auto targets = testing::xclip_data_targets(*session);
    EXPECT_NE(std::find(targets.begin(), targets.end(), "x-kde-passwordManagerHint"), targets.end());
    EXPECT_TRUE(reports("popover-data").empty()) << "killed before the capture ended";
}

TEST_F(DesktopProgram, TheShortcutWithNothingSelectedOpensTheQuickLookupAndFocusLossHidesIt) {
    pid_t term = session->spawn({"xterm", "-geometry", "60x8+50+50", "-e", "sleep", "600"});
    const unsigned long term_window = session->wait_for_window(term);
    start_program();
    xdotool({"windowactivate", "--sync", std::to_string(term_window)});
    ASSERT_TRUE(session->wait_active(term_window));
    xdotool({"key", "alt+d"});
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane Lookup").mapped; }, 5s))
        << session->read_output(program);
    const auto popover = window("Vorlane Lookup");
    EXPECT_TRUE(testing::eventually([&] { return active_window() == popover.id; }, 3s))
        << "it takes the keys";
    ASSERT_FALSE(reports("popover-data").empty());
    EXPECT_EQ(reports("popover-data").back()["quick_search"], true);
    screenshot("desktop-quick-lookup");

    std::this_thread::sleep_for(400ms);  // past the grace after showing
    xdotool({"windowactivate", "--sync", std::to_string(term_window)});
    EXPECT_TRUE(testing::eventually([&] { return !window("Vorlane Lookup").mapped; }, 5s));
}

TEST_F(DesktopProgram, ALongLookUpDoesNotHoldUpAWindowCommandBehindIt) {
    start_program();
    const auto dashboard = window("Vorlane");
    ASSERT_NE(dashboard.id, 0u);
    xdotool({"windowactivate", "--sync", std::to_string(dashboard.id)});
    ASSERT_TRUE(session->wait_active(dashboard.id));
    xdotool({"key", "F9"});
    ASSERT_TRUE(testing::eventually([&] { return !reports("slow-check").empty(); }, 60s))
        << session->read_output(program);
    const json order = reports("slow-check").front();
    ASSERT_EQ(order.size(), 2u) << order.dump();
    EXPECT_EQ(order[0]["name"], "window") << order.dump();
    EXPECT_EQ(order[1]["name"], "lookup") << order.dump();
}

TEST_F(DesktopProgram, TheTraysPauseStopsCapturesUntilItsEnd) {
    session->spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                    "--SetDockType", "true"});
    start_program();
    auto entry = testing::start_gtk_entry(*session, "a quick fox", 2, 7);
    ASSERT_NE(entry.window, 0u);
    auto ctrl_right_click = [&] {
        xdotool({"windowactivate", "--sync", std::to_string(entry.window)});
        // No --sync: a second move to the same place never "arrives".
        xdotool({"mousemove", "--window", std::to_string(entry.window), "40", "15"});
        std::this_thread::sleep_for(100ms);
        xdotool({"keydown", "ctrl"});
        xdotool({"click", "3"});
        xdotool({"keyup", "ctrl"});
    };

    // The tray holds one icon: trayer is as wide as it.
    std::vector<WindowInfo> trays;
    ASSERT_TRUE(testing::eventually(
        [&] {
            auto found = session->run({"xdotool", "search", "--class", "trayer"}).out;
            std::istringstream in(found);
            trays.clear();
            for (unsigned long id; in >> id;)
                if (auto info = describe(id); info.mapped && info.width > 0) trays.push_back(info);
            return !trays.empty() && trays.front().width >= 16;
        },
        15s));
    const auto& tray = trays.front();
    // The program's mapped windows: the menu adds one while it is open.
    auto program_windows = [&] {
        std::istringstream in(
            session->run({"xdotool", "search", "--onlyvisible", "--classname", "vorlane"}).out);
        int n = 0;
        for (unsigned long id; in >> id;) ++n;
        return n;
    };
    const int before_menu = program_windows();
    xdotool(
        {"mousemove", std::to_string(tray.x + tray.width - 12), std::to_string(tray.y + tray.height / 2)});
    xdotool({"click", "3"});
    ASSERT_TRUE(testing::eventually([&] { return program_windows() > before_menu; }, 10s))
        << "the menu opened";
    std::this_thread::sleep_for(200ms);
    xdotool({"key", "Down", "Down", "Down", "Return"});  // "Pause Vorlane for 1 Hour"
    ASSERT_TRUE(testing::eventually([&] { return program_windows() == before_menu; }, 10s))
        << "the menu closed";
    const auto paused_at = std::chrono::steady_clock::now();

    ctrl_right_click();
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(reports("popover-data").empty()) << "no capture while paused";
    // The click reached the entry, which opened its own context menu.
    xdotool({"key", "Escape"});
    ASSERT_LT(std::chrono::steady_clock::now() - paused_at, 1900ms)
        << "the check came too late to mean anything";

    // The test's pause lasts two seconds; then the same gesture is captured.
    std::this_thread::sleep_until(paused_at + 2500ms);
    ctrl_right_click();
    EXPECT_TRUE(testing::eventually([&] { return !reports("popover-data").empty(); }, 10s));
}

TEST_F(DesktopProgram, AnInvalidShortcutOrAFailedRegistrationIsReportedAndTheProgramStillStarts) {
    seed_settings([](AppSettings& s) { s.global_shortcut = "Alt+"; });
    std::ofstream(session->dir() / ".local") << "a file where the data folder should be";
    start_program();
    const std::string out = session->read_output(program);
    EXPECT_NE(out.find("WARN vorlane_lib: Native messaging host registration skipped: "), std::string::npos)
        << out;
    const auto failure = out.find("[Vorlane] Failed to register global shortcut 'Alt+': ");
    ASSERT_NE(failure, std::string::npos) << out;
    EXPECT_LT(failure, out.find("[Vorlane] Ready in System Tray (press Alt+D or highlight any word)."));
}

// Whether child `pid` has ended, and its exit status when it has.
std::optional<int> ended(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Started from a menu, a start that fails says why in a dialog, which stays
// until the user dismisses it; the program then ends with its failure status.
TEST_F(DesktopProgram, AStartThatFailsShowsItsMessageInADialogUntilDismissed) {
    std::filesystem::create_directories(userdata().parent_path());
    std::ofstream(userdata()) << std::string(8192, '\x7f');
    const std::string message =
        "Failed to initialize Vorlane databases: Failed to migrate userdata.db: file is not a database";
    // Standard error read with standard output.
    program = session->spawn({"sh", "-c", "exec \"$0\" 2>&1", VORLANE_E2E_PROGRAM}, true);
    ASSERT_TRUE(session->wait_output(program, message, 30s)) << session->read_output(program);
    auto mapped_windows = [&] {
        std::vector<WindowInfo> out;
        for (const auto& w : windows_named("Vorlane"))
            if (w.mapped) out.push_back(w);
        return out;
    };
    ASSERT_TRUE(testing::eventually([&] { return !mapped_windows().empty(); }, 20s)) << "the dialog";
    const auto dialog = mapped_windows().front();
    EXPECT_LT(dialog.width, 920) << "the dialog, not the dashboard";
    EXPECT_NE(session->run({"xprop", "-id", std::to_string(dialog.id), "_NET_WM_WINDOW_TYPE"})
                  .out.find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    // Its text is selectable: the user (here xdotool) copies it out.
    xdotool({"windowactivate", "--sync", std::to_string(dialog.id)});
    EXPECT_TRUE(testing::eventually(
        [&] {
            session->run({"xdotool", "key", "--clearmodifiers", "Tab"});
            session->run({"xdotool", "key", "--clearmodifiers", "ctrl+a"});
            session->run({"xdotool", "key", "--clearmodifiers", "ctrl+c"});
            return testing::xclip_out(*session, "UTF8_STRING") == message;
        },
        10s))
        << testing::xclip_out(*session, "UTF8_STRING");
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(ended(program)) << "it waits for the user";
    xdotool({"key", "--clearmodifiers", "Escape"});
    std::optional<int> status;
    ASSERT_TRUE(testing::eventually([&] { return (status = ended(program)).has_value(); }, 15s));
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(mapped_windows().empty());
}

// Processes named one of `names` started under this session (they carry its
// HOME), whoever their parent is: "name pid" each.
std::vector<std::string> session_processes(const std::filesystem::path& home,
                                           const std::vector<std::string>& names) {
    std::vector<std::string> found;
    const std::string marker = "HOME=" + home.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name)) continue;
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
        std::string environment((std::istreambuf_iterator<char>(environ_file)),
                                std::istreambuf_iterator<char>());
        for (std::size_t at = 0; at < environment.size();) {
            const std::size_t end = std::min(environment.find('\0', at), environment.size());
            if (environment.compare(at, end - at, marker) == 0) {
                found.push_back(name + " " + entry.path().filename().string());
                break;
            }
            at = end + 1;
        }
    }
    return found;
}

// Without a session bus nothing is started for the program that would
// outlive it: no bus of its own, no accessibility bus, no registry.
TEST_F(DesktopProgram, WithoutASessionBusNothingOutlivesTheProgram) {
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    const std::vector<std::string> names = {"dbus-daemon", "dbus-launch", "at-spi-bus-laun",
                                            "at-spi2-registr"};
    program = session->spawn({VORLANE_REAL_PROGRAM}, true);
    ASSERT_TRUE(session->wait_output(program, "[Vorlane] Ready in System Tray", 30s))
        << session->read_output(program);
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane").mapped; }, 30s));
    std::this_thread::sleep_for(2s);  // the page's first work done
    session->end(program);
    EXPECT_TRUE(testing::eventually([&] { return session_processes(session->dir(), names).empty(); }, 5s))
        << ::testing::PrintToString(session_processes(session->dir(), names));
}

// On a machine busy with other work every start shows the dashboard: a page
// load that stalls is tried again and the window shown with what it has.
TEST_F(DesktopProgram, TheDashboardMapsOnEveryStartUnderLoad) {
    const auto bound = std::chrono::steady_clock::now() + 5min;  // the load never outlives the test
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
        load.emplace_back([&] {
            volatile std::uint64_t x = 0;
            while (!stop.load() && std::chrono::steady_clock::now() < bound)
                for (int k = 0; k < 200000; ++k) x = x + k;
        });
    struct Join {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Join() {
            stop.store(true);
            for (auto& t : threads) t.join();
        }
    } join{stop, load};

    int shown = 0;
    std::vector<double> seconds;
    for (int start = 0; start < 30; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        const auto began = std::chrono::steady_clock::now();
        const pid_t pid = session->spawn({VORLANE_E2E_PROGRAM}, true);
        const bool mapped = testing::eventually(
            [&] {
                for (const auto& w : windows_named("Vorlane"))
                    if (w.mapped) return true;
                return false;
            },
            40s);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        std::printf("start %d: %s after %.2f s\n", start + 1, mapped ? "mapped" : "NOT mapped",
                    seconds.back());
        std::fflush(stdout);
        const auto exited = ended(pid);
        EXPECT_TRUE(mapped) << (exited ? "ended with status " + std::to_string(*exited) : "still running")
                            << "\n"
                            << session->read_output(pid);
        shown += mapped ? 1 : 0;
        session->end(pid);
        // Gone, with its windows, before the next start (one instance at a time).
        EXPECT_TRUE(testing::eventually([&] { return windows_named("Vorlane").empty(); }, 15s));
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("dashboard mapped on %d of 30 starts; median %.2f s, slowest %.2f s\n", shown, seconds[15],
                seconds.back());
    EXPECT_EQ(shown, 30);
}

// The shipped program with its real page: a double-click in xterm, the pill,
// the card, its stow button, and the word in the Vault tab. The page's own
// tests check its views; this checks that they work inside the program.
// Screenshots: desktop-real-card.png and desktop-real-vault.png.
class RealDesktopProgram : public DesktopProgram {};

TEST_F(RealDesktopProgram, AWordStowedFromTheCardAppearsInTheVault) {
    pid_t term = session->spawn({"xterm", "-geometry", "80x10+100+300", "-fa", "Monospace", "-fs", "12", "-e",
                                 "sh", "-c", "printf 'the river bank was muddy\\n'; sleep 600"});
    const unsigned long term_window = session->wait_for_window(term);
    ASSERT_NE(term_window, 0u);
    program = session->spawn({VORLANE_REAL_PROGRAM}, true);
    ASSERT_TRUE(session->wait_output(program, "[Vorlane] Ready in System Tray", 30s))
        << session->read_output(program);
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane").mapped; }, 30s));
    const auto dashboard = window("Vorlane");
    // The dashboard's page has loaded and listed the (empty) vault.
    std::this_thread::sleep_for(1500ms);
    wait_warmed();

    xdotool({"windowactivate", "--sync", std::to_string(term_window)});
    ASSERT_TRUE(session->wait_active(term_window));
    const std::string term_id = std::to_string(term_window);
    // "bank" is the third word: characters 11 to 14 of the line.
    const auto cell = describe(term_window).width / 80;
    xdotool({"mousemove", "--sync", "--window", term_id, std::to_string(cell * 12 + 2), "10"});
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane Pill").mapped; }, 10s))
        << session->read_output(program);
    const auto pill = window("Vorlane Pill");
    xdotool({"mousemove", "--sync", "--window", std::to_string(pill.id), "22", "22"});
    xdotool({"click", "1"});
    ASSERT_TRUE(testing::eventually([&] { return window("Vorlane Lookup").mapped; }, 10s));
    std::this_thread::sleep_for(1s);  // drawn
    screenshot("desktop-real-card");

    // The bookmark in the card's header (the card is 360 wide inside an
    // 8-pixel margin; the bookmark is the middle of its three buttons).
    const auto card = window("Vorlane Lookup");
    xdotool({"mousemove", "--sync", "--window", std::to_string(card.id), "302", "34"});
    xdotool({"click", "1"});
    auto stowed = [&] {
        auto db = sqlite::Connection::open(userdata(), sqlite::kReadOnly);
        if (!db) return std::string();
        (void)db->set_busy_timeout(500);
        auto rows = db->prepare("SELECT group_concat(word) FROM stowed_words");
        if (!rows) return std::string();
        auto row = rows->step();
        return row && *row ? rows->column_text(0) : std::string();
    };
    ASSERT_TRUE(testing::eventually([&] { return stowed() == "bank"; }, 10s)) << stowed();

    // In the dashboard: a search of the vault lists it.
    xdotool({"windowactivate", "--sync", std::to_string(dashboard.id)});
    xdotool({"mousemove", "--sync", "--window", std::to_string(dashboard.id), "560", "168"});
    xdotool({"click", "1"});
    xdotool({"type", "--delay", "40", "ban"});
    std::this_thread::sleep_for(1500ms);
    screenshot("desktop-real-vault");
}

}  // namespace
}  // namespace vorlane
