#include "swapper/swap.h"

#include <gtest/gtest.h>

#include "capture/clipboard_capture.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_keyboard.h"
#include "platform/fake/fake_window_system.h"
#include "shell/fake/fake_shell.h"

namespace vorlane {
namespace {

using std::chrono::milliseconds;

constexpr NativeWindow kTarget = 0x5151;

class SwapTest : public ::testing::Test {
protected:
    SwapTest() {
        popover.handle = 0x777;
        clipboard.set_content(user);
        // What the target application sees when the paste arrives.
        keys.on_send = [this](const std::vector<KeyStroke>& strokes) {
            if (strokes.size() == 4 && strokes[1].key == Key::V && app_fetches) {
                pasted.push_back(clipboard.text().value_or("<none>"));
                clipboard.fetch_text();
            }
        };
    }

    Result<SwapResult> swap(std::string_view old_word, std::string_view replacement, bool editable = true,
                            bool keep_selected = false, NativeWindow target = kTarget, bool pinned = false) {
        // As the swap command does: the popover goes before the paste.
        const SwapPlan plan = plan_swap(windows, target, editable, keep_selected, pinned);
        if (plan.hide_popover) popover.hide();
        return swap_word({clipboard, keys, windows, clock}, plan, old_word, replacement);
    }

    const std::vector<ClipboardFormatData> user = {{std::string(kFakeTextFormat), "user's text"},
                                                   {"image/png", "a picture"}};
    bool app_fetches = true;  // the target fetches the paste (within the bound)
    FakeClipboard clipboard;
    FakeKeySynthesizer keys;
    FakeWindowSystem windows;
    FakeClock clock;
    FakeShellWindow popover;
    std::vector<std::string> pasted;
};

TEST_F(SwapTest, PastesIntoTheTargetAndRestoresTheClipboard) {
    auto result = swap("fast", "quick");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, (SwapResult{"swapped", "quick"}));
    EXPECT_EQ(pasted, std::vector<std::string>{"quick"});

    // Raised, then the paste 25 ms later; restored after another 35 ms.
    ASSERT_FALSE(windows.actions.empty());
    EXPECT_EQ(windows.actions.back(), (WindowAction{WindowActionKind::SetForeground, kTarget, 0, 0, false}));
    EXPECT_EQ(clock.sleeps(), (std::vector<milliseconds>{milliseconds(25), milliseconds(35)}));

    auto content = clipboard.content();
    ASSERT_EQ(content.size(), 5u);
    EXPECT_EQ(content[0], user[0]);
    EXPECT_EQ(content[1], user[1]);
    EXPECT_EQ(popover.calls, std::vector<std::string>{"hide"});
}

TEST_F(SwapTest, ReplacementTakesTheOldWordsForm) {
    auto result = swap("Rapidly", "quick");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->final_word, "Quickly");
    EXPECT_EQ(pasted, std::vector<std::string>{"Quickly"});
    result = swap("WALKED", "hurry", false);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (SwapResult{"copied", "HURRIED"}));
}

TEST_F(SwapTest, PasteContentIsMarkedExcluded) {
    std::vector<std::string> formats_at_paste;
    keys.on_send = [&](const std::vector<KeyStroke>&) {
        formats_at_paste = clipboard.content_formats();
        clipboard.fetch_text();
    };
    ASSERT_TRUE(swap("fast", "quick"));
    ASSERT_EQ(formats_at_paste.size(), 4u);
    EXPECT_EQ(formats_at_paste[0], kFakeTextFormat);
    EXPECT_EQ(formats_at_paste[1], kExclusionFormatNames[0]);
}

TEST_F(SwapTest, CopyPathWhenNotEditableOrNoTarget) {
    for (auto [editable, target] : {std::pair{false, kTarget}, std::pair{true, NativeWindow{0}}}) {
        clipboard.set_content(user);
        popover.calls.clear();
        auto result = swap("fast", "quick", editable, false, target);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (SwapResult{"copied", "quick"}));
        EXPECT_EQ(clipboard.content_formats(), std::vector<std::string>{std::string(kFakeTextFormat)})
            << "plain text, no exclusion formats, nothing restored";
        EXPECT_EQ(clipboard.text(), "quick");
        EXPECT_TRUE(popover.calls.empty()) << "the popover stays";
    }
    EXPECT_TRUE(keys.batches.empty());
    EXPECT_TRUE(windows.actions.empty());
}

// A target that is gone, or that the system will not bring to the front,
// must never get the Ctrl+V: it would paste into another application.
TEST_F(SwapTest, ATargetThatIsGoneOrNotInFrontOnlyGetsTheWordCopied) {
    constexpr NativeWindow kOther = 0x4242;
    struct Case {
        const char* name;
        bool closed;
        bool refuses;
        bool popover_hidden;
    };
    for (const auto& c :
         {Case{"closed", true, false, false}, Case{"refuses the foreground", false, true, true}}) {
        SCOPED_TRACE(c.name);
        windows = FakeWindowSystem{};
        windows.foreground = kOther;
        if (c.closed) windows.closed.insert(kTarget);
        if (c.refuses) windows.refuses_foreground.insert(kTarget);
        clipboard.set_content(user);
        popover.calls.clear();
        pasted.clear();
        keys.batches.clear();

        auto result = swap("fast", "quick");
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, (SwapResult{"copied", "quick"}));
        EXPECT_TRUE(keys.batches.empty()) << "no Ctrl+V";
        EXPECT_EQ(windows.foreground, kOther);
        EXPECT_EQ(clipboard.content_formats(), std::vector<std::string>{std::string(kFakeTextFormat)});
        EXPECT_EQ(clipboard.text(), "quick") << "left on the clipboard for the user to paste";
        EXPECT_EQ(popover.calls.empty(), !c.popover_hidden);
        EXPECT_EQ(windows.actions.empty(), c.closed) << "a closed window is not raised";
    }
}

TEST_F(SwapTest, CopyFailureReportsTheFacilityError) {
    clipboard.fail_write_text("clipboard busy");
    auto result = swap("fast", "quick", false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to copy word: clipboard busy");
}

TEST_F(SwapTest, UnopenableClipboardFailsWithoutTouchingIt) {
    clipboard.set_held_by_other(true);
    auto result = swap("fast", "quick");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not open clipboard");
    clipboard.set_held_by_other(false);
    EXPECT_EQ(clipboard.content(), user);
    EXPECT_TRUE(keys.batches.empty());
}

TEST_F(SwapTest, PinnedPopoverOrKeepSelectedNeverHides) {
    ASSERT_TRUE(swap("fast", "quick", true, false, kTarget, /*pinned=*/true));
    ASSERT_TRUE(swap("fast", "quick", true, /*keep_selected=*/true));
    EXPECT_TRUE(popover.calls.empty());
}

TEST_F(SwapTest, KeepSelectedReselectsAtMost80Characters) {
    struct Case {
        std::string replacement;
        std::size_t k;
    };
    for (const auto& c : {Case{"quick", 5}, Case{std::string(100, 'a'), 80}, Case{"\xC3\xA9t\xC3\xA9", 3}}) {
        keys.batches.clear();
        ASSERT_TRUE(swap("fast", c.replacement, true, true));
        ASSERT_EQ(keys.batches.size(), 2u);
        const auto& strokes = keys.batches[1];
        ASSERT_EQ(strokes.size(), 2 * c.k + 2);
        EXPECT_EQ(strokes.front(), (KeyStroke{Key::Shift, false}));
        EXPECT_EQ(strokes[1], (KeyStroke{Key::Left, false}));
        EXPECT_EQ(strokes[2], (KeyStroke{Key::Left, true}));
        EXPECT_EQ(strokes.back(), (KeyStroke{Key::Shift, true}));
    }
    EXPECT_EQ(clock.sleeps().back(), milliseconds(20));
    EXPECT_EQ(clipboard.text(), "user's text") << "restored after the reselection";
}

// The white space the selection held around the word is pasted back around
// the new one; keep-selected steps over what follows the word first.
TEST_F(SwapTest, TheSelectionsWhiteSpaceIsPastedBackAroundTheWord) {
    struct Case {
        TextMargins margins;
        const char* pasted;
        std::size_t steps_over_trailing;
    };
    const Case cases[] = {
        {{"", " "}, "Sprinting ", 1},
        {{" ", ""}, " Sprinting", 0},
        {{"\t", "\r\n"}, "\tSprinting\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        pasted.clear();
        keys.batches.clear();
        SwapPlan plan = plan_swap(windows, kTarget, true, /*keep_selected=*/true, false);
        plan.margins = c.margins;
        auto result = swap_word({clipboard, keys, windows, clock}, plan, "Running", "sprint");
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, (SwapResult{"swapped", "Sprinting"})) << "the answer names the word alone";
        EXPECT_EQ(pasted, std::vector<std::string>{c.pasted});
        ASSERT_EQ(keys.batches.size(), 2u);
        const auto& strokes = keys.batches[1];
        ASSERT_EQ(strokes.size(), 2 * c.steps_over_trailing + 2 * 9 + 2);
        for (std::size_t i = 0; i < 2 * c.steps_over_trailing; ++i)
            EXPECT_EQ(strokes[i], (KeyStroke{Key::Left, i % 2 == 1}));
        EXPECT_EQ(strokes[2 * c.steps_over_trailing], (KeyStroke{Key::Shift, false}));
        EXPECT_EQ(clipboard.text(), "user's text");
    }
}

// A paste that never fetches the word did not happen: the user's content is
// not put back over the word (a late paste would insert theirs), and the
// answer is the copy path's.
TEST_F(SwapTest, NoFetchWithinTheBoundAnswersCopiedWithTheWordOnTheClipboard) {
    app_fetches = false;
    auto result = swap("fast", "quick");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, (SwapResult{"copied", "quick"}));
    EXPECT_EQ(clipboard.text(), "quick");
    const auto waits = clipboard.ops_of(ClipboardOpKind::WaitForFetch);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].format, std::to_string(kSwapFetchBound.count()));
    EXPECT_EQ(clipboard.ops_of(ClipboardOpKind::Empty).size(), 1u) << "emptied for the word, never restored";
}

// While the word is on the clipboard, the user's content also waits outside
// the process (to be put back should it die there); it is let go once it is
// back, or once the swap leaves the word there on purpose.
TEST_F(SwapTest, TheUsersContentIsKeptOutsideWhileTheWordIsOnTheClipboard) {
    const std::vector<ClipboardEntry> saved = {{user[0].format, user[0].bytes},
                                               {user[1].format, user[1].bytes}};
    std::vector<std::vector<ClipboardEntry>> kept_at_paste;
    const auto paste = keys.on_send;
    keys.on_send = [&](const std::vector<KeyStroke>& strokes) {
        for (const auto& [id, content] : clipboard.kept()) kept_at_paste.push_back(content);
        paste(strokes);
    };
    for (const bool fetches : {true, false}) {
        SCOPED_TRACE(fetches ? "the paste fetched the word" : "no paste came");
        app_fetches = fetches;
        kept_at_paste.clear();
        clipboard.set_content(user);
        auto result = swap("fast", "quick");
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(kept_at_paste, std::vector<std::vector<ClipboardEntry>>{saved});
        EXPECT_TRUE(clipboard.kept().empty());
    }
}

// Runs the watch when the swap (or the test) waits for it.
class PendingWatch final : public LateCopyWatcher {
public:
    void watch(std::function<void()> work) override { pending = std::move(work); }
    void wait() override {
        if (auto work = std::exchange(pending, nullptr)) work();
    }
    std::function<void()> pending;
};

// A capture gave up and its watch for a late copy still runs when the swap
// starts: the swap lets it end first, so what it saves and puts back is the
// user's content, not the selection the late copy put there.
TEST_F(SwapTest, ACapturesLateCopyWatchEndsBeforeTheSwapSaves) {
    PendingWatch watch;
    const auto paste = keys.on_send;
    keys.on_send = [&](const std::vector<KeyStroke>& strokes) {
        if (strokes.size() == 4 && strokes[1].key == Key::C)
            clock.schedule_after(milliseconds(200), [this] { clipboard.copy_text("late selection"); });
        paste(strokes);
    };
    EXPECT_EQ(capture_with_clipboard({clipboard, keys, clock, CopyCommand::ctrl_c, &watch}, false),
              std::nullopt);
    clock.advance(milliseconds(60));
    ASSERT_EQ(clipboard.text(), "late selection");

    auto result = swap_word({clipboard, keys, windows, clock, &watch},
                            plan_swap(windows, kTarget, true, false, false), "fast", "quick");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->action, "swapped");
    EXPECT_EQ(clipboard.text(), "user's text");
    EXPECT_EQ(clipboard.bytes_of("image/png"), "a picture");
}

TEST(SwapResultJson, ActionThenFinalWord) {
    EXPECT_EQ(swap_result_json({"swapped", "Quickly"}).dump(),
              R"({"action":"swapped","final_word":"Quickly"})");
}

}  // namespace
}  // namespace vorlane
