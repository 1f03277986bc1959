#include "app/setup.h"

#include "app/context.h"
#include "app_fixture.h"

namespace vorlane::testing {
namespace {

using SetUpTest = AppFixture;

TEST_F(SetUpTest, WiresTheProgramInOrderAndShowsOnlyTheDashboard) {
    auto state = setup_app(services, "");
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(browsers.calls, 1) << "the browser host is registered";
    EXPECT_EQ(win("dashboard").take_calls(), (std::vector<std::string>{"show", "focus"}));
    EXPECT_TRUE(win("pill").take_calls().empty());
    EXPECT_TRUE(win("popover").take_calls().empty());
    EXPECT_TRUE(shell.window_handlers.count("popover") && shell.window_handlers.count("dashboard"));
    EXPECT_FALSE(shell.window_handlers.count("pill"));

    ASSERT_TRUE(shell.tray);
    std::vector<std::string> ids;
    for (const auto& item : shell.tray_items) ids.push_back(item->spec.id + ":" + item->spec.text);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"open_vault:Open Vorlane Vault", "quick_lookup:Quick Lookup...",
                                        "pause_hour:Pause Vorlane for 1 Hour",
                                        "disable_pill:Disable Floating Pill", ":", "quit:Quit Vorlane"}));
    EXPECT_EQ(shell.tray->tooltip, "Vorlane \u2014 Offline Dictionary & Synonym Swapper");
    EXPECT_FALSE(shell.tray->menu_on_left_click);
    EXPECT_EQ((*state)->pill_menu_item(), shell.tray_items[3]);
    EXPECT_FALSE(*shell.tray_items[3]->is_checked());

    ASSERT_TRUE(shell.shortcut_service.registered);
    EXPECT_EQ(*shell.shortcut_service.registered, (Accelerator{modifier::kAlt, Key::D}));
    EXPECT_EQ(hooks.starts, 1);
    EXPECT_EQ(status_lines, std::vector<std::string>{kReadyLine});
    EXPECT_EQ(threads.size(), 1u) << "the event dispatcher";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SetUpTest, StoredSettingsSetTheSwitchesAndTheTrayMark) {
    {
        auto first = set_up();
        ASSERT_TRUE(first);
    }
    exec(userdata(),
         "INSERT OR REPLACE INTO settings VALUES ('trigger_pill', 'false'), ('trigger_double_copy', 'false'),"
         " ('global_shortcut', '  Ctrl+Shift+Space ')");
    shell.tray_items.clear();
    auto state = set_up();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->triggers->trigger_pill);
    EXPECT_TRUE(state->triggers->trigger_ctrl_right_click);
    EXPECT_FALSE(state->triggers->trigger_double_copy);
    EXPECT_TRUE(*shell.tray_items[3]->is_checked());
    EXPECT_EQ(*shell.shortcut_service.registered,
              (Accelerator{modifier::kControl | modifier::kShift, Key::Space}));
}

TEST_F(SetUpTest, ThePagesAreServedTheSettingsTheSetUpRead) {
    {
        auto first = set_up();
        ASSERT_TRUE(first);
    }
    exec(userdata(),
         "INSERT OR REPLACE INTO settings VALUES ('theme', 'dark'), ('theme_preset', 'rose-quartz'),"
         " ('ai_api_key', 'sk-plain-key')");
    shell.page_data.clear();
    ASSERT_TRUE(set_up());
    const auto data = nlohmann::json::parse(shell.page_data);
    EXPECT_EQ(data["settings"]["theme"], "dark");
    EXPECT_EQ(data["settings"]["theme_preset"], "rose-quartz");
    // What get_settings would answer: the key only as "there is one".
    EXPECT_EQ(data["settings"]["ai_api_key"], "");
    EXPECT_EQ(data["settings"]["has_ai_api_key"], true);
    EXPECT_EQ(shell.page_data.find("sk-plain-key"), std::string::npos);
}

TEST_F(SetUpTest, FailuresThatEndTheStartAndOnesThatDoNot) {
    // An invalid shortcut is printed before the ready line and the start goes on.
    {
        auto state = set_up();
        ASSERT_TRUE(state);
    }
    exec(userdata(), "INSERT OR REPLACE INTO settings VALUES ('global_shortcut', 'Alt+')");
    status_lines.clear();
    shell.tray_items.clear();
    ASSERT_TRUE(set_up());
    ASSERT_EQ(status_lines.size(), 2u);
    EXPECT_EQ(status_lines[0].rfind("[Vorlane] Failed to register global shortcut 'Alt+': ", 0), 0u)
        << status_lines[0];
    EXPECT_EQ(status_lines[1], kReadyLine);
    EXPECT_FALSE(shell.shortcut_service.registered);

    // A refused menu item or icon ends the set-up with its text.
    shell.fail_tray_item = "pause_hour";
    auto no_item = setup_app(services, "");
    ASSERT_FALSE(no_item);
    EXPECT_EQ(no_item.error(), "menu item could not be created");
    shell.fail_tray_item.reset();
    shell.fail_tray = "no tray";
    auto no_tray = setup_app(services, "");
    ASSERT_FALSE(no_tray);
    EXPECT_EQ(no_tray.error(), "no tray");
    threads.clear();
}

TEST_F(SetUpTest, WithoutADictionaryNothingElseRuns) {
    std::filesystem::remove(lexicon);  // before anything opened it
    auto no_db = setup_app(services, "");
    ASSERT_FALSE(no_db);
    EXPECT_EQ(no_db.error().rfind("Failed to initialize Vorlane databases: ", 0), 0u) << no_db.error();
    EXPECT_EQ(hooks.starts, 0);
    EXPECT_EQ(browsers.calls, 0);
    EXPECT_FALSE(shell.tray);
}

// Started from a menu, the user sees no standard error: a start that fails
// is printed first, then shown.
TEST_F(SetUpTest, AFailedStartIsPrintedAndShown) {
    const auto context = build_generated_context(nullptr, "");
    shell.fail_build = "no runtime";
    EXPECT_EQ(run_app(services, {"vorlane"}, context, ""), 1);
    EXPECT_EQ(status_lines, (std::vector<std::string>{"FATAL error while running Vorlane: no runtime"}));
    EXPECT_EQ(shell.fatal_errors_shown,
              (std::vector<std::string>{"error while running Vorlane: no runtime"}));

    shell.fail_build.reset();
    shell.fatal_errors_shown.clear();
    std::filesystem::remove(lexicon);
    EXPECT_EQ(run_app(services, {"vorlane"}, context, ""), 1);
    ASSERT_EQ(shell.fatal_errors_shown.size(), 1u);
    EXPECT_EQ(shell.fatal_errors_shown[0].rfind(
                  "Failed to initialize Vorlane databases: Failed to open lexicon.db", 0),
              0u)
        << shell.fatal_errors_shown[0];
    EXPECT_FALSE(shell.tray);
}

TEST_F(SetUpTest, SecondStartHandsOverAndTheFirstBringsTheDashboardBack) {
    const auto context = build_generated_context(nullptr, "");
    shell.other_instance_running = true;
    EXPECT_EQ(run_app(services, {"vorlane", "/some/file"}, context, ""), 0);
    EXPECT_EQ(shell.handed_over, (std::vector<std::vector<std::string>>{{"vorlane", "/some/file"}}));
    EXPECT_FALSE(shell.built) << "no window, no data";

    shell.other_instance_running = false;
    EXPECT_EQ(run_app(services, {"vorlane"}, context, ""), 0);
    ASSERT_TRUE(shell.second_instance);
    win("dashboard").take_calls();
    shell.second_instance({"vorlane", "--anything"}, "/tmp");
    EXPECT_EQ(win("dashboard").take_calls(), (std::vector<std::string>{"show", "unminimize", "focus"}));
    threads.clear();
}

TEST(ApplicationContext, ThreeWindowsInOrderWithTheirProperties) {
    const auto context = build_generated_context(nullptr, "");
    EXPECT_EQ(context.identity.identifier, "com.pellmoorstudios.vorlane");
    EXPECT_EQ(context.identity.version, "3.8.3");
    ASSERT_EQ(context.windows.size(), 3u);
    const auto& pill = context.windows[0];
    const auto& popover = context.windows[1];
    const auto& dashboard = context.windows[2];
    EXPECT_EQ(pill.label + popover.label + dashboard.label, "pillpopoverdashboard");
    EXPECT_EQ(pill.title, "Vorlane Pill");
    EXPECT_EQ(popover.title, "Vorlane Lookup");
    EXPECT_EQ(dashboard.title, "Vorlane");
    EXPECT_EQ(std::make_pair(pill.width, pill.height), std::make_pair(44, 44));
    EXPECT_EQ(std::make_pair(popover.width, popover.height), std::make_pair(376, 420));
    EXPECT_EQ(std::make_pair(dashboard.width, dashboard.height), std::make_pair(920, 620));
    EXPECT_TRUE(dashboard.visible && dashboard.center && !pill.visible && !popover.visible);
    EXPECT_TRUE(pill.always_on_top && popover.always_on_top && !dashboard.always_on_top);
    EXPECT_TRUE(pill.skip_taskbar && popover.skip_taskbar && !dashboard.skip_taskbar);
    EXPECT_TRUE(pill.transparent && popover.transparent && !dashboard.transparent);
    EXPECT_FALSE(pill.focusable) << "the pill never takes the focus";
    EXPECT_FALSE(pill.decorations || popover.decorations || dashboard.decorations);
    EXPECT_FALSE(dashboard.maximizable);
    EXPECT_EQ(context.entry, "index.html");
}

}  // namespace
}  // namespace vorlane::testing
