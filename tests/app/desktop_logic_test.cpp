// Tray, presentation and the event dispatcher over the fake shell and clock.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/event_dispatcher.h"
#include "app/presentation.h"
#include "app/shortcut.h"
#include "app/tray.h"
#include "app/update_check.h"
#include "app_fixture.h"
#include "support/test_http_server.h"

namespace vorlane::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

struct DesktopLogic : AppFixture {
    std::shared_ptr<AppState> state;
    static constexpr NativeWindow kEditor = 0x501;

    void SetUp() override {
        AppFixture::SetUp();
        state = set_up();
        ASSERT_TRUE(state);
        for (auto* w : {&win("pill"), &win("popover"), &win("dashboard")}) w->take_calls();
        windows.work_area = ScreenRect{0, 0, 1920, 1040};
        windows.focus_app(kEditor, 77, "/usr/bin/gedit");
        windows.cursor = ScreenPoint{600, 500};
    }

    // The editor answers a copy with `text`.
    void editor_copies(const std::string& text) {
        keys.on_send = [this, text](const std::vector<KeyStroke>& strokes) {
            if (strokes.size() == 4 && strokes[1].key == Key::C) clipboard.copy_text(text);
        };
    }
};

TEST(ShellWindows, ShowAtMovesFirstThenShowsFocused) {
    FakeShellWindow window;
    show_window_at(window, 10, 20);
    hide_window(window);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"move 10 20", "show", "focus", "hide"}));
}

TEST_F(DesktopLogic, QuickLookupOpensAThirdOfTheWayDownTheWorkArea) {
    show_quick_search_popover(services, *state);
    EXPECT_EQ(win("popover").take_calls(), (std::vector<std::string>{"move 772 206", "show", "focus"}));
    EXPECT_EQ(win("pill").take_calls(), std::vector<std::string>{"hide"});
    windows.work_area = ScreenRect{0, 0, 300, 600};
    show_quick_search_popover(services, *state);
    EXPECT_EQ(win("popover").take_calls()[0], "move -38 60") << "not clamped";
    windows.work_area.reset();
    show_quick_search_popover(services, *state);
    EXPECT_EQ(win("popover").take_calls()[0], "move 500 260");
}

TEST_F(DesktopLogic, TheCardStaysInsideTheWorkAreaAtTheSizeItWillHave) {
    // 420 px fit below this point, but the page grows the card to 460: it
    // goes above the point instead of overhanging the bottom.
    windows.cursor = ScreenPoint{600, 580};
    clipboard.copy_text("word2");
    dispatch_trigger_event(services, *state, {TriggerKind::DoubleCopy, 0, 0});
    EXPECT_EQ(win("popover").take_calls()[0], "move 612 106");

    // At 150 % the card is 564 x 690 screen pixels; the quick look-up is
    // centred for that size.
    windows.dpi = 144;
    show_quick_search_popover(services, *state);
    EXPECT_EQ(win("popover").take_calls()[0], "move 678 136");
    windows.cursor = ScreenPoint{1500, 500};
    dispatch_trigger_event(services, *state, {TriggerKind::DoubleCopy, 0, 0});
    EXPECT_EQ(win("popover").take_calls()[0], "move 918 12");
}

TEST_F(DesktopLogic, FocusLossHidesThePopoverOnlyAfterTheGraceAndWhenUnpinned) {
    show_quick_search_popover(services, *state);
    win("popover").take_calls();
    clock.advance(milliseconds(300));
    shell.send_window_event("popover", WindowEventKind::FocusLost);
    EXPECT_TRUE(win("popover").take_calls().empty()) << "300 ms is inside the grace";
    clock.advance(milliseconds(1));
    shell.send_window_event("popover", WindowEventKind::FocusGained);
    EXPECT_TRUE(win("popover").take_calls().empty());
    shell.send_window_event("popover", WindowEventKind::FocusLost);
    EXPECT_EQ(win("popover").take_calls(), std::vector<std::string>{"hide"});
    state->popover_pinned = true;
    clock.advance(std::chrono::hours(2));
    shell.send_window_event("popover", WindowEventKind::FocusLost);
    EXPECT_TRUE(win("popover").take_calls().empty());
}

TEST_F(DesktopLogic, ClosingTheDashboardAsksAboutExitingInstead) {
    EXPECT_TRUE(shell.send_window_event("dashboard", WindowEventKind::CloseRequested));
    EXPECT_EQ(win("dashboard").take_calls(), (std::vector<std::string>{"show", "unminimize", "focus"}));
    EXPECT_EQ(shell.take_events(), (std::vector<FakeEvent>{{"confirm-exit", "null"}}));
}

TEST_F(DesktopLogic, TrayHandlers) {
    shell.click_icon({TrayIconEvent::Kind::Click, MouseButton::Right, true});
    shell.click_icon({TrayIconEvent::Kind::Click, MouseButton::Left, false});
    shell.click_icon({TrayIconEvent::Kind::DoubleClick, MouseButton::Left, true});
    EXPECT_TRUE(win("dashboard").take_calls().empty());
    shell.click_icon({TrayIconEvent::Kind::Click, MouseButton::Left, true});
    EXPECT_EQ(win("dashboard").take_calls(), (std::vector<std::string>{"show", "unminimize", "focus"}));

    shell.click_menu("quit");
    EXPECT_EQ(shell.take_events(), (std::vector<FakeEvent>{{"confirm-exit", "null"}}));
    EXPECT_FALSE(shell.exit_status);

    win("pill").visible = true;
    shell.click_menu("disable_pill");
    EXPECT_FALSE(state->triggers->trigger_pill);
    EXPECT_FALSE(win("pill").visible);
    auto updated = shell.events_named("settings-updated");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(json::parse(updated[0].payload)["trigger_pill"], false);
    EXPECT_EQ(scalar(userdata(), "SELECT value FROM settings WHERE key = 'trigger_pill'"), "false");
    shell.click_menu("disable_pill");
    EXPECT_TRUE(state->triggers->trigger_pill);

    shell.click_menu("unknown");
    shell.remove_window("dashboard");
    shell.click_menu("quit");
    EXPECT_EQ(shell.exit_status, std::optional<int>(0));
}

TEST_F(DesktopLogic, HourPauseStopsGesturesAndTheShortcutAndEndsByItself) {
    services.pause_length = milliseconds(3600000);
    shell.click_menu("pause_hour");
    EXPECT_TRUE(state->triggers->paused);
    ASSERT_EQ(threads.size(), 1u) << "the end-of-pause timer";
    threads.clear();
    editor_copies("word1");
    dispatch_trigger_event(services, *state, {TriggerKind::CtrlRightClick, 10, 10});
    EXPECT_TRUE(win("popover").take_calls().empty());
    EXPECT_TRUE(shell.shortcut_service.press());
    EXPECT_TRUE(threads.empty()) << "no capture while paused";

    clock.advance(std::chrono::hours(1));
    EXPECT_FALSE(state->is_capture_paused(clock.now()));
    EXPECT_FALSE(state->triggers->paused) << "the flag the hooks read is cleared too";
    EXPECT_TRUE(*shell.tray_items[2]->is_checked()) << "the item keeps its mark";
    shell.click_menu("pause_hour");
    EXPECT_FALSE(state->triggers->paused);
    EXPECT_TRUE(threads.empty());
}

TEST_F(DesktopLogic, MouseSelectionShowsThePillWithoutFocusAndAutoHidesByGeneration) {
    editor_copies("word1");
    win("popover").visible = true;
    dispatch_trigger_event(services, *state, {TriggerKind::MouseSelection, 300, 400});
    EXPECT_EQ(win("popover").take_calls(), std::vector<std::string>{"hide"})
        << "a new selection closes the card";
    EXPECT_EQ(win("pill").take_calls(), (std::vector<std::string>{"move 314 348", "show-unfocused"}));
    auto detected = shell.events_named("selection-detected");
    ASSERT_EQ(detected.size(), 1u);
    EXPECT_EQ(json::parse(detected[0].payload)["selected_text"], "word1");
    EXPECT_EQ(clipboard.text(), std::nullopt) << "the clipboard is restored (it held nothing)";
    ASSERT_EQ(threads.size(), 1u);
    auto first_hide = std::move(threads.front());
    threads.clear();

    dispatch_trigger_event(services, *state, {TriggerKind::MouseSelection, 300, 400});
    win("pill").take_calls();
    first_hide();
    EXPECT_TRUE(win("pill").take_calls().empty()) << "a newer pill was shown meanwhile";
    run_threads();
    EXPECT_EQ(win("pill").take_calls(), std::vector<std::string>{"hide"});

    // The stored selection is what the pill opens.
    auto selection = state->take_last_selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->selected_text, "word1");
}

TEST_F(DesktopLogic, SilentInOwnWindowsAndPausedApplications) {
    editor_copies("word1");
    win("pill").visible = true;
    state->set_last_selection(CapturedSelection{"old", std::nullopt, false, "", 0, 0, 0, {}});
    windows.focus_app(0x9, windows.own_pid, "/opt/vorlane");
    dispatch_trigger_event(services, *state, {TriggerKind::MouseSelection, 1, 1});
    EXPECT_FALSE(state->take_last_selection()) << "cleared";
    EXPECT_TRUE(win("pill").visible) << "a visible pill stays";

    exec(userdata(), "INSERT INTO blacklisted_apps (process_name) VALUES ('gedit')");
    windows.focus_app(kEditor, 77, "/usr/bin/gedit");
    dispatch_trigger_event(services, *state, {TriggerKind::CtrlRightClick, 1, 1});
    EXPECT_TRUE(win("popover").take_calls().empty());
    // The shortcut ignores the paused list.
    ASSERT_TRUE(shell.shortcut_service.press());
    run_threads();
    EXPECT_EQ(win("popover").take_calls().at(1), "show");
    EXPECT_EQ(json::parse(shell.events_named("popover-data").back().payload)["selection"]["selected_text"],
              "word1");
}

TEST_F(DesktopLogic, NothingSelectedHidesThePillOrOpensTheQuickLookup) {
    win("pill").visible = true;
    dispatch_trigger_event(services, *state, {TriggerKind::MouseSelection, 1, 1});
    EXPECT_EQ(win("pill").take_calls(), std::vector<std::string>{"hide"});
    run_shortcut_capture(services, *state);
    EXPECT_EQ(shell.events_named("popover-data").back().payload,
              R"({"quick_search":true,"selection":null,"lookup":null})");
}

TEST_F(DesktopLogic, DoubleCopyReadsTheClipboardAsEditableWithoutContext) {
    clipboard.copy_text("word2");
    dispatch_trigger_event(services, *state, {TriggerKind::DoubleCopy, 0, 0});
    auto data = json::parse(shell.events_named("popover-data").back().payload);
    EXPECT_EQ(data["selection"]["selected_text"], "word2");
    EXPECT_EQ(data["selection"]["is_editable"], true);
    EXPECT_TRUE(data["selection"]["context_sentence"].is_null());
    EXPECT_EQ(data["selection"]["source_app"], "gedit");
    EXPECT_EQ(data["selection"]["cursor_x"], 600);
    EXPECT_EQ(data["lookup"]["query"], "word2");
    EXPECT_EQ(win("popover").take_calls(), (std::vector<std::string>{"move 612 516", "show", "focus"}));

    state->set_last_selection(CapturedSelection{"kept", std::nullopt, false, "", 0, 0, 0, {}});
    win("pill").take_calls();
    dispatch_trigger_event(services, *state, {TriggerKind::Dismiss, 0, 0});
    EXPECT_FALSE(state->take_last_selection());
    EXPECT_EQ(win("pill").take_calls(), std::vector<std::string>{"hide"});
}

#ifdef __linux__
// Process lists and debuggers show the dispatcher by its name (Linux cuts it to
// 15 bytes).
TEST_F(DesktopLogic, TheDispatcherThreadNamesItself) {
    auto [tx, rx] = make_trigger_channel(clock);
    std::thread dispatcher([&, channel = std::move(rx)]() mutable {
        run_event_dispatcher(services, *state, std::move(channel));
    });
    auto named = [] {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            if (std::getline(comm, name) && name == "vorlane-event-d") return true;
        }
        return false;
    };
    bool seen = false;
    for (int i = 0; i < 300 && !seen; ++i) {
        seen = named();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    { auto close = std::move(tx); }
    dispatcher.join();
    EXPECT_TRUE(seen);
}
#endif

TEST(ParseVersion, ReadsThreeUnsignedPieces) {
    struct Case {
        const char* text;
        VersionTriple expected;
    };
    const Case cases[] = {
        {"3.8.4", {3, 8, 4}},
        {" v3.8.4 ", {3, 8, 4}},
        {"vv3.9", {3, 9, 0}},
        {"3.10.0", {3, 10, 0}},
        {"3.8.3-beta", {3, 8, 0}},
        {"4.0.0-rc1", {4, 0, 0}},
        {"V4.0.0", {0, 0, 0}},
        {"3.8.3.9", {3, 8, 3}},
        {"+3.+8.1", {3, 8, 1}},
        {"-1.2.3", {0, 2, 3}},
        {"4294967296.1", {0, 1, 0}},
        {"", {0, 0, 0}},
        {"4294967295.0.0", {4294967295u, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.expected) << c.text;
}

TEST(UpdateCheck, AgainstALoopbackReleaseService) {
    auto http = make_system_http_client_factory();
    std::string body;
    int status = 200;
    test::TestHttpServer server(
        [&](const test::TestRequest&) { return test::TestReply::json(status, body); });
    const std::string base = server.base_url() + "/api/v1";
    auto check = [&](std::string reply) {
        body = std::move(reply);
        return check_app_update(*http, base);
    };

    auto newer = check(R"({"version":" 3.9 ","exe_url":"","exe_size":"12 MB","notes":"x"})");
    ASSERT_TRUE(newer) << newer.error();
    EXPECT_EQ(
        serialize_update_info(*newer),
        R"({"current_version":"3.8.3","latest_version":" 3.9 ","update_available":true,"download_url":"",)"
        R"("changelog_url":")" +
            server.base_url() + R"(/changelog/","exe_size":"12 MB"})");
    EXPECT_EQ(server.requests().back().target, "/api/v1/releases/latest");

    auto same = check(R"({"version":3.9})");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->latest_version, "3.8.3");
    EXPECT_FALSE(same->update_available);
    EXPECT_EQ(same->download_url, server.base_url() + "/download/");
    EXPECT_EQ(same->exe_size, "11.7 MB");
    EXPECT_FALSE(check("[1,2]")->update_available);
    EXPECT_FALSE(check("not json"));

    status = 500;
    auto failed = check("{}");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Update server returned 500 Internal Server Error");
}

}  // namespace
}  // namespace vorlane::testing
