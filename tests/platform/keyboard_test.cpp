// Letting go of the shortcut's modifiers before a capture types Ctrl+C.

#include <gtest/gtest.h>

#include "platform/fake/fake_input.h"
#include "platform/fake/fake_keyboard.h"
#include "platform/keyboard.h"

namespace vorlane {
namespace {

constexpr KeyStroke up(std::uint16_t key, bool extended = false) { return {key, true, extended}; }
constexpr KeyStroke kMaskDown{vk::kMaskKey, false, false};
constexpr KeyStroke kMaskUp{vk::kMaskKey, true, false};

TEST(ModifierRelease, KeyUpsForWhatIsHeldAndAMaskBeforeAltOrWindows) {
    struct Case {
        const char* name;
        std::set<std::uint32_t> held;
        std::vector<KeyStroke> expected;
    };
    const Case cases[] = {
        {"nothing held", {}, {}},
        {"Alt+D", {vk::kLMenu}, {kMaskDown, kMaskUp, up(vk::kLMenu)}},
        {"Ctrl+Shift+Space", {vk::kLControl, vk::kRShift}, {up(vk::kRShift), up(vk::kLControl)}},
        {"AltGr is Ctrl+right Alt",
         {vk::kLControl, vk::kRMenu},
         {kMaskDown, kMaskUp, up(vk::kLControl), up(vk::kRMenu, true)}},
        {"Windows key", {vk::kRWin, vk::kLShift}, {kMaskDown, kMaskUp, up(vk::kLShift), up(vk::kRWin, true)}},
        {"right Ctrl is an extended key", {vk::kRControl}, {up(vk::kRControl, true)}},
        {"other keys are the user's", {vk::kC, vk::kLeft}, {}},
    };
    for (const auto& c : cases) {
        FakeInputState input;
        input.down = c.held;
        FakeKeySynthesizer keys;
        release_held_modifiers(keys, [&](std::uint16_t key) { return input.is_key_down(key); });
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
