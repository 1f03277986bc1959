// A chat-completion service in a process of its own, for tests that look at
// their own memory: whatever the requests carry stays out of it. Prints
// "port N" and answers every request with one explanation until its input
// closes.

#include <iostream>
#include <string>

#include "support/test_http_server.h"

int main() {
    const std::string content =
        R"({\"contextual_meaning\":\"a happy accident\",\"better_alternatives\":[\"luck\"],\"native_gloss\":null})";
    vorlane::test::TestHttpServer server(
        [&](const vorlane::test::TestRequest&) {
            return vorlane::test::TestReply::json(
                200, R"({"choices":[{"message":{"content":")" + content + R"("}}]})");
        },
        std::chrono::seconds(300));
    std::cout << "port " << server.port() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
