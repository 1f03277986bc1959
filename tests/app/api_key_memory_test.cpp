// The API key in the desktop process: handed over by the page's commands,
// sealed with the real data protection, sent by the real HTTP client to a
// chat-completion peer in another process, and afterwards in no byte of this
// process's memory, freed memory included.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app_fixture.h"
#include "db/settings.h"
#include "platform/http.h"
#include "platform/linux/data_protection_linux.h"
#include "support/memory_scan.h"

extern char** environ;

namespace vorlane::testing {
namespace {

using nlohmann::json;
using test::describe_places;
using test::make_distinctive_key;
using test::MaskedSecret;
using test::scan_process_memory;
using test::ScanResult;

// The chat-completion peer (tests/support/ai_peer_main.cpp), ended with its input.
class AiPeer {
public:
    AiPeer() {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>(VORLANE_AI_PEER), nullptr};
        const int spawned = posix_spawn(&m_pid, VORLANE_AI_PEER, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        if (spawned != 0) {
            m_pid = -1;
            close(out[0]);
            return;
        }
        std::string line;
        char c = 0;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1)
            line += c;
        close(out[0]);
        if (line.rfind("port ", 0) == 0) m_port = std::stoi(line.substr(5));
    }
    ~AiPeer() {
        if (m_in >= 0) close(m_in);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    AiPeer(const AiPeer&) = delete;
    AiPeer& operator=(const AiPeer&) = delete;

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_port = 0;
};

// Zeroes a test's own copy, the bytes past its length included.
void wipe(std::string& text) {
    text.resize(text.capacity());
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

struct ApiKeyMemoryTest : AppFixture {
    AiPeer peer;
    std::unique_ptr<DataProtection> sealing;
    std::unique_ptr<HttpClientFactory> network = make_system_http_client_factory();
    std::unique_ptr<AppServices> real;
    TaskRuntime tasks;
    std::unique_ptr<CommandDispatcher> dispatcher;

    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_GT(peer.port(), 0) << "the chat-completion peer did not start";
        LinuxDataProtectionOptions options;
        options.key_dir = dir.path() / "keys";
        options.use_secret_service = false;
        sealing = make_linux_data_protection(options);
        real.reset(new AppServices{shell, windows, clipboard, keys, accessibility, clock, folders, *sealing,
                                   browsers, *network, hooks, input, nullptr, services.output});
        real->clipboard_work = &work;
        real->start_thread = services.start_thread;
        auto state = setup_app(*real, "");
        ASSERT_TRUE(state) << state.error();
        threads.clear();
        dispatcher = std::make_unique<CommandDispatcher>(*real, tasks);
        dispatcher->set_state(*state);
        shell.command_handler = [this](Invocation& call) { return dispatcher->handle_invoke(call); };

        AppSettings settings;
        settings.ai_provider = "openai";
        settings.ai_endpoint = peer.base_url();
        ASSERT_TRUE(store_settings(userdata(), settings, *sealing));
    }
    void TearDown() override {
        shell.command_handler = nullptr;
        dispatcher.reset();
    }

    std::string call(const std::string& command, json args) {
        auto answer = shell.invoke(command, std::move(args));
        EXPECT_TRUE(answer->wait(std::chrono::seconds(30))) << command;
        shell.run_posted();
        return (answer->ok ? "ok " : "error ") + answer->json;
    }
};

TEST_F(ApiKeyMemoryTest, NoCopyOfTheKeyStaysInMemoryAfterItIsSetAndAnExplainUsedIt) {
    struct Case {
        const char* how;
        std::size_t length;
    };
    // A long key lives on the heap; a short one inside the string objects
    // themselves, on stacks and in records.
    const Case cases[] = {{"set_ai_api_key", 51}, {"set_ai_api_key", 12}, {"save_settings", 51}};
    for (const auto& c : cases) {
        std::string key = make_distinctive_key(c.length);
        std::string sent = key;
        const MaskedSecret secret(key);
        json args = json::object();
        if (std::string(c.how) == "set_ai_api_key") {
            args["apiKey"] = std::move(sent);
        } else {
            AppSettings page;
            page.ai_provider = "openai";
            page.ai_endpoint = peer.base_url();
            json record = json::parse(serialize_app_settings(page));
            record["ai_api_key"] = std::move(sent);
            args["settings"] = std::move(record);
        }
        wipe(sent);
        ASSERT_EQ(call(c.how, std::move(args)), "ok null") << c.how;
        // Answered after the call before it has been put away entirely.
        ASSERT_EQ(call("get_settings", json::object()).rfind("ok {", 0), 0u);
        EXPECT_EQ(scalar(userdata(), "SELECT substr(value, 1, 6) FROM settings WHERE key = 'ai_api_key'"),
                  "dpapi:");

        const std::string explained = call("explain_in_context", {{"word", "serendipity"}});
        ASSERT_EQ(explained.rfind("ok {\"contextual_meaning\":\"a happy accident\"", 0), 0u)
            << c.how << " " << c.length << ": " << explained;

        const ScanResult found = scan_process_memory(getpid(), secret);
        ASSERT_TRUE(found.problem.empty()) << found.problem;
        secret.reveal([&](const std::string&) {
            EXPECT_EQ(scan_process_memory(getpid(), secret).copies, found.copies + 1)
                << "the scan sees a copy";
        });
        EXPECT_EQ(found.copies, 0u) << c.how << ", a key of " << c.length << " characters, found at:\n"
                                    << describe_places(found);
    }
}

}  // namespace
}  // namespace vorlane::testing
