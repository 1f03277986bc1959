#pragma once

// The desktop program over fakes: a fake shell, fake ports, a small
// dictionary and a user database in a temporary folder, and threads that are
// kept for the test to run instead of started.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/services.h"
#include "app/setup.h"
#include "db/user_db_fixture.h"
#include "platform/fake/fake_accessibility.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_data_protection.h"
#include "platform/fake/fake_http.h"
#include "platform/fake/fake_input.h"
#include "platform/fake/fake_keyboard.h"
#include "platform/fake/fake_known_folders.h"
#include "platform/fake/fake_window_system.h"
#include "shell/fake/fake_shell.h"

namespace vorlane::testing {

class NoBrowsers final : public BrowserHostEntries {
public:
    void write_entries(const std::filesystem::path&, const std::filesystem::path&) override { ++calls; }
    int calls = 0;
};

struct AppFixture : UserDbFixture {
    FakeShell shell;
    FakeWindowSystem windows;
    FakeClipboard clipboard;
    FakeKeySynthesizer keys;
    FakeAccessibility accessibility;
    FakeClock clock;
    FakeDataProtection protection;
    NoBrowsers browsers;
    FakeHttpClientFactory http;
    FakeInputHooks hooks;
    FakeInputSettings input;
    ClipboardWork work;
    std::vector<std::string> status_lines;
    std::vector<std::string> warnings;
    std::deque<std::function<void()>> threads;
    AppServices services{shell,      windows,  clipboard, keys,  accessibility, clock,   folders,
                         protection, browsers, http,      hooks, input,         nullptr, AppOutput{}};

    void SetUp() override {
        UserDbFixture::SetUp();
        for (const char* label : {"pill", "popover", "dashboard"}) shell.add_window(label);
        shell.fake_window("dashboard")->visible = true;
        services.output.status = [this](const std::string& line) { status_lines.push_back(line); };
        services.output.warn = [this](const std::string& line) { warnings.push_back(line); };
        services.output.fatal = [this](const std::string& line) { status_lines.push_back("FATAL " + line); };
        services.clipboard_work = &work;
        services.start_thread = [this](std::function<void()> work_item) {
            threads.push_back(std::move(work_item));
            return true;
        };
        windows.own_pid = 4242;
    }

    // Runs the kept threads started so far, oldest first (the dispatcher's
    // loop, which waits for ever, is left out).
    void run_threads() {
        while (!threads.empty()) {
            auto work_item = std::move(threads.front());
            threads.pop_front();
            work_item();
        }
    }

    // The set-up, with the dispatcher's thread dropped.
    std::shared_ptr<AppState> set_up() {
        auto state = setup_app(services, "");
        EXPECT_TRUE(state) << (state ? "" : state.error());
        threads.clear();
        shell.take_events();
        return state ? *state : nullptr;
    }

    FakeShellWindow& win(const char* label) { return *shell.fake_window(label); }
    std::filesystem::path userdata() const { return dir.path() / "roaming" / "Vorlane" / "userdata.db"; }
};

}  // namespace vorlane::testing
