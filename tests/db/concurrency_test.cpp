// Several threads and several processes writing userdata.db at once, each
// operation on its own connection as in the program: within the busy wait
// nothing is lost, and readers only ever see whole records.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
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
// entries. A write may fail only with SQLite's busy error, after waiting the
// 500 ms busy time-out (a heavily loaded machine can get there); every write
// that reported success must be found afterwards. Failed words go to `lost`,
// one line each, so another process can read them.
struct Tally {
    int other_failures = 0;  // anything but the busy error: always a fault
};

bool is_busy(const std::string& error) { return error.find("database is locked") != std::string::npos; }

Tally write_share(const DbState& state, const std::string& who, const std::filesystem::path& lost) {
    Tally tally;
    std::ofstream lost_words(lost);
    for (int i = 0; i < kOpsPerThread; ++i) {
        const std::string word = who + "-" + std::to_string(i);
        auto stowed = toggle_stowed_entry(state.userdata_path, word, std::string("noun"), "def-" + word,
                                          {word, "x"}, std::string("ctx-" + word), std::nullopt);
        auto history = record_lookup_history(state, word);
        auto custom = save_custom_word(state, word, "verb", "gloss-" + word, {word});
        auto note = [&](const char* kind, bool ok, const std::string* error) {
            if (ok) return;
            lost_words << kind << ' ' << word << '\n';
            if (error == nullptr || !is_busy(*error)) {
                ++tally.other_failures;
                std::fprintf(stderr, "%s %s: %s\n", who.c_str(), kind, error ? error->c_str() : "not stowed");
            }
        };
        note("stow", stowed && *stowed, stowed ? nullptr : &stowed.error());
        note("history", history.ok(), history ? nullptr : &history.error());
        note("custom", custom.ok(), custom ? nullptr : &custom.error());
    }
    return tally;
}

int run_writers(const DbState& state, const std::string& prefix, const std::filesystem::path& dir) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string who = prefix + "t" + std::to_string(t);
            failures += write_share(state, who, dir / (who + ".lost")).other_failures;
        });
    for (auto& thread : threads) thread.join();
    return failures;
}

std::set<std::string> read_lost(const std::filesystem::path& dir, const std::string& kind) {
    std::set<std::string> words;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".lost") continue;
        std::ifstream in(entry.path());
        std::string k, w;
        while (in >> k >> w)
            if (k == kind) words.insert(w);
    }
    return words;
}

struct ConcurrencyTest : UserDbFixture {};

TEST_F(ConcurrencyTest, ThreadsAndProcessesLoseNothingAndReadersSeeWholeRecords) {
    DbState state = open();
    testing::TempDir lost_dir;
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
            int failures = run_writers(state, prefix, lost_dir.path());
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

    int failures = run_writers(state, "parent", lost_dir.path());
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

    // Every write that reported success is there, whole.
    const auto lost_stows = read_lost(lost_dir.path(), "stow");
    const auto lost_customs = read_lost(lost_dir.path(), "custom");
    if (!lost_stows.empty() || !lost_customs.empty())
        std::printf("busy past the time-out: %zu stows, %zu glossary saves\n", lost_stows.size(),
                    lost_customs.size());
    const std::size_t writers = prefixes.size() * kThreads;
    auto stowed = query_stowed_words(state.userdata_path, std::nullopt);
    ASSERT_TRUE(stowed.ok()) << stowed.error();
    EXPECT_EQ(stowed->size(), writers * kOpsPerThread - lost_stows.size());
    for (const auto& prefix : prefixes)
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kOpsPerThread; ++i) {
                const std::string word = prefix + "t" + std::to_string(t) + "-" + std::to_string(i);
                auto found = is_word_stowed(state.userdata_path, word);
                ASSERT_TRUE(found.ok()) << found.error();
                EXPECT_EQ(*found, lost_stows.count(word) == 0) << word;
            }
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM custom_words"),
              std::to_string(writers * kOpsPerThread - lost_customs.size()));
    EXPECT_EQ(
        scalar(state.userdata_path, "SELECT COUNT(*) FROM custom_words WHERE definition <> 'gloss-' || word"),
        "0");
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM lookup_history"), "50");
    EXPECT_EQ(scalar(state.userdata_path, "PRAGMA integrity_check"), "ok");
}

#ifndef _WIN32
// Processes toggling the same words at once: each toggle tests and changes in
// one transaction, so no word ever ends up stowed twice.
TEST_F(ConcurrencyTest, ProcessesTogglingTheSameWordsNeverStowOneTwice) {
    DbState state = open();
    constexpr int kProcesses = 4, kWords = 150;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int w = 0; w < kWords; ++w)
                for (int twice = 0; twice < 2; ++twice) {
                    auto r = toggle_stowed_entry(state.userdata_path, "word" + std::to_string(w),
                                                 std::nullopt, "d", {}, std::nullopt, std::nullopt);
                    if (!r && !is_busy(r.error())) ++failures;
                }
            _exit(failures > 100 ? 100 : failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(
        scalar(state.userdata_path,
               "SELECT COUNT(*) FROM (SELECT 1 FROM stowed_words GROUP BY LOWER(word) HAVING COUNT(*) > 1)"),
        "0");
}
#endif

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
                if (auto r = store_settings(state.userdata_path, s, protection); !r && !is_busy(r.error())) {
                    ++failures;
                    ADD_FAILURE() << r.error();
                }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    auto loaded = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->theme.rfind("theme-", 0), 0u);
    EXPECT_EQ(loaded->ai_api_key.view().rfind("sk-", 0), 0u);
}

}  // namespace
}  // namespace vorlane
