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
        {"Alt+D", {modifier::kAlt, Key::D}},
        {"alt+d", {modifier::kAlt, Key::D}},
        {"Ctrl+Shift+Space", {modifier::kControl | modifier::kShift, Key::Space}},
        {"CmdOrCtrl+F9", {modifier::kControl, Key::F9}},
        {"CommandOrControl+Shift+K", {modifier::kControl | modifier::kShift, Key::K}},
        {"Super+F24", {modifier::kSuper, Key::F24}},
        {"Ctrl + Alt + 7", {modifier::kControl | modifier::kAlt, Key::Digit7}},
        {"Ctrl+Plus", {modifier::kControl, Key::Equal}},
        {"F1", {0, Key::F1}},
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
