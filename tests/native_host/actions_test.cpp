#include "native_host/actions.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace vorlane {
namespace {

// Records what the actions asked for; answers with what a test set up.
class RecordingBackend final : public HostBackend {
public:
    std::vector<std::string> calls;
    std::optional<std::string> fail;  // makes every fallible call fail with this text
    bool exhausted = false;           // memory runs out in explain and list_recent
    bool settings_fail = false;
    std::optional<HostJson> stowed_items;  // what list_stowed answers
    StowRequest last_stow;
    std::optional<std::string> last_context, last_search;
    std::string last_word, last_style, last_source_app;
    std::int64_t last_deleted = 0;

    AppSettings settings_or_defaults() override { return calls.push_back("settings"), AppSettings{}; }
    HostJson settings_json(const AppSettings& s) override { return HostJson{{"theme", s.theme}}; }
    HostJson lexicon_stats() override {
        calls.push_back("stats");
        return HostJson{{"word_count", 2}, {"sense_count", 3}, {"size_bytes", 4096}};
    }
    Result<HostJson> lookup(const std::string& word, const std::optional<std::string>& context) override {
        calls.push_back("lookup");
        last_word = word;
        last_context = context;
        if (fail) return make_error(*fail);
        return HostJson{{"query", word}};
    }
    Result<bool> toggle_stow(const StowRequest& request) override {
        calls.push_back("toggle_stow");
        last_stow = request;
        if (fail) return make_error(*fail);
        return true;
    }
    Result<HostJson> list_stowed(const std::optional<std::string>& search) override {
        calls.push_back("list_stowed");
        last_search = search;
        if (fail) return make_error(*fail);
        return stowed_items.value_or(HostJson::array({HostJson{{"word", "a"}}}));
    }
    Result<HostJson> list_recent() override {
        calls.push_back("list_recent");
        if (exhausted) throw std::bad_alloc();
        if (fail) return make_error(*fail);
        return HostJson::array();
    }
    Status delete_stowed(std::int64_t id) override {
        calls.push_back("delete_stowed");
        last_deleted = id;
        if (fail) return make_error(*fail);
        return {};
    }
    Result<AppSettings> settings_with_api_key() override {
        calls.push_back("settings_with_key");
        if (settings_fail) return make_error("Failed to unseal the API key");
        return AppSettings{};
    }
    Result<HostJson> explain(const AppSettings&, const std::string& word,
                             const std::optional<std::string>& context,
                             const std::string& source_app) override {
        calls.push_back("explain");
        if (exhausted) throw std::bad_alloc();
        last_word = word;
        last_context = context;
        last_source_app = source_app;
        if (fail) return make_error(*fail);
        return HostJson{{"contextual_meaning", "m"}};
    }
    Result<HostJson> rewrite(const AppSettings&, const std::string& phrase,
                             const std::string& style) override {
        calls.push_back("rewrite");
        last_word = phrase;
        last_style = style;
        if (fail) return make_error(*fail);
        return HostJson{{"rewritten", phrase}};
    }
    Status launch_desktop() override {
        calls.push_back("launch");
        if (fail) return make_error("Could not launch Vorlane desktop app: " + *fail);
        return {};
    }
};

NativeResponse run(RecordingBackend& backend, std::string_view action, const char* payload_json,
                   std::optional<HostJson> id = HostJson(1)) {
    HostJson payload = payload_json ? HostJson::parse(payload_json) : HostJson();
    NativeResponse response = dispatch_native_action(action, payload, id, backend);
    EXPECT_EQ(response.id, id);  // every answer echoes the id
    EXPECT_EQ(response.ok, !response.code.has_value());
    EXPECT_EQ(response.ok, response.data.has_value());
    return response;
}

void expect_failure(RecordingBackend& backend, std::string_view action, const char* payload, const char* code,
                    const std::string& error) {
    auto response = run(backend, action, payload);
    EXPECT_EQ(response.code, code) << action;
    EXPECT_EQ(response.error, error) << action;
}

TEST(Actions, RefusesMissingOrMistypedFieldsBeforeAnyWork) {
    struct Case {
        const char* action;
        const char* payload;
        const char* error;
    } cases[] = {
        {"lookup", nullptr, "Missing word to look up."},
        {"lookup", R"({"word":"   "})", "Missing word to look up."},
        {"lookup", R"({"word":5})", "Missing word to look up."},
        {"lookup", R"(["word"])", "Missing word to look up."},
        {"lookup", R"("word")", "Missing word to look up."},
        {"toggle_stow", R"({"word":null})", "Missing word."},
        {"toggle_stow", R"({"word":["a"]})", "Missing word."},
        {"explain_context", R"({"word":" \t"})", "Missing word."},
        {"explain_context", R"({"word":{}})", "Missing word."},
        {"rewrite_phrase", nullptr, "Missing phrase."},
        {"rewrite_phrase", R"({"phrase":true})", "Missing phrase."},
        {"delete_stowed", nullptr, "Invalid stowed word id."},
        {"delete_stowed", R"({"id":0})", "Invalid stowed word id."},
        {"delete_stowed", R"({"id":-1})", "Invalid stowed word id."},
        {"delete_stowed", R"({"id":2.5})", "Invalid stowed word id."},
        {"delete_stowed", R"({"id":5.0})", "Invalid stowed word id."},
        {"delete_stowed", R"({"id":"5"})", "Invalid stowed word id."},
        {"delete_stowed", R"({"id":9223372036854775808})", "Invalid stowed word id."},
        {"delete_stowed", R"({"id":true})", "Invalid stowed word id."},
        {"delete_stowed", R"([5])", "Invalid stowed word id."},
    };
    for (const auto& c : cases) {
        RecordingBackend backend;
        auto response = run(backend, c.action, c.payload);
        EXPECT_EQ(response.code, "BAD_REQUEST") << c.action << " " << (c.payload ? c.payload : "none");
        EXPECT_EQ(response.error, c.error) << c.action;
        EXPECT_TRUE(backend.calls.empty()) << c.action << " touched " << backend.calls.front();
    }
}

TEST(Actions, PingAndLookupShapeTheirData) {
    RecordingBackend backend;
    auto ping = run(backend, "ping", R"({"ignored":1})");
    EXPECT_EQ(ping.data->dump(), R"({"lexicon_stats":{"sense_count":3,"size_bytes":4096,"word_count":2},)"
                                 R"("settings":{"theme":"system"},"version":"3.8.3"})");

    auto lookup = run(backend, "lookup", R"({"word":"  Serendipity ","context_sentence":"   "})");
    EXPECT_EQ(backend.last_word, "Serendipity");
    EXPECT_FALSE(backend.last_context.has_value());
    EXPECT_EQ(lookup.data->dump(), R"({"result":{"query":"Serendipity"},"settings":{"theme":"system"}})");
    run(backend, "lookup", R"({"word":"bank","context_sentence":" by the river "})");
    EXPECT_EQ(backend.last_context, "by the river");

    backend.fail = "no such table: words";
    expect_failure(backend, "lookup", R"({"word":"bank"})", "LOOKUP_ERROR", "no such table: words");
}

TEST(Actions, ToggleStowReadsItsFieldsAsSent) {
    RecordingBackend backend;
    auto response = run(
        backend, "toggle_stow",
        R"({"word":" Apple ","definition":"  a fruit ","selected_pos":"","synonyms":["pome",3,null,"malus"]})");
    EXPECT_EQ(response.data->dump(), R"({"is_stowed":true})");
    EXPECT_EQ(backend.last_stow.word, "Apple");
    EXPECT_EQ(backend.last_stow.definition, "a fruit");
    EXPECT_EQ(backend.last_stow.selected_pos, "");
    EXPECT_FALSE(backend.last_stow.context_sentence.has_value());
    EXPECT_EQ(backend.last_stow.source_app, "Browser Sidebar");
    EXPECT_EQ(backend.last_stow.synonyms, (std::vector<std::string>{"pome", "malus"}));

    run(backend, "toggle_stow", R"({"word":"a","source_app":"","synonyms":"pome","definition":7})");
    EXPECT_EQ(backend.last_stow.source_app, "");
    EXPECT_TRUE(backend.last_stow.synonyms.empty());
    EXPECT_EQ(backend.last_stow.definition, "");

    backend.fail = "database is locked";
    expect_failure(backend, "toggle_stow", R"({"word":"a"})", "DB_ERROR", "database is locked");
}

TEST(Actions, ListsAndDeletes) {
    RecordingBackend backend;
    EXPECT_EQ(run(backend, "list_stowed", R"({"search":" ap "})").data->dump(),
              R"({"items":[{"word":"a"}]})");
    EXPECT_EQ(backend.last_search, " ap ");
    run(backend, "list_stowed", R"({"search":1})");
    EXPECT_FALSE(backend.last_search.has_value());
    EXPECT_EQ(run(backend, "list_recent", nullptr).data->dump(), R"({"items":[]})");
    EXPECT_EQ(run(backend, "delete_stowed", R"({"id":9223372036854775807})").data->dump(),
              R"({"deleted":true})");
    EXPECT_EQ(backend.last_deleted, 9223372036854775807);

    backend.fail = "disk I/O error";
    for (const char* action : {"list_stowed", "list_recent"})
        EXPECT_EQ(run(backend, action, nullptr).code, "DB_ERROR");
    EXPECT_EQ(run(backend, "delete_stowed", R"({"id":5})").error, "disk I/O error");
}

// A vault larger than the browser takes: the newest items that fit, in order,
// and an item too large on its own skipped rather than hiding the rest.
TEST(Actions, ListsTooLargeForTheBrowserKeepTheNewestThatFit) {
    RecordingBackend backend;
    HostJson items = HostJson::array({HostJson{{"id", 0}, {"word", std::string(2'000'000, 'x')}}});
    for (int i = 1; i <= 4000; ++i) items.push_back(HostJson{{"id", i}, {"word", std::string(400, 'w')}});
    backend.stowed_items = items;
    auto listed = run(backend, "list_stowed", nullptr);
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(listed.data->at("truncated"), true);
    const HostJson& kept = listed.data->at("items");
    ASSERT_GT(kept.size(), 1000u);
    ASSERT_LT(kept.size(), 4000u);
    for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i]["id"], static_cast<int>(i) + 1);
    const std::size_t size = serialize_native_response(listed)->size();
    EXPECT_LE(size, kMaxAnswerBytes);
    EXPECT_GT(size + compact_json(items[1]).size() + 1, kMaxAnswerBytes);  // the next would not fit

    backend.stowed_items = HostJson::array({HostJson{{"id", 1}}});
    EXPECT_EQ(run(backend, "list_stowed", nullptr).data->dump(), R"({"items":[{"id":1}]})");
}

TEST(Actions, AdaptSwapNeverFails) {
    RecordingBackend backend;
    EXPECT_EQ(run(backend, "adapt_swap", nullptr).data->dump(), R"({"final_word":""})");
    EXPECT_EQ(run(backend, "adapt_swap", R"({"original":"Rapidly","replacement":"quick"})").data->dump(),
              R"({"final_word":"Quickly"})");
    EXPECT_EQ(run(backend, "adapt_swap", R"({"original":"Running","replacement":"run"})").data->dump(),
              R"({"final_word":"Running"})");
    EXPECT_EQ(run(backend, "adapt_swap", R"({"original":5,"replacement":["x"]})").data->dump(),
              R"({"final_word":""})");
    EXPECT_TRUE(backend.calls.empty());
}

TEST(Actions, ContextAiActions) {
    RecordingBackend backend;
    auto explained = run(backend, "explain_context", R"({"word":" bank ","context_sentence":" river "})");
    EXPECT_EQ(explained.data->dump(), R"({"explanation":{"contextual_meaning":"m"}})");
    EXPECT_EQ(backend.last_word, "bank");
    EXPECT_EQ(backend.last_context, " river ");
    EXPECT_EQ(backend.last_source_app, "Browser Sidebar");

    EXPECT_EQ(run(backend, "rewrite_phrase", R"({"phrase":" in order to "})").data->dump(),
              R"({"rewrite":{"rewritten":"in order to"}})");
    EXPECT_EQ(backend.last_style, "concise");
    run(backend, "rewrite_phrase", R"({"phrase":"x","style":"formal"})");
    EXPECT_EQ(backend.last_style, "formal");

    backend.settings_fail = true;
    EXPECT_EQ(run(backend, "explain_context", R"({"word":"a"})").code, "SETTINGS_ERROR");
    EXPECT_EQ(run(backend, "rewrite_phrase", R"({"phrase":"a"})").code, "SETTINGS_ERROR");
    backend.settings_fail = false;
    backend.fail = "The offline provider cannot explain words.";
    expect_failure(backend, "explain_context", R"({"word":"a"})", "AI_ERROR",
                   "The offline provider cannot explain words.");
    EXPECT_EQ(run(backend, "rewrite_phrase", R"({"phrase":"a"})").code, "AI_ERROR");
}

TEST(Actions, RunningOutOfMemoryFailsOnlyThatRequest) {
    RecordingBackend backend;
    backend.exhausted = true;
    expect_failure(backend, "explain_context", R"({"word":"a"})", "AI_ERROR",
                   "Not enough memory to answer this request.");
    expect_failure(backend, "list_recent", nullptr, "DB_ERROR", "Not enough memory to answer this request.");
    EXPECT_EQ(run(backend, "ping", nullptr).ok, true);
}

TEST(Actions, LaunchAndUnknownActions) {
    RecordingBackend backend;
    EXPECT_EQ(run(backend, "launch_desktop", nullptr).data->dump(), R"({"launched":true})");
    backend.fail = "No such file or directory";
    expect_failure(backend, "launch_desktop", nullptr, "LAUNCH_FAILED",
                   "Could not launch Vorlane desktop app: No such file or directory");

    for (const char* name : {"PING", "Lookup", "", "ping ", "nope"}) {
        auto unknown = run(backend, name, nullptr, std::nullopt);
        EXPECT_EQ(unknown.code, "UNKNOWN_ACTION");
        EXPECT_EQ(unknown.error, std::string("Unsupported native host action: ") + name);
    }
}

}  // namespace
}  // namespace vorlane
