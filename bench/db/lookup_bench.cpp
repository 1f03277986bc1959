// lookup_text against the real lexicon.db: medians and p99 of the whole call
// (custom-word check, dictionary phase, history write, stowed test) and of the
// dictionary phase alone, for the kinds of look-up the card sees.
//
// Usage: db_lookup_bench [path/to/lexicon.db] [iterations]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "db/database.h"
#include "db/lookup.h"
#include "db/phrase.h"
#include "db/user_connections.h"
#include "db/user_data.h"
#include "percentiles.h"
#include "platform/fake/fake_known_folders.h"

namespace fs = std::filesystem;
using namespace vorlane;

namespace {

struct Case {
    const char* label;
    std::string text;
    std::optional<std::string> context;
    bool expect_found;
};

// The dictionary phase as lookup_text runs it, without the user-data steps.
void dictionary_phase(const DbState& db, const Case& c) {
    LookupResult result;
    std::string_view trimmed = unicode::trim_white_space(c.text);
    std::string_view cleaned = clean_lookup_word(trimmed);
    std::size_t words = count_words(trimmed);
    if (words == 1) result.code_tokens = identifier_parts(trimmed);
    std::optional<std::string_view> context;
    if (c.context) context = *c.context;
    auto found = lookup_in_dictionary(db, cleaned, words, context, result);
    if (!found) std::fprintf(stderr, "dictionary phase failed: %s\n", found.error().c_str());
}

void run_cases(const DbState& db, const std::vector<Case>& cases, int iterations) {
    for (const auto& c : cases) {
        std::optional<std::string_view> context;
        if (c.context) context = *c.context;
        auto check = lookup_text(db, c.text, context);
        if (!check || check->found != c.expect_found)
            std::fprintf(stderr, "unexpected result for %s\n", c.label);
        for (int i = 0; i < 50; ++i) (void)lookup_text(db, c.text, context);  // warm the caches

        auto whole = bench::time_calls(iterations, [&] { (void)lookup_text(db, c.text, context); });
        bench::print_figures((std::string(c.label) + "  whole call").c_str(), whole);
        if (check && check->source != "custom") {
            auto phase = bench::time_calls(iterations, [&] { dictionary_phase(db, c); });
            bench::print_figures((std::string(c.label) + "  dictionary phase").c_str(), phase);
        }
    }

    // Where the rest of the whole call goes: the user-data steps one by one.
    auto open_only = bench::time_calls(
        iterations, [&] { (void)open_user_database(db.userdata_path, Durability::normal); });
    bench::print_figures("user db: open + close", open_only);
    auto history = bench::time_calls(iterations, [&] { (void)record_lookup_history(db, "house"); });
    bench::print_figures("user db: record_lookup_history", history);
    auto stowed = bench::time_calls(iterations, [&] { (void)is_word_stowed(db.userdata_path, "house"); });
    bench::print_figures("user db: is_word_stowed", stowed);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    fs::path lexicon =
        argc > 1 ? fs::path(argv[1]) : fs::path(VORLANE_BINARY_DIR) / "resources" / "lexicon.db";
    int iterations = argc > 2 ? std::atoi(argv[2]) : 5000;
    if (!fs::exists(lexicon)) {
        std::printf("no dictionary at %s (build vorlane_lexicon first); nothing measured\n",
                    lexicon.string().c_str());
        return 0;
    }

    fs::path root = fs::temp_directory_path() /
                    ("vorlane-lookup-bench-" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
    FakeKnownFolders folders(root);
    auto opened = open_databases(folders, lexicon);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    DbState db = std::move(opened).value();
    auto saved = save_custom_word(db, "vorlanex", "noun", "a word only this user knows", {"coinage"});
    if (!saved) std::fprintf(stderr, "custom word: %s\n", saved.error().c_str());
    (void)toggle_stowed_entry(db.userdata_path, "house", "noun", "a dwelling", {}, std::nullopt,
                              std::nullopt);

    const std::vector<Case> cases = {
        {"found word (house)", "house", std::nullopt, true},
        {"found word with context (bank)", "bank", std::string("I deposited money at the bank."), true},
        {"inflected word (running)", "running", std::nullopt, true},
        {"irregular form (mice)", "mice", std::nullopt, true},
        {"identifier (getUserName)", "getUserName", std::nullopt, true},
        {"miss with suggestions (recieve)", "recieve", std::nullopt, false},
        {"miss with suggestions (zzzzq)", "zzzzq", std::nullopt, false},
        {"phrase (in order to make a decision)", "In order to win, we must make a decision", std::nullopt,
         false},
        {"custom word (vorlanex)", "vorlanex", std::nullopt, true},
    };

    std::printf("lexicon %s, %d calls per case\n", lexicon.string().c_str(), iterations);
    // Both ways of reaching userdata.db: a fresh connection per operation (as
    // the desktop program runs), and idle connections reused (as the host runs).
    for (bool reuse : {false, true}) {
        set_user_connection_reuse(reuse);
        std::printf("\n-- user-database connections: %s\n",
                    reuse ? "reused (as the host runs)" : "fresh per operation");
        run_cases(db, cases, iterations);
    }
    set_user_connection_reuse(false);

    db = DbState{};
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
