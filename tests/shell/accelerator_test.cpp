#include "shell/accelerator.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(Accelerator, ParsesModifiersAndOneKeyWithoutRegardToCase) {
    struct Case {
        const char* text;
        Accelerator expected;
    };
    const Case cases[] = {
        {"Alt+D", {modifier::kAlt, 'D'}},
        {"alt+d", {modifier::kAlt, 'D'}},
        {"Ctrl+Shift+Space", {modifier::kControl | modifier::kShift, 0x20}},
        {"CmdOrCtrl+F9", {modifier::kControl, 0x78}},
        {"CommandOrControl+Shift+K", {modifier::kControl | modifier::kShift, 'K'}},
        {"Super+F24", {modifier::kSuper, 0x87}},
        {"Ctrl + Alt + 7", {modifier::kControl | modifier::kAlt, '7'}},
        {"Ctrl+Plus", {modifier::kControl, 0xBB}},
        {"F1", {0, 0x70}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(Accelerator, RefusesTextsWithoutExactlyOneKnownKeyLast) {
    for (const char* text : {"", "Alt+", "Alt", "Ctrl+Shift", "+D", "Alt++D", "Alt+D+E", "Alt+Foo", "Alt+F0",
                             "Alt+F25", "Hyper+D", "Ctrl+ "}) {
        auto parsed = parse_accelerator(text);
        EXPECT_FALSE(parsed) << '"' << text << '"';
        if (!parsed) {
            EXPECT_NE(parsed.error().find(text), std::string::npos) << "the text is named";
        }
    }
}

}  // namespace
}  // namespace vorlane
