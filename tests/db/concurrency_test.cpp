// Several threads and several processes writing userdata.db at once, each
// operation on its own connection as in the program: within the busy wait
// nothing is lost, and readers only ever see whole records.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "db/settings.h"
#include "db/user_data.h"
#include "db/user_db_fixture.h"
#include "platform/fake/fake_data_protection.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorlane {
namespace {

using testing::UserDbFixture;

constexpr int kThreads = 2;
constexpr int kOpsPerThread = 25;

// One writer's share: stow its own words, record history, save glossary
// entries. Returns the number of failed operations.
int write_share(const DbState& state, const std::string& who) {
    int failures = 0;
    for (int i = 0; i < kOpsPerThread; ++i) {
        const std::string word = who + "-" + std::to_string(i);
        auto stowed = toggle_stowed_entry(state.userdata_path, word, std::string("noun"), "def-" + word,
                                          {word, "x"}, std::string("ctx-" + word), std::nullopt);
        auto history = record_lookup_history(state, word);
        auto custom = save_custom_word(state, word, "verb", "gloss-" + word, {word});
        for (const std::string* error :
             {stowed ? nullptr : &stowed.error(), history ? nullptr : &history.error(),
              custom ? nullptr : &custom.error()})
            if (error != nullptr) {
                ++failures;
                std::fprintf(stderr, "%s: %s\n", who.c_str(), error->c_str());
            }
        if (stowed && !*stowed) ++failures;
    }
    return failures;
}

int run_writers(const DbState& state, const std::string& prefix) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { failures += write_share(state, prefix + "t" + std::to_string(t)); });
    for (auto& thread : threads) thread.join();
    return failures;
}

struct ConcurrencyTest : UserDbFixture {};

TEST_F(ConcurrencyTest, ThreadsAndProcessesLoseNothingAndReadersSeeWholeRecords) {
    DbState state = open();
    std::vector<std::string> prefixes = {"parent"};

#ifndef _WIN32
    constexpr int kProcesses = 3;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string prefix = "p" + std::to_string(p);
        prefixes.push_back(prefix);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = run_writers(state, prefix);
            _exit(failures > 100 ? 100 : failures);
        }
        children.push_back(pid);
    }
#endif

    // Readers check every row they see while the writers run.
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (writing) {
            auto list = query_stowed_words(state.userdata_path, std::nullopt);
            if (!list) continue;  // a busy reader may retry; it must never see a torn row
            ++reads;
            for (const auto& w : *list)
                if (w.definition != "def-" + w.word || w.synonyms != std::vector<std::string>{w.word, "x"} ||
                    w.context_sentence != "ctx-" + w.word)
                    ++torn;
        }
    });

    int failures = run_writers(state, "parent");
#ifndef _WIN32
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        failures += WEXITSTATUS(status);
    }
#endif
    writing = false;
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);

    const std::size_t writers = prefixes.size() * kThreads;
    auto stowed = query_stowed_words(state.userdata_path, std::nullopt);
    ASSERT_TRUE(stowed.ok()) << stowed.error();
    EXPECT_EQ(stowed->size(), writers * kOpsPerThread);
    for (const auto& prefix : prefixes)
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kOpsPerThread; i += 7) {
                auto found = is_word_stowed(state.userdata_path,
                                            prefix + "t" + std::to_string(t) + "-" + std::to_string(i));
                EXPECT_TRUE(found.ok() && *found);
            }
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM custom_words"),
              std::to_string(writers * kOpsPerThread));
    EXPECT_EQ(
        scalar(state.userdata_path, "SELECT COUNT(*) FROM custom_words WHERE definition <> 'gloss-' || word"),
        "0");
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM lookup_history"), "50");
    EXPECT_EQ(scalar(state.userdata_path, "PRAGMA integrity_check"), "ok");
}

TEST_F(ConcurrencyTest, SimultaneousSettingsSavesLeaveOneWholeRecordPerRow) {
    DbState state = open();
    FakeDataProtection protection;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            AppSettings s = build_default_settings();
            s.theme = "theme-" + std::to_string(t);
            s.ai_api_key = "sk-" + std::to_string(t);
            for (int i = 0; i < 10; ++i)
                if (auto r = store_settings(state.userdata_path, s, protection); !r) {
                    ++failures;
                    ADD_FAILURE() << r.error();
                }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    auto loaded = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->theme.rfind("theme-", 0), 0u);
    EXPECT_EQ(loaded->ai_api_key.rfind("sk-", 0), 0u);
}

}  // namespace
}  // namespace vorlane
