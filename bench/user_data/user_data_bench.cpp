// What a look-up's user-data steps cost, and what each connection and sync
// choice contributes: per-operation connections on a WAL database, with and
// without the checkpoint that closing the last connection runs, at
// synchronous FULL and NORMAL. Prints medians and p99 per case.

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "db/database.h"
#include "db/user_connections.h"
#include "db/user_data.h"
#include "percentiles.h"
#include "platform/fake/fake_known_folders.h"

namespace fs = std::filesystem;
using namespace vorlane;

namespace {

constexpr int kIterations = 400;

struct Knob {
    const char* label;
    const char* synchronous;
    bool checkpoint_on_close;
    int autocheckpoint_pages;  // 0: SQLite's default (1000)
    bool keeper;               // another idle connection held open meanwhile
};

sqlite3* raw_open(const std::string& path, const Knob& k) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_busy_timeout(db, 500);
    if (!k.checkpoint_on_close) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (k.autocheckpoint_pages > 0) sqlite3_wal_autocheckpoint(db, k.autocheckpoint_pages);
    sqlite3_exec(db, (std::string("PRAGMA synchronous = ") + k.synchronous).c_str(), nullptr, nullptr,
                 nullptr);
    return db;
}

// One stowed-word test and one history write done by hand, so each knob can be turned alone.
void raw_read(const std::string& path, const Knob& k) {
    sqlite3* db = raw_open(path, k);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM stowed_words WHERE LOWER(word) = LOWER(?1) LIMIT 1", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, "stowed7", -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void raw_history_write(const std::string& path, const Knob& k, int i) {
    sqlite3* db = raw_open(path, k);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO lookup_history (word, looked_up_at) VALUES (?1, CURRENT_TIMESTAMP) "
                       "ON CONFLICT(word) DO UPDATE SET looked_up_at = CURRENT_TIMESTAMP",
                       -1, &st, nullptr);
    std::string word = "word" + std::to_string(i % 60);
    sqlite3_bind_text(st, 1, word.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_exec(db,
                 "DELETE FROM lookup_history WHERE id NOT IN (SELECT id FROM lookup_history "
                 "ORDER BY looked_up_at DESC, id DESC LIMIT 50)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

DbState fresh_state(const fs::path& root) {
    fs::remove_all(root);
    fs::create_directories(root / "bin" / "resources");
    FakeKnownFolders folders(root);
    sqlite3* lex = nullptr;
    sqlite3_open((root / "bin" / "resources" / "lexicon.db").string().c_str(), &lex);
    sqlite3_exec(
        lex,
        "CREATE TABLE words(id INTEGER PRIMARY KEY, lemma TEXT, phonetic TEXT, derivations TEXT, freq "
        "INTEGER); CREATE TABLE senses(id INTEGER PRIMARY KEY, word_id INTEGER, pos TEXT, definition "
        "TEXT, example TEXT, synonyms TEXT, antonyms TEXT, rank INTEGER); CREATE TABLE "
        "forms(inflected TEXT, lemma TEXT)",
        nullptr, nullptr, nullptr);
    sqlite3_close(lex);
    auto opened = open_databases(folders, root / "bin" / "resources" / "lexicon.db");
    if (!opened) {
        std::printf("open_databases failed: %s\n", opened.error().c_str());
        std::exit(1);
    }
    DbState state = std::move(opened).value();
    for (int i = 0; i < 20; ++i)
        (void)toggle_stowed_entry(state.userdata_path, "stowed" + std::to_string(i), std::nullopt, "d",
                                  {"a", "b"}, std::nullopt, std::nullopt);
    return state;
}

// Processes writing history to one file, each with its connection kept open
// as the native host keeps it, every write a word new to the table. Returns
// writes per second across all of them.
double shared_history_rate(const fs::path& userdata, int processes, double seconds) {
    std::vector<pid_t> children;
    std::vector<int> pipes;
    for (int p = 0; p < processes; ++p) {
        int fds[2];
        if (pipe(fds) != 0) return 0;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            set_user_connection_reuse(true);
            DbState state;
            state.userdata_path = userdata;
            const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            long done = 0;
            while (std::chrono::steady_clock::now() < until)
                if (record_lookup_history(state, "p" + std::to_string(p) + "w" + std::to_string(done)))
                    ++done;
            (void)!write(fds[1], &done, sizeof done);
            _exit(0);
        }
        close(fds[1]);
        children.push_back(pid);
        pipes.push_back(fds[0]);
    }
    long total = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        long done = 0;
        if (read(pipes[i], &done, sizeof done) == sizeof done) total += done;
        close(pipes[i]);
        waitpid(children[i], nullptr, 0);
    }
    return static_cast<double>(total) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    // "sharing": only the processes sharing one file (for a profiler).
    const bool sharing_only = argc > 1 && std::string(argv[1]) == "sharing";
    // Under the build folder, on the same disk as a user's data would be.
    const fs::path root = fs::path(VORLANE_BINARY_DIR) / "bench-user-data";

    if (!sharing_only) {
        std::printf("per-operation connections (open + statement + close), by knob:\n");
        const Knob knobs[] = {
            {"FULL,   checkpoint on close", "FULL", true, 0, false},
            {"NORMAL, checkpoint on close", "NORMAL", true, 0, false},
            {"FULL,   no close checkpoint, 64 pages", "FULL", false, 64, false},
            {"NORMAL, no close checkpoint, 64 pages", "NORMAL", false, 64, false},
            {"NORMAL, no close checkpoint, 1000 pages", "NORMAL", false, 0, false},
            {"NORMAL, idle keeper connection open", "NORMAL", true, 0, true},
        };
        for (const auto& k : knobs) {
            DbState state = fresh_state(root);
            const std::string path = state.userdata_path.string();
            sqlite3* keeper = k.keeper ? raw_open(path, k) : nullptr;
            int i = 0;
            auto reads = bench::time_calls(kIterations, [&] { raw_read(path, k); });
            auto writes = bench::time_calls(kIterations, [&] { raw_history_write(path, k, i++); });
            sqlite3_close(keeper);
            std::printf("  %-42s stowed test %7.1f us   history write %7.1f us  (medians)\n", k.label,
                        reads.median_us, writes.median_us);
        }

        std::printf("the program's operations:\n");
        DbState state = fresh_state(root);
        int n = 0;
        bench::print_figures("  open_user_database + close", bench::time_calls(kIterations, [&] {
                                 auto db = open_user_database(state.userdata_path);
                             }));
        bench::print_figures("  record_lookup_history", bench::time_calls(kIterations, [&] {
                                 (void)record_lookup_history(state, "word" + std::to_string(n++ % 60));
                             }));
        bench::print_figures("  is_word_stowed", bench::time_calls(kIterations, [&] {
                                 (void)is_word_stowed(state.userdata_path, "stowed7");
                             }));
        // The look-up's custom-word check: its own connection and one query.
        auto custom_check = [&] {
            auto db = open_user_database(state.userdata_path);
            auto q = db->prepare(
                "SELECT id, word, pos, definition, synonyms, created_at\n"
                "             FROM custom_words WHERE word = ?1 COLLATE NOCASE LIMIT 1");
            (void)q->bind_text(1, "serendipity");
            (void)q->step();
        };
        bench::print_figures("  custom-word check (open + query)",
                             bench::time_calls(kIterations, custom_check));
        bench::print_figures("  look-up user-data steps (all three)", bench::time_calls(kIterations, [&] {
                                 custom_check();
                                 (void)record_lookup_history(state, "word" + std::to_string(n++ % 60));
                                 (void)is_word_stowed(state.userdata_path, "stowed7");
                             }));
        bench::print_figures("  toggle_stowed_entry (FULL, twice)", bench::time_calls(kIterations / 4, [&] {
                                 (void)toggle_stowed_entry(state.userdata_path, "toggled", std::nullopt, "d",
                                                           {}, std::nullopt, std::nullopt);
                             }));
    }
    {
        const DbState shared = fresh_state(root);
        const double one = shared_history_rate(shared.userdata_path, 1, 1.0);
        const double eight = shared_history_rate(shared.userdata_path, 8, 1.0);
        std::printf("history writes, connections kept open (as the native host):\n");
        std::printf("  1 process                              %9.0f /s  (%.1f us each)\n", one, 1e6 / one);
        std::printf("  8 processes on one file                %9.0f /s  %.2fx one process\n", eight,
                    eight / one);
    }
    fs::remove_all(root);
    return 0;
}
