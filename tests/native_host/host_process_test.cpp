#include "host_process.h"
#include "ai_context/ai_test_support.h"
#include "core/json.h"
#include "db/secret.h"
#include "native_host/names.h"
#include "platform/linux/data_protection_linux.h"
#include "support/memory_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <thread>

namespace vorlane::test {
namespace {

using namespace std::chrono_literals;

HostJson parse(const std::optional<std::string>& body) {
    EXPECT_TRUE(body.has_value());
    return body ? HostJson::parse(*body) : HostJson();
}

// The host's background checkpoint commits on its own, so a test writing
// beside a running host waits for the lock as the dashboard would.
sqlite3* open_userdata(const HostSandbox& box) {
    sqlite3* db = nullptr;
    if (sqlite3_open(box.userdata().c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Closing the input is the browser's normal goodbye: the host ends with 0 and
// has written nothing beyond its answers.
void expect_clean_end(HostProcess& host) {
    host.close_input();
    EXPECT_EQ(host.rest(), "");
    EXPECT_EQ(host.wait_exit(), 0);
}

TEST(HostProcess, StartsForEveryBrowserCommandLine) {
    HostSandbox box;
    std::vector<std::vector<std::string>> command_lines = {
        {"--native-host"},
        {"chrome-extension://" + std::string(kSidebarExtensionId) + "/"},
        {"--parent-window=0", "chrome-extension://abc/"},
        {(box.native_host_dir() / std::string(kFirefoxManifestName)).string(), std::string(kFirefoxAddonId)},
    };
    for (const auto& args : command_lines) {
        HostProcess host(box, args);
        auto ping = parse(host.ask(R"({"id":1,"action":"ping"})"));
        EXPECT_EQ(ping["id"], 1) << args.back();
        EXPECT_EQ(ping["ok"], true);
        EXPECT_EQ(ping["data"]["version"], "3.8.3");
        EXPECT_GE(ping["data"]["lexicon_stats"]["word_count"].get<std::int64_t>(), 3);
        EXPECT_EQ(ping["data"]["settings"]["theme"], "system");
        EXPECT_EQ(ping["data"]["settings"]["ai_api_key"], "");
        expect_clean_end(host);
    }
    // Host mode never registers: only a desktop start writes the manifests.
    EXPECT_FALSE(std::filesystem::exists(box.native_host_dir()));
}

TEST(HostProcess, AnswersBackToBackRequestsInOrder) {
    HostSandbox box;
    HostProcess host(box);
    std::string batch =
        frame(R"({"action":"adapt_swap","payload":{"original":"walked","replacement":"stop"}})") +
        frame("this is not json") + frame(R"({"id":null,"action":"lookup"})") +
        frame(R"({"id":{"b":[1,2],"a":"x"},"action":"LOOKUP"})") + frame(R"(["s","adapt_swap",null])") +
        frame("{\"id\":2,\"action\":\"p\xffing\"}") +
        frame(R"({"id":3,"action":"delete_stowed","payload":{"id":"5"}})");
    ASSERT_TRUE(host.write(batch));
    EXPECT_EQ(host.answer(), R"({"ok":true,"data":{"final_word":"stopped"}})");
    auto malformed = parse(host.answer());
    EXPECT_FALSE(malformed.contains("id"));
    EXPECT_EQ(malformed["code"], "INVALID_JSON");
    EXPECT_EQ(malformed["error"].get<std::string>().rfind("Malformed request: ", 0), 0u);
    EXPECT_EQ(host.answer(), R"({"ok":false,"code":"BAD_REQUEST","error":"Missing word to look up."})");
    EXPECT_EQ(
        host.answer(),
        R"({"id":{"a":"x","b":[1,2]},"ok":false,"code":"UNKNOWN_ACTION","error":"Unsupported native host action: LOOKUP"})");
    EXPECT_EQ(host.answer(), R"({"id":"s","ok":true,"data":{"final_word":""}})");
    EXPECT_EQ(parse(host.answer())["code"], "INVALID_JSON");
    EXPECT_EQ(host.answer(), R"({"id":3,"ok":false,"code":"BAD_REQUEST","error":"Invalid stowed word id."})");
    expect_clean_end(host);
}

TEST(HostProcess, FrameLimitsAndBrokenInputEndTheHostQuietly) {
    HostSandbox box;
    {
        // The largest accepted request; its answer is too long for the browser.
        HostProcess host(box);
        std::string head = R"({"id":9,"action":"adapt_swap","payload":{"original":"x","replacement":")";
        std::string body = head + std::string(4194304 - head.size() - 3, 'w') + "\"}}";
        ASSERT_EQ(body.size(), 4194304u);
        auto answer = parse(host.ask(body));
        EXPECT_EQ(answer["id"], 9);
        EXPECT_EQ(answer["code"], "RESPONSE_TOO_LARGE");
        EXPECT_EQ(parse(host.ask(R"({"id":10,"action":"adapt_swap"})"))["ok"], true);
        // One byte more ends the host without an answer.
        std::string over(4, '\0');
        over[0] = 0x01;
        over[2] = 0x40;  // 0x400001
        ASSERT_TRUE(host.write(over));
        EXPECT_EQ(host.rest(), "");
        EXPECT_EQ(host.wait_exit(), 0);
    }
    {
        // An answer that cannot be written ends the host cleanly, not by a signal.
        HostProcess host(box);
        ASSERT_TRUE(host.ask(R"({"action":"ping"})"));
        host.close_output();
        host.send(R"({"action":"ping"})");
        EXPECT_EQ(host.wait_exit(), 0);
    }
    std::vector<std::string> broken = {
        std::string("\0\0\0\0", 4),                    // zero length
        std::string("\xff\xff\xff\xff", 4),            // far too long
        std::string("\x10\0", 2),                      // input ends inside the header
        frame("{\"action\":\"ping\"}").substr(0, 10),  // ... inside the body
    };
    for (const auto& input : broken) {
        HostProcess host(box);
        ASSERT_TRUE(host.write(input));
        host.close_input();
        EXPECT_EQ(host.rest(), "") << input.size();
        EXPECT_EQ(host.wait_exit(), 0);
    }
}

TEST(HostProcess, UserDataActionsWorkOnTheRealDatabase) {
    HostSandbox box;
    HostProcess host(box);
    auto lookup =
        parse(host.ask(R"({"id":1,"action":"lookup","payload":{"word":"  run ","context_sentence":"  "}})"));
    EXPECT_EQ(lookup["ok"], true) << lookup.dump();
    EXPECT_EQ(lookup["data"]["result"]["query"], "run");
    EXPECT_EQ(lookup["data"]["result"]["found"], true);
    EXPECT_TRUE(lookup["data"].contains("settings"));

    auto stow =
        R"({"action":"toggle_stow","payload":{"word":"run","definition":" move fast ","synonyms":["sprint",1,"dash"]}})";
    EXPECT_EQ(host.ask(stow), R"({"ok":true,"data":{"is_stowed":true}})");
    auto listed = parse(host.ask(R"({"action":"list_stowed","payload":{"search":"move"}})"));
    ASSERT_EQ(listed["data"]["items"].size(), 1u) << listed.dump();
    auto item = listed["data"]["items"][0];
    EXPECT_EQ(item["word"], "run");
    EXPECT_EQ(item["definition"], "move fast");
    EXPECT_EQ(item["source_app"], "Browser Sidebar");
    EXPECT_EQ(item["synonyms"], HostJson::parse(R"(["sprint","dash"])"));
    EXPECT_EQ(parse(host.ask(
                  R"({"action":"list_stowed","payload":{"search":"nothing like it"}})"))["data"]["items"],
              HostJson::array());
    EXPECT_EQ(host.ask(R"({"action":"toggle_stow","payload":{"word":"RUN"}})"),
              R"({"ok":true,"data":{"is_stowed":false}})");
    EXPECT_EQ(host.ask(R"({"action":"toggle_stow","payload":{"word":"bank","source_app":""}})"),
              R"({"ok":true,"data":{"is_stowed":true}})");
    auto bank = parse(host.ask(R"({"action":"list_stowed"})"))["data"]["items"];
    ASSERT_EQ(bank.size(), 1u);
    EXPECT_EQ(bank[0]["source_app"], "");
    std::string id = std::to_string(bank[0]["id"].get<std::int64_t>());
    EXPECT_EQ(host.ask(R"({"action":"delete_stowed","payload":{"id":)" + id + "}}"),
              R"({"ok":true,"data":{"deleted":true}})");
    EXPECT_EQ(host.ask(R"({"action":"delete_stowed","payload":{"id":12345}})"),
              R"({"ok":true,"data":{"deleted":true}})");
    EXPECT_EQ(parse(host.ask(R"({"action":"list_stowed"})"))["data"]["items"], HostJson::array());

    auto recent = parse(host.ask(R"({"action":"list_recent"})"))["data"]["items"];
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent[0]["word"], "run");
    expect_clean_end(host);
}

// A new user database starts with the default paused applications under the
// names Linux gives their processes, whichever of the program's roles made it.
TEST(HostProcess, SeedsThePausedApplicationsUnderTheirLinuxNames) {
    HostSandbox box;
    HostProcess host(box);
    EXPECT_EQ(parse(host.ask(R"({"id":1,"action":"ping"})"))["ok"], true);
    expect_clean_end(host);

    sqlite3* db = open_userdata(box);
    ASSERT_NE(db, nullptr);
    std::map<std::string, std::string> seeded;
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT process_name, display_name FROM blacklisted_apps", -1, &rows, nullptr),
        SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW)
        seeded[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
    sqlite3_finalize(rows);
    sqlite3_close(db);
    for (const auto& [name, display] :
         std::map<std::string, std::string>{{"blender", "Blender"},
                                            {"gnome-terminal-server", "GNOME Terminal"},
                                            {"konsole", "Konsole"},
                                            {"xterm", "XTerm"}})
        EXPECT_EQ(seeded[name], display) << name;
    for (const auto& [name, display] : seeded) EXPECT_EQ(name.find(".exe"), std::string::npos) << name;
}

void set_setting(const HostSandbox& box, const std::string& key, const std::string& value) {
    sqlite3* db = open_userdata(box);
    ASSERT_NE(db, nullptr);
    std::string sql = "INSERT OR REPLACE INTO settings (key, value) VALUES ('" + key + "', '" + value + "')";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A vault past the browser's 1 MiB still lists (the newest that fit, marked
// truncated), an oversized stow and a long search are refused with their
// reason, and the sidebar keeps working.
TEST(HostProcess, LargeVaultsAndOversizedTextsKeepTheSidebarWorking) {
    HostSandbox box;
    HostProcess host(box);
    ASSERT_TRUE(host.ask(R"({"action":"ping"})"));  // creates the database
    sqlite3* db = open_userdata(box);
    ASSERT_NE(db, nullptr);
    std::string sql = "BEGIN;";
    for (int i = 1; i <= 4000; ++i)
        sql += "INSERT INTO stowed_words (word, definition, created_at) VALUES ('word" + std::to_string(i) +
               "', '" + std::string(300, 'd') + "', '2024-01-01 00:00:00');";
    sql += "COMMIT;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto body = host.ask(R"({"id":1,"action":"list_stowed"})");
    ASSERT_TRUE(body);
    EXPECT_LE(body->size(), 1024u * 1024u);
    auto listed = parse(body);
    ASSERT_EQ(listed["ok"], true) << body->substr(0, 200);
    EXPECT_EQ(listed["data"]["truncated"], true);
    ASSERT_GT(listed["data"]["items"].size(), 100u);
    EXPECT_EQ(listed["data"]["items"][0]["word"], "word4000");  // newest first

    HostJson stow{{"action", "toggle_stow"},
                  {"payload", {{"word", "big"}, {"definition", std::string(2'000'000, 'x')}}}};
    auto refused = parse(host.ask(stow.dump()));
    EXPECT_EQ(refused["code"], "DB_ERROR");
    EXPECT_EQ(refused["error"], "The definition is too long to stow (at most 16384 bytes).");
    HostJson search{{"action", "list_stowed"}, {"payload", {{"search", std::string(40'001, 'd')}}}};
    EXPECT_EQ(parse(host.ask(search.dump()))["error"],
              "The search text is too long (at most 200 characters).");
    EXPECT_EQ(parse(host.ask(R"({"action":"list_stowed","payload":{"search":"word3999"}})"))["data"]["items"]
                  .size(),
              1u);
    expect_clean_end(host);
}

// The host's peak resident memory (VmHWM), in bytes.
std::size_t peak_memory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Listing a vault far past the browser's 1 MiB reads only the rows that fit:
// 3,000 rows of 48 KiB (about 144 MB) once held every row, their JSON and its
// text at the same time for the few dozen items sent.
TEST(HostProcess, ListingALargeVaultReadsOnlyTheRowsThatFit) {
    HostSandbox box;
    HostProcess host(box);
    ASSERT_TRUE(host.ask(R"({"action":"ping"})"));
    sqlite3* db = open_userdata(box);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(
        sqlite3_exec(db,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                     "INSERT INTO stowed_words (word, definition, context_sentence, source_app, created_at) "
                     "SELECT 'word' || i, printf('%.16384c', 'd'), printf('%.16384c', 'c'), "
                     "printf('%.16384c', 's'), '2024-01-01 00:00:00' FROM n",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    const std::size_t before = peak_memory(host.pid());
    ASSERT_GT(before, 0u);

    auto body = host.ask(R"({"id":1,"action":"list_stowed"})");
    ASSERT_TRUE(body);
    auto listed = parse(body);
    ASSERT_EQ(listed["ok"], true) << body->substr(0, 200);
    EXPECT_EQ(listed["data"]["truncated"], true);
    ASSERT_GT(listed["data"]["items"].size(), 10u);
    EXPECT_EQ(listed["data"]["items"][0]["word"], "word3000");
    EXPECT_LT(peak_memory(host.pid()) - before, 64u * 1024 * 1024);
    expect_clean_end(host);
}

// Copying a new dictionary over the old one shrinks the file under a running
// host: its reads must fail as errors (or read the new file), never fault as
// a signal that ends it.
TEST(HostProcess, ADictionaryShrinkingUnderTheHostIsAnErrorNotACrash) {
    HostSandbox box;
    const auto app = box.root / "app";
    std::filesystem::create_directories(app / "resources");
    std::filesystem::copy_file(vorlane_exe(), app / "vorlane");
    const auto lexicon = app / "resources" / "lexicon.db";
    // The generated dictionary when it is built, else the fixture.
    const auto built = vorlane_exe().parent_path() / "resources" / "lexicon.db";
    std::filesystem::copy_file(std::filesystem::exists(built) ? built : box.root / "resources" / "lexicon.db",
                               lexicon);
    std::string original;
    {
        std::ifstream in(lexicon, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    HostProcess host(box, {"--native-host"}, app / "vorlane");
    EXPECT_EQ(parse(host.ask(R"({"action":"ping"})"))["ok"], true);

    // As `cp new.db lexicon.db` does it, over and over: the file is cut to
    // nothing, then written again.
    std::atomic<bool> done{false};
    std::thread copier([&] {
        while (!done) std::ofstream(lexicon, std::ios::binary | std::ios::trunc) << original;
    });
    int answered = 0;
    for (int i = 0; i < 40; ++i) {
        const char* word = i % 2 ? "recieve" : "house";
        auto answer =
            host.ask(std::string(R"({"id":1,"action":"lookup","payload":{"word":")") + word + "\"}}");
        if (!answer) break;
        ++answered;
    }
    done = true;
    copier.join();
    EXPECT_EQ(answered, 40) << "the host ended during a look-up";
    EXPECT_EQ(parse(host.ask(R"({"action":"ping"})"))["ok"], true);
    expect_clean_end(host);
}

TEST(HostProcess, UnreadableSettingsFallBackToTheDefaults) {
    HostSandbox box;
    HostProcess host(box);
    ASSERT_TRUE(host.ask(R"({"action":"ping"})"));
    set_setting(box, "theme", "dark");
    EXPECT_EQ(parse(host.ask(R"({"action":"ping"})"))["data"]["settings"]["theme"], "dark");
    sqlite3* db = open_userdata(box);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE settings", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto ping = parse(host.ask(R"({"id":1,"action":"ping"})"));
    EXPECT_EQ(ping["ok"], true);
    EXPECT_EQ(ping["data"]["settings"]["theme"], "system");
    EXPECT_EQ(
        parse(host.ask(R"({"action":"lookup","payload":{"word":"bank"}})"))["data"]["settings"]["theme"],
        "system");
    expect_clean_end(host);
}

// The shared objects the process has mapped whose names contain one of `names`.
std::vector<std::string> mapped(pid_t pid, const std::vector<std::string>& names) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);)
        for (const auto& name : names)
            if (line.find(name) != std::string::npos &&
                std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
    std::sort(found.begin(), found.end());
    return found;
}

// A browser starts a host per connection: until a request needs the key or
// the network, it loads none of the desktop's libraries nor libsecret and
// libcurl (each start paid some 20 ms for them).
TEST(HostProcess, LoadsTheDesktopAndNetworkLibrariesOnlyWhenARequestNeedsThem) {
    const std::vector<std::string> heavy{"libvorlane-", "libgtk",  "libwebkit", "libX11",  "libatspi",
                                         "libsecret",   "libcurl", "libcrypto", "libglib", "libgio"};
    HostSandbox box;
    FakeAiServer server;
    server.on("/api/generate", 200,
              HostJson{{"response", R"({"contextual_meaning":"a river's edge"})"}}.dump());
    HostProcess host(box);
    EXPECT_EQ(parse(host.ask(R"({"id":1,"action":"lookup","payload":{"word":"bank"}})"))["ok"], true);
    EXPECT_EQ(parse(host.ask(R"({"id":2,"action":"ping"})"))["ok"], true);
    EXPECT_EQ(mapped(host.pid(), heavy), std::vector<std::string>{});

    set_setting(box, "ai_provider", "ollama");
    set_setting(box, "ai_endpoint", server.url());
    EXPECT_EQ(parse(host.ask(R"({"id":3,"action":"explain_context","payload":{"word":"bank"}})"))["ok"],
              true);
    EXPECT_EQ(mapped(host.pid(), {"libvorlane-services", "libcurl", "libvorlane-desktop"}),
              (std::vector<std::string>{"libcurl", "libvorlane-services"}));
    expect_clean_end(host);
}

TEST(HostProcess, ContextAiRequestsRunThroughTheConfiguredProvider) {
    HostSandbox box;
    FakeAiServer server;
    server.on("/api/generate", 200,
              HostJson{{"response",
                        R"({"contextual_meaning":"the edge of a river","better_alternatives":["shore"]})"}}
                  .dump());
    HostProcess host(box);
    // The default provider is offline, which refuses.
    auto refused = parse(host.ask(R"({"id":1,"action":"explain_context","payload":{"word":"bank"}})"));
    EXPECT_EQ(refused["code"], "AI_ERROR");
    EXPECT_FALSE(refused["error"].get<std::string>().empty());
    EXPECT_EQ(parse(host.ask(R"({"id":3,"action":"rewrite_phrase","payload":{"phrase":" "}})"))["error"],
              "Missing phrase.");

    set_setting(box, "ai_provider", "ollama");
    set_setting(box, "ai_endpoint", server.url());
    auto explained = parse(host.ask(
        R"({"id":2,"action":"explain_context","payload":{"word":" bank ","context_sentence":"We sat on the bank."}})"));
    ASSERT_EQ(explained["ok"], true) << explained.dump();
    EXPECT_EQ(explained["data"]["explanation"]["contextual_meaning"], "the edge of a river");
    EXPECT_EQ(explained["data"]["explanation"]["better_alternatives"], HostJson::array({"shore"}));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_NE(server.requests().back().body.find("We sat on the bank."), std::string::npos);

    server.on("/api/generate", 500, "{}");
    EXPECT_EQ(
        parse(host.ask(R"({"id":4,"action":"rewrite_phrase","payload":{"phrase":"in order to"}})"))["code"],
        "AI_ERROR");
    expect_clean_end(host);
}

// The key is unsealed, put in a header and sent; once the answers are out, a
// scan of the host's memory from outside finds no copy of it, freed or not.
TEST(HostProcess, NoCopyOfTheApiKeyStaysInTheHostAfterTheContextAiUsedIt) {
    HostSandbox box;
    FakeAiServer server;
    server.on("/v1/chat/completions", [](const TestRequest& request) {
        const bool rewrite = request.body.find("rewritten") != std::string::npos;
        const std::string content =
            rewrite ? R"({"rewritten":"to"})" : R"({"contextual_meaning":"a river's edge"})";
        return TestReply::json(200, HostJson{{"choices", {{{"message", {{"content", content}}}}}}}.dump());
    });
    std::string key = make_distinctive_key(51);
    LinuxDataProtectionOptions options;
    options.key_dir = box.root / "home/.local/share/Vorlane";
    options.use_secret_service = false;
    auto sealed = seal_secret(*make_linux_data_protection(options), key);
    ASSERT_TRUE(sealed) << sealed.error();
    const std::string bearer = "Bearer " + key;
    const MaskedSecret secret(key);

    HostProcess host(box);
    ASSERT_TRUE(host.ask(R"({"action":"ping"})"));  // creates the database
    set_setting(box, "ai_api_key", *sealed);
    set_setting(box, "ai_provider", "openai");
    set_setting(box, "ai_endpoint", server.url() + "/v1");
    auto explained = parse(host.ask(R"({"id":1,"action":"explain_context","payload":{"word":"bank"}})"));
    ASSERT_EQ(explained["ok"], true) << explained.dump();
    auto rewritten =
        parse(host.ask(R"({"id":2,"action":"rewrite_phrase","payload":{"phrase":"in order to"}})"));
    ASSERT_EQ(rewritten["ok"], true) << rewritten.dump();
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(server.requests()[0].headers.at("authorization") == bearer) << "the key was sent";

    const ScanResult found = scan_process_memory(host.pid(), secret);
    ASSERT_TRUE(found.problem.empty()) << found.problem;
    EXPECT_EQ(found.copies, 0u) << "found at:\n" << describe_places(found, false);
    expect_clean_end(host);
}

TEST(HostProcess, UnopenableDataAnswersOneStartFailure) {
    HostSandbox box;
    std::filesystem::create_directories(box.config_home.parent_path());
    std::ofstream(box.config_home) << "a file where the configuration folder should be";
    HostProcess host(box);
    auto failure = parse(host.answer());
    EXPECT_FALSE(failure.contains("id"));
    EXPECT_EQ(failure["ok"], false);
    EXPECT_EQ(failure["code"], "DB_INIT_FAILED");
    EXPECT_FALSE(failure["error"].get<std::string>().empty());
    EXPECT_EQ(host.wait_exit(), 0);  // without reading any request
}

TEST(HostProcess, LaunchDesktopStartsADetachedCopyOffOurChannel) {
    HostSandbox box;
    HostProcess host(box);
    EXPECT_EQ(host.ask(R"({"id":"go","action":"launch_desktop"})"),
              R"({"id":"go","ok":true,"data":{"launched":true}})");
    // The copy starts the desktop program (here without a display, so it
    // ends at once); what it prints went to the null device, not into our
    // answer channel.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(parse(host.ask(R"({"id":2,"action":"adapt_swap"})"))["id"], 2);
    expect_clean_end(host);
}

TEST(DesktopStart, WithoutADisplayItSaysItNeedsAnX11SessionAndTouchesNothing) {
    HostSandbox box;
    HostProcess desktop(box, {"--unrelated"});
    const std::string output = desktop.rest();
    EXPECT_EQ(output.find("[Vorlane] Ready"), std::string::npos) << output;
    EXPECT_NE(desktop.wait_exit(), 0);
    EXPECT_FALSE(std::filesystem::exists(box.native_host_dir() / std::string(kChromiumManifestName)))
        << "nothing registered";
}

// A look-up is answered before its history is written. A write that meets
// another process's write lock waits only until the next request comes, so
// that request is answered at once, and both words are written together once
// the lock is free.
TEST(HostProcess, AHistoryWriteWaitingForTheLockHoldsUpNoRequest) {
    HostSandbox box;
    HostProcess host(box);
    ASSERT_TRUE(host.ask(R"({"action":"ping"})"));
    sqlite3* db = open_userdata(box);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(host.ask(R"({"action":"lookup","payload":{"word":"run"}})"));
    ASSERT_TRUE(host.send(R"({"action":"lookup","payload":{"word":"bank"}})"));
    // Under the history's 500 ms busy wait: a host that waited it out first
    // would answer only after it.
    EXPECT_TRUE(host.answer(300ms)) << "the second look-up waited for the first one's history";
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto recent = parse(host.ask(R"({"action":"list_recent"})"))["data"]["items"];
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0]["word"], "bank");
    EXPECT_EQ(recent[1]["word"], "run");
    expect_clean_end(host);
}

TEST(HostProcess, SeveralHostsShareOneUserDatabase) {
    HostSandbox box;
    {
        HostProcess first(box);
        ASSERT_TRUE(first.ask(R"({"action":"ping"})"));
    }  // creates the database
    constexpr int kHosts = 4, kWords = 25;
    std::vector<std::thread> threads;
    std::vector<int> stowed(kHosts, 0);
    std::vector<std::vector<std::string>> refused(kHosts);
    for (int h = 0; h < kHosts; ++h) {
        threads.emplace_back([&, h] {
            HostProcess host(box);
            for (int w = 0; w < kWords; ++w) {
                std::string word = "word" + std::to_string(h) + "x" + std::to_string(w);
                // A write may wait out the 500 ms for the lock on a machine
                // whose disk syncs slowly; it must then say so, and change
                // nothing, so that stowing again (as the user would) stows it
                // once.
                for (int attempt = 0; attempt < 20; ++attempt) {
                    auto answer = host.ask(R"({"action":"toggle_stow","payload":{"word":")" + word + "\"}}");
                    if (answer == R"({"ok":true,"data":{"is_stowed":true}})") {
                        ++stowed[h];
                        break;
                    }
                    std::string text = answer.value_or("(no answer)");
                    if (text.find("DB_ERROR") == std::string::npos ||
                        text.find("database is locked") == std::string::npos) {
                        refused[h].push_back(std::move(text));
                        break;
                    }
                }
                host.ask(R"({"action":"lookup","payload":{"word":"run"}})");
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int h = 0; h < kHosts; ++h) {
        EXPECT_EQ(stowed[h], kWords) << "host " << h;
        for (const auto& text : refused[h]) ADD_FAILURE() << "host " << h << " answered " << text;
    }
    HostProcess reader(box);
    auto items = parse(reader.ask(R"({"action":"list_stowed"})"))["data"]["items"];
    EXPECT_EQ(items.size(), static_cast<std::size_t>(kHosts * kWords));
    expect_clean_end(reader);
}

}  // namespace
}  // namespace vorlane::test
