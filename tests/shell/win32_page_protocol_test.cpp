// The Windows shell's page side as plain functions: what the asset server
// answers for each path, and which bridge messages it takes.

#include <gtest/gtest.h>

#include "shell/win32/page_protocol.h"

namespace vorlane {
namespace {

using win32_page::kOrigin;

constexpr char kIndexBrotli[] =
    "\x1b\x39\x00\x00\x1c\x89\x71\x2c\xca\x56\x15\xf2\xa5\x9c\xd5\x4b\xbf\xf1\xb8\xd1\xcd\xb0\x32\x36\x98\xc8"
    "\x81"
    "\x53\x8b\x30\x91\xd3\x61\x63\x0c\x1c\x57\xbc\xdd\x9e\x90\x77\xb6\x0a\x27\x16\xfe\x7c\x01";
constexpr char kIndex[] = "<!doctype html><title>Vorlane</title><div id=\"root\"></div>";
constexpr char kScriptBrotli[] =
    "\x8b\x09\x80\x63\x6f\x6e\x73\x6f\x6c\x65\x2e\x6c\x6f\x67\x28\x22\x70\x61\x67\x65\x22\x29\x3b\x03";
constexpr char kScript[] = "console.log(\"page\");";

const EmbeddedAsset kAssets[] = {
    {"/index.html", "text/html", {kIndexBrotli, sizeof(kIndexBrotli) - 1}, sizeof(kIndex) - 1},
    {"/assets/index-abc.js",
     "text/javascript",
     {kScriptBrotli, sizeof(kScriptBrotli) - 1},
     sizeof(kScript) - 1},
    // Claims more bytes than its data holds.
    {"/assets/broken.css", "text/css", {kScriptBrotli, sizeof(kScriptBrotli) - 1}, 999},
};
const AssetTable kTable{kAssets};

std::string origin(std::string_view path) { return std::string(kOrigin) + std::string(path); }

TEST(Win32PageServer, ServesEachAssetUnderTheOneOriginWithThePolicy) {
    struct Case {
        std::string uri;
        std::string body;
        std::string type;
    };
    const Case cases[] = {
        {origin("/"), kIndex, "text/html"},
        {std::string(kOrigin), kIndex, "text/html"},
        {origin("/index.html"), kIndex, "text/html"},
        {origin("/index.html?view=pill#top"), kIndex, "text/html"},
        {origin("/assets/index-abc.js"), kScript, "text/javascript"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const auto response = win32_page::serve_page_request(kTable, "index.html", "GET", c.uri);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.content_type, c.type);
        const auto headers = response.headers();
        EXPECT_NE(headers.find("Content-Type: " + c.type + "\r\n"), std::string::npos);
        EXPECT_NE(headers.find("Content-Security-Policy: " + content_security_policy()), std::string::npos);
    }
    EXPECT_TRUE(win32_page::serve_page_request(kTable, "index.html", "HEAD", origin("/")).body.empty());
}

TEST(Win32PageServer, RefusesWhatIsNotAnAssetOfTheOrigin) {
    struct Case {
        std::string method;
        std::string uri;
        int status;
    };
    const Case cases[] = {
        {"GET", origin("/missing.js"), 404},
        {"GET", origin("/assets/"), 404},
        {"GET", origin("/../index.html"), 404},
        {"GET", "https://example.com/index.html", 404},
        {"GET", "https://vorlane.localhost.example.com/index.html", 404},
        {"GET", "https://vorlane.localhost:8443/index.html", 404},
        {"GET", "http://vorlane.localhost/index.html", 404},
        {"POST", origin("/index.html"), 405},
        {"GET", origin("/assets/broken.css"), 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.uri);
        const auto response = win32_page::serve_page_request(kTable, "index.html", c.method, c.uri);
        EXPECT_EQ(response.status, c.status);
        EXPECT_NE(response.body, kIndex);
        // Refusals carry the policy too.
        EXPECT_NE(response.headers().find("Content-Security-Policy: "), std::string::npos);
    }
}

TEST(Win32PageServer, OnlyTheOriginItselfIsAPageUri) {
    EXPECT_TRUE(win32_page::is_page_uri(origin("/index.html")));
    EXPECT_TRUE(win32_page::is_page_uri(std::string(kOrigin)));
    EXPECT_FALSE(win32_page::is_page_uri("https://vorlane.localhost.evil.example/"));
    EXPECT_FALSE(win32_page::is_page_uri("https://vorlane.localhost@evil.example/"));
    EXPECT_FALSE(win32_page::is_page_uri("about:blank"));
    EXPECT_FALSE(win32_page::is_page_uri("file:///C:/index.html"));
}

TEST(Win32Bridge, TakesCallsAndWindowOperationsFromThePage) {
    const auto call = win32_page::read_page_message(
        origin("/index.html"),
        R"({"id":7,"command":"lookup_word","args":{"word":"tree","contextSentence":null}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->id, 7u);
    EXPECT_EQ(call->command, "lookup_word");
    EXPECT_EQ(call->args, nlohmann::json::parse(R"({"word":"tree","contextSentence":null})"));
    EXPECT_FALSE(call->operation);
    EXPECT_FALSE(call->error);

    const auto no_args = win32_page::read_page_message(origin("/"), R"({"id":8,"command":"get_settings"})");
    ASSERT_TRUE(no_args);
    EXPECT_EQ(no_args->args, nlohmann::json::object());

    const std::pair<const char*, win32_page::WindowOperation> operations[] = {
        {"minimize", win32_page::WindowOperation::Minimize},
        {"hide", win32_page::WindowOperation::Hide},
        {"startDragging", win32_page::WindowOperation::StartDragging},
    };
    for (const auto& [name, operation] : operations) {
        const auto message = win32_page::read_page_message(
            origin("/index.html"), nlohmann::json{{"id", 9}, {"window", name}}.dump());
        ASSERT_TRUE(message) << name;
        EXPECT_EQ(message->operation, operation);
        EXPECT_FALSE(message->error);
    }
}

TEST(Win32Bridge, DropsMessagesFromOtherOriginsAndWithoutAnId) {
    const std::pair<std::string, std::string> dropped[] = {
        {"https://example.com/", R"({"id":1,"command":"quit_app"})"},
        {"https://vorlane.localhost.example.com/", R"({"id":1,"command":"quit_app"})"},
        {"http://vorlane.localhost/", R"({"id":1,"command":"quit_app"})"},
        {"about:blank", R"({"id":1,"command":"quit_app"})"},
        {origin("/"), R"({"command":"quit_app"})"},
        {origin("/"), R"({"id":0,"command":"quit_app"})"},
        {origin("/"), R"({"id":-3,"command":"quit_app"})"},
        {origin("/"), R"({"id":"1","command":"quit_app"})"},
        {origin("/"), R"({"id":1.5,"command":"quit_app"})"},
        {origin("/"), R"("quit_app")"},
        {origin("/"), "{not json"},
    };
    for (const auto& [source, json] : dropped)
        EXPECT_FALSE(win32_page::read_page_message(source, json)) << source << " " << json;
}

TEST(Win32Bridge, AnswersMalformedCallsWithAnError) {
    const char* malformed[] = {
        R"({"id":3})",
        R"({"id":3,"command":""})",
        R"({"id":3,"command":42})",
        R"({"id":3,"command":"save_settings","args":[1,2]})",
        R"({"id":3,"command":"save_settings","args":"x"})",
        R"({"id":3,"window":"close"})",
        R"({"id":3,"window":true})",
    };
    for (const char* json : malformed) {
        const auto message = win32_page::read_page_message(origin("/index.html"), json);
        ASSERT_TRUE(message) << json;
        EXPECT_EQ(message->id, 3u);
        EXPECT_TRUE(message->error) << json;
    }
}

TEST(Win32Bridge, TakesRequestsForPiecesOfAKeptAnswer) {
    const auto wanted = win32_page::read_page_message(origin("/"), R"({"id":12,"piece":[7,2]})");
    ASSERT_TRUE(wanted);
    EXPECT_EQ(wanted->id, 12u);
    ASSERT_TRUE(wanted->piece);
    EXPECT_EQ(wanted->piece->answer, 7u);
    EXPECT_EQ(wanted->piece->index, 2u);
    EXPECT_FALSE(wanted->error);
    for (const char* json : {R"({"id":12,"piece":[7]})", R"({"id":12,"piece":[7,-1]})",
                             R"({"id":12,"piece":"7"})", R"({"id":12,"piece":[7,2.5]})"}) {
        const auto message = win32_page::read_page_message(origin("/"), json);
        ASSERT_TRUE(message) << json;
        EXPECT_TRUE(message->error) << json;
        EXPECT_FALSE(message->piece) << json;
    }
    EXPECT_EQ(win32_page::pieces_message(5, {9, 3}), R"({"id":5,"pieces":{"id":9,"count":3}})");
}

TEST(Win32Bridge, AnswersAndEventsAreTheMessagesTheScriptReads) {
    EXPECT_EQ(win32_page::answer_message(4, true, R"({"a":1})"), R"({"id":4,"ok":true,"value":{"a":1}})");
    EXPECT_EQ(win32_page::answer_message(4, true, "null"), R"({"id":4,"ok":true,"value":null})");
    EXPECT_EQ(win32_page::answer_message(5, false, R"("Command nope not found")"),
              R"({"id":5,"ok":false,"error":"Command nope not found"})");
    EXPECT_EQ(win32_page::event_message("popover-data", R"({"quick_search":true})"),
              R"({"event":"popover-data","payload":{"quick_search":true}})");
    EXPECT_EQ(win32_page::event_message("confirm-exit", ""), R"({"event":"confirm-exit","payload":null})");
    for (const auto& text :
         {win32_page::answer_message(1, true, "[1]"), win32_page::event_message("x\"y", "1")})
        EXPECT_TRUE(nlohmann::json::accept(text)) << text;

    const auto script = win32_page::bridge_script("popover");
    EXPECT_NE(script.find(R"(label: "popover")"), std::string::npos);
    EXPECT_NE(script.find("platform: 'windows'"), std::string::npos);
    EXPECT_NE(script.find(std::string("location.origin !== \"") + std::string(kOrigin) + "\""),
              std::string::npos);
    // A label cannot break out of its string.
    EXPECT_NE(win32_page::bridge_script("a\"b").find(R"(label: "a\"b")"), std::string::npos);
}

}  // namespace
}  // namespace vorlane
