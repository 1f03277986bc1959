// Letting go of the shortcut's modifiers before a capture types Ctrl+C.

#include <gtest/gtest.h>

#include <set>

#include "platform/fake/fake_keyboard.h"
#include "platform/keyboard.h"

namespace vorlane {
namespace {

constexpr KeyStroke up(Key key) { return {key, true}; }
constexpr KeyStroke kMaskDown{Key::Unassigned, false};
constexpr KeyStroke kMaskUp{Key::Unassigned, true};

TEST(ModifierRelease, KeyUpsForWhatIsHeldAndAMaskBeforeAltOrWindows) {
    struct Case {
        const char* name;
        std::set<Key> held;
        std::vector<KeyStroke> expected;
    };
    const Case cases[] = {
        {"nothing held", {}, {}},
        {"Alt+D", {Key::LeftAlt}, {kMaskDown, kMaskUp, up(Key::LeftAlt)}},
        {"Ctrl+Shift+Space",
         {Key::LeftControl, Key::RightShift},
         {up(Key::RightShift), up(Key::LeftControl)}},
        {"AltGr is Ctrl+right Alt",
         {Key::LeftControl, Key::RightAlt},
         {kMaskDown, kMaskUp, up(Key::LeftControl), up(Key::RightAlt)}},
        {"Windows key",
         {Key::RightSuper, Key::LeftShift},
         {kMaskDown, kMaskUp, up(Key::LeftShift), up(Key::RightSuper)}},
        {"right Ctrl", {Key::RightControl}, {up(Key::RightControl)}},
        {"other keys are the user's", {Key::C, Key::Left}, {}},
    };
    for (const auto& c : cases) {
        FakeKeySynthesizer keys;
        release_held_modifiers(keys, [&](Key key) { return c.held.count(key) != 0; });
        if (c.expected.empty()) {
            EXPECT_TRUE(keys.batches.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(keys.batches.size(), 1u) << c.name << ": one batch, nothing typed in between";
        EXPECT_EQ(keys.batches[0], c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vorlane
