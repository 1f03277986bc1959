#include "core/secret_json.h"
#include "core/secret_text.h"

#include <gtest/gtest.h>

#include <string>

#if defined(__linux__)
#include <unistd.h>

#include "support/memory_scan.h"
#endif

namespace vorlane {
namespace {

// The reader's framing must not change what a text reads as.
TEST(ParseJsonWiping, ReadsWhatTheLibraryReads) {
    const char* texts[] = {
        R"({"token":"t","command":"set_ai_api_key","args":{"apiKey":"sk-1"}})",
        R"({"a":[1,2.5,null,true,{"b":"\u00e9"}]})",
        R"("text")",
        "3",
        " [] ",
        "",
        "1 2",
        "1,2",
        R"({"a":1,})",
        R"({"a":"unterminated)",
        R"("],["x)",
    };
    for (const char* text : texts) {
        const auto expected = nlohmann::json::parse(text, nullptr, false);
        const auto read = parse_json_wiping(text);
        if (expected.is_discarded())
            EXPECT_TRUE(read.is_discarded()) << text;
        else
            EXPECT_EQ(read, expected) << text;
    }
}

#if defined(__linux__)
// The library keeps each token in buffers of its own and frees them unwiped;
// read this way, once the caller wipes the value it got, no copy is left.
TEST(ParseJsonWiping, LeavesNoCopyOfAStringItRead) {
    for (std::size_t length : {12u, 51u, 300u}) {
        std::string key = test::make_distinctive_key(length);
        SecretText call;
        call += R"({"command":"set_ai_api_key","args":{"apiKey":")";
        call += key;
        call += R"("},"token":"0123456789"})";
        const test::MaskedSecret secret(key);
        {
            nlohmann::json message = parse_json_wiping(call.view());
            call.clear();
            ASSERT_TRUE(message.is_object());
            wipe_text(message["args"]["apiKey"].get_ref<std::string&>());
        }
        const auto found = test::scan_process_memory(getpid(), secret);
        ASSERT_TRUE(found.problem.empty()) << found.problem;
        EXPECT_EQ(found.copies, 0u) << length << ":\n" << test::describe_places(found);
    }
}
#endif

}  // namespace
}  // namespace vorlane
