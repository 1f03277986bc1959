#include "ai_context/explain.h"
#include "ai_context/rewrite.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ai_test_support.h"

namespace vorlane {
namespace {

using test::FakeAiServer;
using test::TestReply;
using test::TestRequest;

// The local provider answering a fixed model text; the prompt it was sent is kept.
class AiExchange : public ::testing::Test {
protected:
    void SetUp() override {
        settings.ai_provider = "ollama";
        settings.ai_endpoint = server.url();
        settings.ai_model = "m";
    }
    void answer_with(const std::string& model_text) {
        server.on("/api/generate", 200, nlohmann::json{{"response", model_text}}.dump());
    }
    std::string last_prompt() const {
        return nlohmann::json::parse(server.requests().back().body)["prompt"].get<std::string>();
    }
    Result<ContextExplanation> explain(const std::optional<std::string>& sentence = std::nullopt,
                                       const std::optional<std::string>& app = std::nullopt) {
        return explain_with_provider(settings, "bank", sentence, app, AiTransport{*http, server.endpoints()});
    }
    Result<RewriteResult> rewrite(const std::string& style = "formal") {
        return rewrite_with_provider(settings, "the text", style, AiTransport{*http, server.endpoints()});
    }

    std::unique_ptr<HttpClientFactory> http = make_system_http_client_factory();
    FakeAiServer server;
    AppSettings settings;
};

TEST_F(AiExchange, ExplainPromptLines) {
    answer_with("{}");
    ASSERT_TRUE(explain(std::string(" by the river "), std::string("gedit")).ok());
    EXPECT_EQ(
        last_prompt(),
        "You are a concise lexical assistant inside Vorlane.\n"
        "Word: \"bank\"\n"
        "Surrounding sentence: \" by the river \"\n"
        "Source app: gedit\n"
        "\n"
        "Return ONLY a valid JSON object (no markdown fences) with these exact keys:\n"
        "- `contextual_meaning`: 1 crisp, plain-English sentence explaining what \"bank\" means in this "
        "exact context.\n"
        "- `better_alternatives`: array of 4 context-matched replacement words that fit the exact grammar "
        "and tone.\n"
        "- `native_gloss`: string or null. Set `native_gloss` to null.");
}

TEST_F(AiExchange, ExplainSentenceAppAndGlossVariants) {
    struct Case {
        std::optional<std::string> sentence, app;
        std::string language;
        std::string expect_sentence, expect_app, expect_gloss;
    } cases[] = {
        {std::nullopt, std::nullopt, "None", "\"(No surrounding sentence captured)\"",
         "Source app: desktop app\n", "Set `native_gloss` to null."},
        {std::string("   "), std::string(""), "nONe", "\"(No surrounding sentence captured)\"",
         "Source app: \n", "Set `native_gloss` to null."},
        {std::string("s"), std::nullopt, "   ", "\"s\"", "desktop app", "Set `native_gloss` to null."},
        {std::string("s"), std::nullopt, " none ", "\"s\"", "desktop app",
         "Also include `native_gloss`: a concise, natural meaning of the word in none (using native script + "
         "short transliteration if helpful)."},
        {std::string("s"), std::nullopt, "  Hindi ", "\"s\"", "desktop app", "word in Hindi (using"},
    };
    answer_with("{}");
    for (const auto& c : cases) {
        settings.secondary_language = c.language;
        ASSERT_TRUE(explain(c.sentence, c.app).ok());
        std::string prompt = last_prompt();
        EXPECT_NE(prompt.find("Surrounding sentence: " + c.expect_sentence + "\n"), std::string::npos)
            << prompt;
        EXPECT_NE(prompt.find(c.expect_app), std::string::npos) << prompt;
        EXPECT_NE(prompt.find(c.expect_gloss), std::string::npos) << prompt;
    }
}

TEST_F(AiExchange, ExplainReadsTheAnswer) {
    struct Case {
        std::string answer;
        std::string meaning;
        std::vector<std::string> alternatives;
        std::optional<std::string> gloss;
    } cases[] = {
        {"```json\n{\"contextual_meaning\":\"edge\",\"better_alternatives\":[\"shore\"]}\n```",
         "edge",
         {"shore"},
         std::nullopt},
        {"Sure! {\"contextual_meaning\":\"m\"} Hope it helps.", "m", {}, std::nullopt},
        {"{}", "No contextual explanation returned.", {}, std::nullopt},
        {R"({"contextual_meaning":""})", "", {}, std::nullopt},
        {R"({"better_alternatives":["a","b","c","d","e","a"]})",
         "No contextual explanation returned.",
         {"a", "b", "c", "d"},
         std::nullopt},
        {R"({"better_alternatives":["a","a"],"native_gloss":"   "})",
         "No contextual explanation returned.",
         {"a", "a"},
         std::nullopt},
        {R"({"native_gloss":" ek shabd "})",
         "No contextual explanation returned.",
         {},
         std::string(" ek shabd ")},
        {R"(["meaning",["x","y"],null])", "meaning", {"x", "y"}, std::nullopt},
    };
    for (const auto& c : cases) {
        answer_with(c.answer);
        auto r = explain();
        ASSERT_TRUE(r.ok()) << c.answer << ": " << r.error();
        EXPECT_EQ(r->contextual_meaning, c.meaning) << c.answer;
        EXPECT_EQ(r->better_alternatives, c.alternatives) << c.answer;
        EXPECT_EQ(r->native_gloss, c.gloss) << c.answer;
        EXPECT_EQ(r->provider_used, "ollama");
    }
}

TEST_F(AiExchange, ExplainRejectsUnreadableAnswers) {
    for (const char* answer :
         {"} backwards {", "no braces at all", R"({"better_alternatives":["a",1]})", "```JSON\n[1,2]\n```"}) {
        answer_with(answer);
        auto r = explain();
        ASSERT_FALSE(r.ok()) << answer;
        EXPECT_EQ(r.error(), "Model did not return valid JSON.");
    }
}

TEST_F(AiExchange, OfflineProviderIsRefusedBeforeAnyRequest) {
    settings.ai_provider = "offline";
    EXPECT_EQ(explain().error(),
              "Context AI is set to Offline Only. Configure Gemini, OpenAI, or Ollama in Settings.");
    EXPECT_EQ(rewrite().error(),
              "Configure Gemini, OpenAI, or local Ollama in Context AI to use AI phrase rewrites.");
    EXPECT_TRUE(server.requests().empty());
    settings.ai_provider = "Offline";
    EXPECT_EQ(explain().error(), "Unsupported AI provider: Offline");
}

TEST_F(AiExchange, RewritePromptAndStyles) {
    answer_with(R"({"rewritten":"done"})");
    auto r = rewrite("formal");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(last_prompt(),
              "Rewrite the following text. Make it polished, professional, and executive-ready.\n"
              "Text: \"the text\"\n\n"
              "Return ONLY a valid JSON object (no markdown fences) with a single key:\n"
              "- `rewritten`: the improved text string only.");
    for (const char* style : {"Formal", "concise"}) {
        auto other = rewrite(style);
        ASSERT_TRUE(other.ok());
        EXPECT_EQ(other->style, style);
        EXPECT_NE(last_prompt().find("Improve clarity and flow naturally.\n"), std::string::npos);
    }
    EXPECT_EQ(rewrite_instruction("grammar"),
              "Fix any grammar, spelling, or punctuation issues with minimal wording changes.");
}

TEST_F(AiExchange, RewriteReadsTheAnswer) {
    struct Case {
        std::string answer;
        std::optional<std::string> rewritten;  // nullopt: the empty-rewrite failure
    } cases[] = {
        {"```json\n{\"rewritten\":\"  spaced words  \"}\n```", std::string("  spaced words  ")},
        {"\"\"Plain prose answer.\"", std::string("Plain prose answer.")},
        {"prose } then { more", std::string("prose } then { more")},
        {"{ open brace only", std::string("{ open brace only")},
        {"here: {not json} ok", std::nullopt},
        {"{}", std::nullopt},
        {R"({"rewritten":null})", std::nullopt},
        {R"({"rewritten":"   "})", std::nullopt},
        {"\"\"", std::nullopt},
    };
    for (const auto& c : cases) {
        answer_with(c.answer);
        auto r = rewrite();
        if (c.rewritten) {
            ASSERT_TRUE(r.ok()) << c.answer << ": " << r.error();
            EXPECT_EQ(r->rewritten, *c.rewritten);
            EXPECT_EQ(r->provider_used, "ollama");
        } else {
            ASSERT_FALSE(r.ok()) << c.answer;
            EXPECT_EQ(r.error(), "Model returned an empty rewrite.");
        }
    }
}

TEST_F(AiExchange, ProviderErrorsPassThroughUnchanged) {
    server.on("/api/generate", 500, "boom");
    EXPECT_EQ(explain().error(), "Local Ollama returned an error (500). Check Dashboard → Context AI.");
    EXPECT_EQ(rewrite().error(), "Local Ollama returned an error (500). Check Dashboard → Context AI.");
}

TEST_F(AiExchange, ExplainAndRewriteThroughTheHostedProviders) {
    settings.ai_api_key = "key";
    settings.ai_model = "";
    settings.ai_endpoint = kDefaultOllamaEndpoint;
    auto openai_answer = [](const std::string& text) {
        return nlohmann::json{{"choices", {{{"message", {{"content", text}}}}}}}.dump();
    };
    auto gemini_answer = [](const std::string& text) {
        return nlohmann::json{{"candidates", {{{"content", {{"parts", {{{"text", text}}}}}}}}}}.dump();
    };
    for (const char* provider : {"openai", "groq", "grok", "gemini"}) {
        settings.ai_provider = provider;
        bool gemini = settings.ai_provider == "gemini";
        auto reply = [&](const std::string& text) {
            return gemini ? gemini_answer(text) : openai_answer(text);
        };
        const std::string path = gemini ? "/gemini/v1beta/models/gemini-2.5-flash:generateContent"
                                 : settings.ai_provider == "groq" ? "/groq/openai/v1/chat/completions"
                                 : settings.ai_provider == "grok" ? "/xai/v1/chat/completions"
                                                                  : "/openai/v1/chat/completions";
        server.on(path, 200,
                  reply(R"({"contextual_meaning":"edge of a river","better_alternatives":["shore"]})"));
        auto e = explain(std::string("We sat on the bank."));
        ASSERT_TRUE(e.ok()) << provider << ": " << e.error();
        EXPECT_EQ(e->contextual_meaning, "edge of a river");
        EXPECT_EQ(e->provider_used, provider);

        server.on(path, 200, reply("```json\n{\"rewritten\":\"Better.\"}\n```"));
        auto r = rewrite("shorter");
        ASSERT_TRUE(r.ok()) << provider << ": " << r.error();
        EXPECT_EQ(r->rewritten, "Better.");
        EXPECT_EQ(r->provider_used, provider);
    }
}

}  // namespace
}  // namespace vorlane
