#include "app/commands.h"

#include <atomic>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/arguments.h"
#include "app_fixture.h"
#include "core/format.h"

namespace vorlane::testing {
namespace {

using nlohmann::json;

struct CommandsTest : AppFixture {
    TaskRuntime tasks;
    CommandDispatcher dispatcher{services, tasks};
    std::shared_ptr<AppState> state;

    void SetUp() override {
        AppFixture::SetUp();
        state = set_up();
        ASSERT_TRUE(state);
        dispatcher.set_state(state);
        shell.command_handler = [this](Invocation& call) { return dispatcher.handle_invoke(call); };
        for (auto* w : {&win("pill"), &win("popover"), &win("dashboard")}) w->take_calls();
    }

    // The answer of a command that runs on the main thread or a serial
    // worker, with what it posted to the main loop run: "ok <json>" or
    // "error <text>".
    std::string call(const std::string& command, json args = json::object()) {
        auto answer = shell.invoke(command, std::move(args));
        EXPECT_TRUE(answer->wait(std::chrono::seconds(30))) << command;
        shell.run_posted();
        EXPECT_EQ(answer->count, 1) << command;
        if (!answer->ok) return "error " + json::parse(answer->json).get<std::string>();
        return "ok " + answer->json;
    }
};

TEST_F(CommandsTest, NamesMatchExactlyOrTheShellAnswersNotFound) {
    for (const char* name : {"Lookup_word", "lookup_word ", "lookup", "lookup_words", ""})
        EXPECT_EQ(call(name, {{"word", "word1"}}), "error Command " + std::string(name) + " not found")
            << name;
    EXPECT_EQ(call("lookup_word", {{"word", "word1"}}).rfind("ok {\"query\":\"word1\"", 0), 0u);
}

TEST_F(CommandsTest, MalformedArgumentsAreAnsweredOnceAndRunNothing) {
    struct Case {
        const char* command;
        json args;
        const char* key;
    };
    const Case cases[] = {
        {"lookup_word", json::object(), "word"},
        {"lookup_word", {{"word", 5}}, "word"},
        {"lookup_word", {{"word", nullptr}}, "word"},
        {"delete_stowed_word", {{"id", 3.5}}, "id"},
        {"delete_stowed_word", {{"id", "3"}}, "id"},
        {"delete_stowed_word", {{"id", 9223372036854775808ull}}, "id"},
        {"resize_popover_height", {{"height", -1}}, "height"},
        {"resize_popover_height", {{"height", 4294967296ll}}, "height"},
        {"set_popover_pinned", {{"pinned", 1}}, "pinned"},
        {"swap_word", {{"targetHwnd", 1}, {"originalWord", "a"}, {"replacement", "b"}}, "isEditable"},
        {"swap_word",
         {{"targetHwnd", 1},
          {"originalWord", "a"},
          {"replacement", "b"},
          {"isEditable", true},
          {"keepSelected", "y"}},
         "keepSelected"},
        {"toggle_stow_word", {{"word", "w"}, {"definition", "d"}, {"synonyms", {"a", 2}}}, "synonyms"},
        {"toggle_stow_word", {{"word", "w"}, {"definition", "d"}}, "synonyms"},
        {"save_settings", {{"settings", {{"theme", "dark"}}}}, "settings"},
        {"open_dashboard", {{"tab", false}}, "tab"},
    };
    for (const auto& c : cases) {
        const std::string answer = call(c.command, c.args);
        EXPECT_EQ(answer.rfind(
                      "error invalid args `" + std::string(c.key) + "` for command `" + c.command + "`", 0),
                  0u)
            << c.command << " " << c.args.dump() << " -> " << answer;
    }
    EXPECT_EQ(scalar(userdata(), "SELECT COUNT(*) FROM lookup_history"), "0") << "no look-up ran";
    EXPECT_TRUE(win("popover").take_calls().empty());
    EXPECT_TRUE(shell.take_events().empty());
}

// Every argument starts with a value no kind accepts (a fraction); they are
// then made valid one by one in the command's order. Each answer names the
// first argument still wrong: the arguments are read in order, the first
// failure is the answer, and the command never runs.
TEST_F(CommandsTest, ArgumentsAreReadInOrderUpToTheFirstFailure) {
    struct Case {
        const char* command;
        std::vector<std::pair<const char*, json>> args;  // in order, each with a valid value
    };
    const Case cases[] = {
        {"swap_word",
         {{"targetHwnd", 1},
          {"originalWord", "a"},
          {"replacement", "b"},
          {"isEditable", true},
          {"keepSelected", false}}},
        {"toggle_stow_word",
         {{"word", "w"},
          {"selectedPos", "noun"},
          {"definition", "d"},
          {"synonyms", json::array({"s"})},
          {"contextSentence", "c"},
          {"sourceApp", "a"}}},
        {"add_blacklisted_app", {{"processName", "p"}, {"displayName", "d"}}},
        {"upsert_custom_word",
         {{"word", "w"}, {"pos", "noun"}, {"definition", "d"}, {"synonyms", json::array()}}},
        {"explain_in_context", {{"word", "w"}, {"contextSentence", "c"}, {"sourceApp", "a"}}},
        {"rewrite_phrase", {{"phrase", "p"}, {"style", "s"}}},
        {"pull_ollama_model", {{"endpoint", "http://127.0.0.1:9"}, {"model", "m"}}},
        {"delete_ollama_model", {{"endpoint", "http://127.0.0.1:9"}, {"model", "m"}}},
    };
    for (const auto& c : cases) {
        json args = json::object();
        for (const auto& [key, valid] : c.args) args[key] = 0.5;
        for (const auto& [key, valid] : c.args) {
            const std::string answer = call(c.command, args);
            EXPECT_EQ(answer.rfind(
                          "error invalid args `" + std::string(key) + "` for command `" + c.command + "`", 0),
                      0u)
                << c.command << " " << args.dump() << " -> " << answer;
            args[key] = valid;
        }
    }
    EXPECT_EQ(scalar(userdata(), "SELECT COUNT(*) FROM stowed_words"), "0");
    EXPECT_EQ(scalar(userdata(), "SELECT COUNT(*) FROM custom_words"), "0");
    EXPECT_TRUE(win("popover").take_calls().empty());
}

TEST_F(CommandsTest, ArgumentsNestedTooDeepAreAnsweredOnceAndRunNothing) {
    // {"word": "word1", "extra": [[[...0...]]]} with `levels` arrays, built and
    // handed on by moves only: a copy of such a value recurses once per level.
    auto lookup_with = [](int levels) {
        json value = 0;
        for (int i = 0; i < levels; ++i) value = json::array({std::move(value)});
        json args = json::object();
        args["word"] = "word1";
        args["extra"] = std::move(value);
        return args;
    };
    EXPECT_EQ(call("lookup_word", lookup_with(100000)), "error " + nested_too_deep_text("lookup_word"));
    EXPECT_EQ(call("lookup_word", lookup_with(kMaxArgumentDepth)),
              "error " + nested_too_deep_text("lookup_word"))
        << "the arguments object is the first level";
    EXPECT_EQ(scalar(userdata(), "SELECT COUNT(*) FROM lookup_history"), "0") << "no look-up ran";
    EXPECT_EQ(call("lookup_word", lookup_with(kMaxArgumentDepth - 1)).rfind("ok ", 0), 0u);

    // A task answers it as well, once.
    json task_args = lookup_with(100000);
    task_args["endpoint"] = "http://127.0.0.1:9";
    auto task = shell.invoke("check_ollama_status", std::move(task_args));
    for (int i = 0; i < 500 && !task->answered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(task->answered);
    EXPECT_FALSE(task->ok);
    EXPECT_EQ(json::parse(task->json), nested_too_deep_text("check_ollama_status"));
    EXPECT_EQ(task->count, 1);
}

TEST(NestedDeeperThan, CountsTheArgumentsObjectAsTheFirstLevel) {
    struct Case {
        json value;
        int limit;
        bool deeper;
    } cases[] = {
        {json::object(), 1, false},
        {{{"a", 1}}, 1, false},
        {{{"a", json::array()}}, 1, true},
        {{{"a", json::array()}}, 2, false},
        {{{"a", {{"b", {1, 2}}}}}, 2, true},
        {{{"a", {{"b", {1, 2}}}}}, 3, false},
        {"text", 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(nested_deeper_than(c.value, c.limit), c.deeper) << c.value.dump();
}

TEST_F(CommandsTest, ExtraKeysAndNullOptionalsAreIgnored) {
    EXPECT_EQ(call("list_stowed_words", {{"search", nullptr}, {"extra", 1}}), call("list_stowed_words"));
    EXPECT_EQ(call("resize_popover_height", {{"height", 100}}), "ok null");
    EXPECT_EQ(call("resize_popover_height", {{"height", 169}}), "ok null");
    EXPECT_EQ(call("resize_popover_height", {{"height", 2000}}), "ok null");
    EXPECT_EQ(win("popover").take_calls(),
              (std::vector<std::string>{"size 376 168", "size 376 169", "size 376 460"}));
}

TEST_F(CommandsTest, StateIsNeededBeforeTheSetUpHasStoredIt) {
    CommandDispatcher early(services, tasks);
    shell.command_handler = [&](Invocation& c) { return early.handle_invoke(c); };
    EXPECT_EQ(call("get_settings"), "error " + state_not_managed_text("get_settings"));
    EXPECT_EQ(call("hide_popover"), "ok null") << "no state needed";
}

TEST_F(CommandsTest, StowListAndDeleteThroughThePageForm) {
    const json stow = {{"word", "word1"},
                       {"definition", "d"},
                       {"synonyms", {"x"}},
                       {"contextSentence", "ctx"},
                       {"sourceApp", nullptr}};
    EXPECT_EQ(call("toggle_stow_word", stow), "ok true");
    auto listed = json::parse(call("list_stowed_words").substr(3));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["word"], "word1");
    EXPECT_EQ(listed[0]["context_sentence"], "ctx");
    EXPECT_TRUE(listed[0]["source_app"].is_null());
    EXPECT_EQ(call("toggle_stow_word", stow), "ok false");
    EXPECT_EQ(call("delete_stowed_word", {{"id", 12345}}), "ok null");
    EXPECT_EQ(call("get_portable_info"),
              "ok {\"is_portable\":false,\"data_path\":" + json(userdata().string()).dump() + "}");
}

TEST_F(CommandsTest, PausedApplications) {
    EXPECT_EQ(call("add_blacklisted_app", {{"processName", " \t "}}), "error Process name cannot be empty");
    EXPECT_EQ(call("add_blacklisted_app", {{"processName", " kappa.exe "}}), "ok null");
    EXPECT_EQ(call("add_blacklisted_app", {{"processName", "kappa.exe"}, {"displayName", "Other"}}),
              "ok null");
    EXPECT_EQ(call("add_blacklisted_app", {{"processName", "KAPPA.exe"}, {"displayName", ""}}), "ok null");
    EXPECT_EQ(call("add_blacklisted_app", {{"processName", "Lambda.exe"}}), "ok null");
    auto apps = json::parse(call("list_blacklisted_apps").substr(3));
    std::vector<std::string> names;
    for (const auto& a : apps)
        if (a["process_name"] == "kappa.exe" || a["process_name"] == "KAPPA.exe" ||
            a["process_name"] == "Lambda.exe")
            names.push_back(a["process_name"].get<std::string>() + "=" +
                            a["display_name"].get<std::string>());
    EXPECT_EQ(names,
              (std::vector<std::string>{"kappa.exe=kappa.exe", "KAPPA.exe=", "Lambda.exe=Lambda.exe"}));
    EXPECT_EQ(call("remove_blacklisted_app", {{"processName", " kappa.exe"}}), "ok null");
    EXPECT_EQ(
        scalar(userdata(), "SELECT COUNT(*) FROM blacklisted_apps WHERE LOWER(process_name)='kappa.exe'"),
        "2");
    EXPECT_EQ(call("remove_blacklisted_app", {{"processName", "KAPPA.EXE"}}), "ok null");
    EXPECT_EQ(
        scalar(userdata(), "SELECT COUNT(*) FROM blacklisted_apps WHERE LOWER(process_name)='kappa.exe'"),
        "0");
}

TEST_F(CommandsTest, GlossaryAndHistory) {
    EXPECT_EQ(call("upsert_custom_word",
                   {{"word", "zeta"}, {"pos", "noun"}, {"definition", "z"}, {"synonyms", json::array()}}),
              "ok null");
    EXPECT_EQ(call("upsert_custom_word",
                   {{"word", "Alpha"}, {"pos", "noun"}, {"definition", "a"}, {"synonyms", {"b"}}}),
              "ok null");
    auto words = json::parse(call("list_custom_words").substr(3));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0]["word"], "Alpha");
    EXPECT_EQ(call("delete_custom_word", {{"id", words[0]["id"]}}), "ok null");
    EXPECT_EQ(call("delete_custom_word", {{"id", 999}}), "ok null");
    (void)call("lookup_word", {{"word", "word2"}});
    EXPECT_NE(call("list_recent_lookups").find("word2"), std::string::npos);
    EXPECT_EQ(call("clear_recent_lookups"), "ok null");
    EXPECT_EQ(call("list_recent_lookups"), "ok []");
}

TEST_F(CommandsTest, PagesLoadedAfterASavedChangeAreServedIt) {
    auto settings = json::parse(call("get_settings").substr(3));
    settings["theme"] = "dark";
    settings["theme_preset"] = "matcha-calm";
    EXPECT_EQ(call("save_settings", {{"settings", settings}}), "ok null");
    auto events = shell.events_named("settings-updated");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(json::parse(shell.page_data), json({{"settings", json::parse(events[0].payload)}}));
    EXPECT_EQ(json::parse(shell.page_data)["settings"]["theme_preset"], "matcha-calm");
}

TEST_F(CommandsTest, SaveSettingsReachesTheRunningProgram) {
    auto settings = json::parse(call("get_settings").substr(3));
    settings["trigger_pill"] = false;
    settings["global_shortcut"] = "Alt+";
    settings["launch_at_startup"] = true;
    win("pill").visible = true;
    EXPECT_EQ(call("save_settings", {{"settings", settings}}), "ok null");
    EXPECT_FALSE(state->triggers->trigger_pill);
    EXPECT_TRUE(*shell.tray_items[3]->is_checked()) << "Disable Floating Pill";
    EXPECT_FALSE(win("pill").visible);
    EXPECT_FALSE(shell.shortcut_service.registered);
    EXPECT_EQ(status_lines.back().rfind("[Vorlane] Failed to register global shortcut 'Alt+': ", 0), 0u);
    EXPECT_EQ(shell.autostart_service.calls, std::vector<std::string>{"enable"});
    auto events = shell.events_named("settings-updated");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(json::parse(events[0].payload)["trigger_pill"], false);

    // A store failure changes nothing in memory and sends nothing.
    settings["trigger_pill"] = true;
    settings["global_shortcut"] = "Alt+D";
    settings["launch_at_startup"] = false;
    std::filesystem::remove_all(userdata().parent_path());
    std::filesystem::create_directories(userdata());  // a folder where the database was
    EXPECT_EQ(call("save_settings", {{"settings", settings}}).rfind("error ", 0), 0u);
    EXPECT_FALSE(state->triggers->trigger_pill);
    EXPECT_EQ(shell.autostart_service.calls.size(), 1u);
    EXPECT_EQ(shell.events_named("settings-updated").size(), 1u);
}

// The shortcut's registration may wait on the window system (an X server
// held by its window manager): a save waits with it off the main loop, which
// meanwhile serves the windows.
TEST_F(CommandsTest, ASaveWhoseShortcutRegistrationWaitsLeavesTheMainLoopFree) {
    auto settings = json::parse(call("get_settings").substr(3));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered{false};
    std::atomic<bool> on_main{false};
    shell.shortcut_service.on_register = [&] {
        on_main = shell.on_main_thread();
        entered = true;
        (void)released.wait_for(std::chrono::seconds(10));
    };
    auto save = shell.invoke("save_settings", {{"settings", settings}});
    for (int i = 0; i < 500 && !entered; ++i) {
        shell.run_posted();  // the main loop, as it runs meanwhile
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(entered);
    EXPECT_FALSE(on_main) << "the registration ran on the main loop";
    EXPECT_EQ(call("hide_popover"), "ok null") << "a window command is served meanwhile";
    EXPECT_FALSE(save->answered);
    release.set_value();
    ASSERT_TRUE(save->wait(std::chrono::seconds(30)));
    EXPECT_TRUE(save->ok) << save->json;
    shell.run_posted();
    EXPECT_TRUE(shell.shortcut_service.registered) << "registered once the window system answered";
    EXPECT_EQ(shell.events_named("settings-updated").size(), 1u);
}

TEST_F(CommandsTest, ApiKeyIsSealedTrimmedAndNeverReadBack) {
    EXPECT_EQ(call("set_ai_api_key", {{"apiKey", "  sk-secret  "}}), "ok null");
    const std::string stored = scalar(userdata(), "SELECT value FROM settings WHERE key = 'ai_api_key'");
    EXPECT_EQ(stored.rfind("dpapi:", 0), 0u);
    EXPECT_EQ(stored.find("sk-secret"), std::string::npos);
    auto events = shell.events_named("settings-updated");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(json::parse(events[0].payload)["has_ai_api_key"], true);
    EXPECT_EQ(json::parse(events[0].payload)["ai_api_key"], "");
    EXPECT_EQ(call("set_ai_api_key", {{"apiKey", "   "}}), "ok null");
    EXPECT_EQ(json::parse(shell.events_named("settings-updated").back().payload)["has_ai_api_key"], false);
    protection.fail_protect = true;
    EXPECT_EQ(call("set_ai_api_key", {{"apiKey", "k"}}).rfind("error ", 0), 0u);
    EXPECT_EQ(shell.events_named("settings-updated").size(), 2u) << "no event after a failure";
}

// A line break in the key would become a header of its own at the provider:
// control characters are refused and nothing is stored; white space around
// the key (a pasted line break included) is trimmed as ever.
TEST_F(CommandsTest, ApiKeysWithControlCharactersAreRefused) {
    for (const char* key : {"sk-line\r\nX-Injected: yes", "sk-a\nb", "sk\tkey", "sk\x7f", "sk\xc2\x85next"}) {
        EXPECT_EQ(call("set_ai_api_key", {{"apiKey", key}}),
                  "error The API key must not contain control characters such as line breaks.")
            << key;
    }
    EXPECT_EQ(scalar(userdata(), "SELECT COUNT(*) FROM settings WHERE key = 'ai_api_key'"), "0");
    EXPECT_TRUE(shell.events_named("settings-updated").empty());
    EXPECT_EQ(call("set_ai_api_key", {{"apiKey", "\r\n sk-pasted \r\n"}}), "ok null");
    EXPECT_EQ(scalar(userdata(), "SELECT COUNT(*) FROM settings WHERE key = 'ai_api_key'"), "1");
}

TEST_F(CommandsTest, OnlyHttpsAndMailtoLinksAreOpened) {
    EXPECT_EQ(call("open_external_url", {{"url", "  https://example.org/a b  "}}), "ok null");
    EXPECT_EQ(call("open_external_url", {{"url", "mailto:"}}), "ok null");
    for (const char* url :
         {"HTTPS://example.org", "http://example.org", "file:///etc/passwd", "javascript:x"})
        EXPECT_EQ(call("open_external_url", {{"url", url}}),
                  "error Only HTTPS or mailto URLs can be opened.");
    EXPECT_EQ(shell.opened_urls, (std::vector<std::string>{"https://example.org/a b", "mailto:"}));
    shell.fail_open_url = "no opener";
    EXPECT_EQ(call("open_external_url", {{"url", "https://x"}}), "error Failed to open browser: no opener");
}

TEST_F(CommandsTest, WindowCommands) {
    EXPECT_EQ(call("open_dashboard"), "ok null");
    EXPECT_TRUE(shell.events_named("dashboard-tab").empty());
    EXPECT_EQ(call("open_dashboard", {{"tab", "vault"}}), "ok null");
    EXPECT_EQ(shell.events_named("dashboard-tab").at(0).payload, "\"vault\"");
    EXPECT_EQ(win("dashboard").take_calls(),
              (std::vector<std::string>{"show", "unminimize", "focus", "show", "unminimize", "focus"}));

    EXPECT_EQ(call("set_popover_pinned", {{"pinned", true}}), "ok null");
    EXPECT_EQ(call("hide_popover"), "ok null");
    EXPECT_TRUE(state->popover_pinned) << "hiding keeps the pin";

    CapturedSelection selection{"word1", "a word1 here", true, "xterm", 77, 100, 200, {}};
    state->set_last_selection(selection);
    shell.take_events();
    EXPECT_EQ(call("open_popover_from_pill"), "ok null");
    EXPECT_EQ(call("open_popover_from_pill"), "ok null");
    auto data = shell.events_named("popover-data");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(json::parse(data[0].payload)["quick_search"], false);
    EXPECT_EQ(json::parse(data[0].payload)["selection"]["selected_text"], "word1");
    EXPECT_EQ(json::parse(data[0].payload)["lookup"]["query"], "word1");
    EXPECT_EQ(data[1].payload, R"({"quick_search":true,"selection":null,"lookup":null})");

    EXPECT_EQ(call("copy_to_clipboard", {{"text", ""}}), "ok null");
    EXPECT_EQ(clipboard.text(), std::optional<std::string>(""));
    clipboard.fail_write_text("clipboard is busy");
    EXPECT_EQ(call("copy_to_clipboard", {{"text", "x"}}), "error clipboard is busy");
}

TEST_F(CommandsTest, TasksAnswerFromTheirOwnThreadsIndependently) {
    auto a = shell.invoke("explain_in_context", json::object());
    auto b = shell.invoke("check_ollama_status", {{"endpoint", 5}});
    for (int i = 0; i < 500 && !(a->answered && b->answered); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(a->answered && b->answered);
    EXPECT_FALSE(a->ok);
    EXPECT_NE(a->json.find("`word`"), std::string::npos);
    EXPECT_NE(b->json.find("`endpoint`"), std::string::npos);
    EXPECT_EQ(a->count + b->count, 2);
}

// Holds the dictionary's lock on a thread of its own until released (or for
// at most ten seconds), so that a look-up waits as it would behind a long one.
class HeldDictionary {
public:
    explicit HeldDictionary(LexiconConnection& lexicon) {
        std::promise<void> taken;
        auto is_taken = taken.get_future();
        m_thread = std::thread([&lexicon, &taken, this] {
            auto lock = lexicon.lock();
            taken.set_value();
            (void)m_release.get_future().wait_for(std::chrono::seconds(10));
        });
        is_taken.wait();
    }
    ~HeldDictionary() { release(); }
    void release() {
        if (!m_thread.joinable()) return;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_release;
    std::thread m_thread;
};

json stow_args(const std::string& word) {
    return {{"word", word}, {"definition", "d"}, {"synonyms", json::array()}};
}

TEST_F(CommandsTest, WaitingCommandsLeaveTheMainThreadFreeAndKeepTheirOrder) {
    HeldDictionary held(*state->db_state->lexicon);
    auto lookup = shell.invoke("lookup_word", {{"word", "word1"}});
    std::vector<std::shared_ptr<FakeShell::Answer>> writes;
    for (int i = 0; i < 20; ++i)
        writes.push_back(shell.invoke("toggle_stow_word", stow_args(fill("w{}", i))));
    auto read = shell.invoke("list_stowed_words");
    auto window = shell.invoke("hide_popover");

    EXPECT_FALSE(lookup->wait(std::chrono::milliseconds(0))) << "the call returned before the look-up ran";
    EXPECT_TRUE(window->wait(std::chrono::milliseconds(0))) << "a window command is answered at once";
    EXPECT_FALSE(read->wait(std::chrono::milliseconds(100))) << "the read waits for the writes before it";
    held.release();

    ASSERT_TRUE(read->wait(std::chrono::seconds(30)));
    for (const auto& answer : writes) {
        ASSERT_TRUE(answer->wait(std::chrono::seconds(30)));
        EXPECT_EQ(answer->json, "true");
    }
    ASSERT_TRUE(lookup->wait(std::chrono::seconds(30)));
    EXPECT_TRUE(lookup->ok);
    EXPECT_EQ(json::parse(read->json).size(), 20u) << "a read sees every write the page made before it";
    for (const auto& answer : {lookup, read, window}) EXPECT_EQ(answer->count, 1);
}

// The tray's pill switch takes effect at once, and its settings write waits
// off the main loop with the page's data commands, landing between the calls
// before and after it.
TEST_F(CommandsTest, ATrayClicksSettingsWriteWaitsOffTheMainLoopInOrderWithThePage) {
    const auto stored = [this] {
        return scalar(userdata(), "SELECT value FROM settings WHERE key = 'trigger_pill'");
    };
    auto settings = json::parse(call("get_settings").substr(3));
    ASSERT_EQ(call("save_settings", {{"settings", settings}}), "ok null");
    shell.take_events();
    HeldDictionary held(*state->db_state->lexicon);
    auto lookup = shell.invoke("lookup_word", {{"word", "word1"}});  // holds up the data worker
    win("pill").visible = true;
    shell.click_menu("disable_pill");
    EXPECT_FALSE(state->triggers->trigger_pill) << "the switch the hooks read changes at once";
    EXPECT_FALSE(win("pill").visible);
    EXPECT_EQ(stored(), "true") << "the write waits with the page's data work";
    EXPECT_TRUE(shell.events_named("settings-updated").empty());
    auto read = shell.invoke("get_settings");
    settings["trigger_pill"] = false;
    settings["theme"] = "dark";
    auto save = shell.invoke("save_settings", {{"settings", settings}});
    shell.click_menu("disable_pill");  // the pill on again, after the page's save
    EXPECT_TRUE(state->triggers->trigger_pill);
    auto last = shell.invoke("get_settings");
    held.release();

    for (const auto& answer : {lookup, read, save, last}) ASSERT_TRUE(answer->wait(std::chrono::seconds(30)));
    shell.run_posted();
    EXPECT_EQ(json::parse(read->json)["trigger_pill"], false) << "the page's later read sees the click";
    const auto after = json::parse(last->json);
    EXPECT_EQ(after["trigger_pill"], true);
    EXPECT_EQ(after["theme"], "dark") << "the second click's write came after the page's save";
    EXPECT_EQ(stored(), "true");
    const auto updates = shell.events_named("settings-updated");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(json::parse(updates.front().payload)["trigger_pill"], false);
}

TEST_F(CommandsTest, CallsStillWaitingAtTheEndAreEachAnsweredOnce) {
    auto own = std::make_unique<CommandDispatcher>(services, tasks);
    own->set_state(state);
    shell.command_handler = [&](Invocation& c) { return own->handle_invoke(c); };
    HeldDictionary held(*state->db_state->lexicon);
    std::vector<std::shared_ptr<FakeShell::Answer>> answers{shell.invoke("lookup_word", {{"word", "word1"}})};
    for (int i = 0; i < 5; ++i)
        answers.push_back(shell.invoke("toggle_stow_word", stow_args(fill("w{}", i))));
    answers.push_back(shell.invoke("copy_to_clipboard", {{"text", "x"}}));
    answers.push_back(shell.invoke("list_running_apps"));
    std::thread ending([&] { own.reset(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.release();
    ending.join();
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer->wait(std::chrono::seconds(0)));
        EXPECT_EQ(answer->count, 1);
        EXPECT_TRUE(answer->ok || json::parse(answer->json) == "The call was dropped before it was answered")
            << answer->json;
    }
    EXPECT_TRUE(answers.front()->ok) << "the call under way ran to its end";
}

// The card is gone before the word is pasted, unless it is pinned or the word
// stays selected for another swap.
TEST_F(CommandsTest, ASwapHidesThePopoverBeforeThePasteUnlessPinnedOrKeptSelected) {
    struct Case {
        const char* name;
        bool pinned;
        bool keep_selected;
        std::vector<std::string> popover_at_paste;
    };
    const Case cases[] = {
        {"plain", false, false, {"hide"}}, {"pinned", true, false, {}}, {"kept selected", false, true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state->popover_pinned.store(c.pinned);
        std::vector<std::string> popover_at_paste;
        keys.on_send = [&](const std::vector<KeyStroke>& strokes) {
            if (strokes.size() != 4 || strokes[1].key != Key::V) return;
            popover_at_paste = win("popover").take_calls();
            clipboard.fetch_text();
        };
        EXPECT_EQ(call("swap_word", {{"targetHwnd", 0x501},
                                     {"originalWord", "fast"},
                                     {"replacement", "quick"},
                                     {"isEditable", true},
                                     {"keepSelected", c.keep_selected}}),
                  R"(ok {"action":"swapped","final_word":"quick"})");
        EXPECT_EQ(popover_at_paste, c.popover_at_paste);
        EXPECT_TRUE(win("popover").take_calls().empty()) << "nothing after the paste";
    }
}

// The card's selection held a space after the word: a swap of that word into
// that window pastes it back; another word or window gets the word alone.
TEST_F(CommandsTest, ASwapOfTheCardsWordPastesBackTheWhiteSpaceItsSelectionHeld) {
    state->set_last_selection(
        CapturedSelection{"fast", std::nullopt, true, "gedit", 0x501, 10, 10, {"", " "}});
    ASSERT_EQ(call("open_popover_from_pill"), "ok null");
    struct Case {
        const char* word;
        std::int64_t target;
        const char* pasted;
    };
    const Case cases[] = {{"fast", 0x501, "quick "}, {"slow", 0x501, "quick"}, {"fast", 0x502, "quick"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        std::string pasted;
        keys.on_send = [&](const std::vector<KeyStroke>& strokes) {
            if (strokes.size() != 4 || strokes[1].key != Key::V) return;
            pasted = clipboard.text().value_or("");
            clipboard.fetch_text();
        };
        EXPECT_EQ(call("swap_word", {{"targetHwnd", c.target},
                                     {"originalWord", c.word},
                                     {"replacement", "quick"},
                                     {"isEditable", true}}),
                  R"(ok {"action":"swapped","final_word":"quick"})");
        EXPECT_EQ(pasted, c.pasted);
    }
}

TEST_F(CommandsTest, ASwapThatComesUpAfterTheExitWasDecidedDoesNotStart) {
    ASSERT_TRUE(work.drain(std::chrono::milliseconds(0)));
    clipboard.clear_log();
    EXPECT_EQ(call("swap_word",
                   {{"targetHwnd", 1}, {"originalWord", "a"}, {"replacement", "b"}, {"isEditable", true}}),
              "error Vorlane is closing");
    EXPECT_TRUE(clipboard.log().empty()) << "the clipboard was not touched";
}

TEST_F(CommandsTest, QuitAsksTheShellToEnd) {
    EXPECT_EQ(call("quit_app"), "ok null");
    EXPECT_EQ(shell.exit_status, std::optional<int>(0));
}

}  // namespace
}  // namespace vorlane::testing
