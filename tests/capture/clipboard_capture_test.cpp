#include "capture/clipboard_capture.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_keyboard.h"

namespace vorlane {
namespace {

using std::chrono::milliseconds;

const std::string kDib = "CF_DIB";
const std::string kDibV5 = "CF_DIBV5";
const std::string kText(kFakeTextFormat);
const ClipboardBytes kZero4(4, '\0');

class ClipboardCaptureTest : public ::testing::Test {
protected:
    // The foreground application copies `text` `delay` after our Ctrl+C.
    void app_copies_after(milliseconds delay, std::string text) {
        keys.on_send = [this, delay, text](const std::vector<KeyStroke>&) {
            clock.schedule_after(delay, [this, text] { clipboard.copy_text(text); });
        };
    }

    std::vector<std::string> exclusion_ids() const {
        return {kExclusionFormatNames.begin(), kExclusionFormatNames.end()};
    }

    // The user's content followed by the three exclusion formats.
    std::vector<ClipboardFormatData> restored(std::vector<ClipboardFormatData> user) const {
        for (const auto& id : exclusion_ids()) user.push_back({id, kZero4});
        return user;
    }

    std::optional<std::string> capture(bool paragraph = false) {
        return capture_with_clipboard({clipboard, keys, clock}, paragraph);
    }

    FakeClipboard clipboard;
    FakeKeySynthesizer keys;
    FakeClock clock;
};

TEST_F(ClipboardCaptureTest, ReadsTheCopyAndPutsTheUsersContentBack) {
    const std::vector<ClipboardFormatData> user = {{kText, "user text"}, {kDib, "picture bytes"}};
    clipboard.set_content(user);
    app_copies_after(milliseconds(30), "  selected words \n");

    EXPECT_EQ(capture(), "selected words");
    EXPECT_EQ(clipboard.content(), restored(user));
    EXPECT_FALSE(clipboard.is_open());
    ASSERT_EQ(keys.batches.size(), 1u);
    EXPECT_EQ(keys.batches[0],
              (std::vector<KeyStroke>{
                  {Key::Control, false}, {Key::C, false}, {Key::C, true}, {Key::Control, true}}));
}

TEST_F(ClipboardCaptureTest, ClipboardIsMarkedBeforeTheCopyWithOneOpenAttempt) {
    const std::vector<ClipboardFormatData> user = {{kDib, "dib"}};
    std::vector<std::string> at_copy;
    keys.on_send = [&](const std::vector<KeyStroke>&) { at_copy = clipboard.content_formats(); };
    clipboard.set_content(user);
    EXPECT_EQ(capture(), std::nullopt);
    const auto ex = exclusion_ids();
    EXPECT_EQ(at_copy, (std::vector<std::string>{kDib, ex[0], ex[1], ex[2]}));

    // Saving fails all five attempts, the marking open fails once and is not
    // retried: the copy is pressed on the unmarked clipboard.
    clipboard.set_content(user);
    clipboard.fail_next_opens(kClipboardOpenAttempts + 1);
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(at_copy, std::vector<std::string>{kDib});
}

TEST_F(ClipboardCaptureTest, RestoreEmptiesThenWritesInEnumerationOrderThenMarks) {
    clipboard.set_content({{kDibV5, "v5"}, {kText, "a"}, {kDib, "dib"}});
    app_copies_after(milliseconds(0), "word");
    ASSERT_EQ(capture(), "word");

    // The last Empty begins the restore; every write after it, in order.
    const auto& log = clipboard.log();
    auto last_empty = std::find_if(log.rbegin(), log.rend(), [](const ClipboardOp& op) {
                          return op.kind == ClipboardOpKind::Empty;
                      }).base();
    std::vector<std::string> written;
    for (auto it = last_empty; it != log.end(); ++it)
        if (it->kind == ClipboardOpKind::Write) written.push_back(it->format);
    const auto ex = exclusion_ids();
    EXPECT_EQ(written, (std::vector<std::string>{kDibV5, kText, kDib, ex[0], ex[1], ex[2]}));
}

// The Windows rules, over the names its adapter gives the formats.
TEST_F(ClipboardCaptureTest, FormatsThatAreNeverSaved) {
    ClipboardFormatData no_handle{"CF_TIFF", "x", false, true};
    ClipboardFormatData unreadable{"CF_WAVE", "x", true, false};
    clipboard.set_content({
        {"CF_BITMAP", "bitmap handle"},
        {"CF_METAFILEPICT", "metafile pict"},
        {"CF_PALETTE", "palette"},
        {"CF_ENHMETAFILE", "emf"},
        {"CF_OWNERDISPLAY", "owner"},
        {"CF_DSPTEXT", "dsp"},
        {"CF_DSPBITMAP", "dsp"},
        {"CF_DSPMETAFILEPICT", "dsp"},
        {"CF_DSPENHMETAFILE", "dsp"},
        {"CF_PRIVATE#0", "private first"},
        {"CF_GDIOBJ#255", "gdi last"},
        {std::string(kExclusionFormatNames[1]), kZero4},
        no_handle,
        unreadable,
        {"CF_RIFF", ""},
        {kDib, "dib"},
        {kDibV5, "v5"},
        {"#511", "below private"},
        {"image/png", "registered"},
    });
    const SavedClipboard saved = save_clipboard(clipboard, clock);
    std::vector<std::string> formats;
    for (const auto& entry : saved) formats.push_back(entry.format);
    EXPECT_EQ(formats, (std::vector<std::string>{kDib, kDibV5, "#511", "image/png"}));
}

TEST_F(ClipboardCaptureTest, FormatsOver32MiBAreNotSaved) {
    clipboard.set_content({{kDib, ClipboardBytes(kMaxSavedFormatBytes + 1, 'x')},
                           {kDibV5, ClipboardBytes(kMaxSavedFormatBytes, 'y')}});
    const SavedClipboard saved = save_clipboard(clipboard, clock);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].format, kDibV5);
    EXPECT_EQ(saved[0].bytes.size(), kMaxSavedFormatBytes);
}

TEST_F(ClipboardCaptureTest, EmptyClipboardEndsWithOnlyTheExclusionFormats) {
    app_copies_after(milliseconds(10), "word");
    EXPECT_EQ(capture(), "word");
    EXPECT_EQ(clipboard.content(), restored({}));
}

TEST_F(ClipboardCaptureTest, NoCopyWithinTheTimeOutRestoresNothing) {
    const std::vector<ClipboardFormatData> user = {{kText, "user"}};
    clipboard.set_content(user);
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_TRUE(clipboard.ops_of(ClipboardOpKind::Empty).empty()) << "the clipboard never changed";
    EXPECT_TRUE(clipboard.ops_of(ClipboardOpKind::ReadText).empty());
    EXPECT_EQ(clipboard.text(), "user");
    for (auto sleep : clock.sleeps()) EXPECT_EQ(sleep, kCopyPollInterval);
    EXPECT_GE(clock.elapsed(), kCopyTimeout + kLateCopyGrace);
}

TEST_F(ClipboardCaptureTest, GivesUpAt160Milliseconds) {
    app_copies_after(milliseconds(150), "in time");
    EXPECT_EQ(capture(), "in time");
    app_copies_after(milliseconds(165), "too late");
    EXPECT_EQ(capture(), std::nullopt);
}

TEST_F(ClipboardCaptureTest, LateCopyDoesNotReplaceTheUsersClipboard) {
    const std::vector<ClipboardFormatData> user = {{kText, "keep me"}, {kDib, "dib"}};
    clipboard.set_content(user);
    app_copies_after(milliseconds(200), "late selection");
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(clipboard.content(), restored(user));
}

// Keeps the watch until the test (or the next capture) waits for it.
class KeptWatcher final : public LateCopyWatcher {
public:
    void watch(std::function<void()> work) override { pending = std::move(work); }
    void wait() override {
        if (auto work = std::exchange(pending, nullptr)) work();
    }
    std::function<void()> pending;
};

TEST_F(ClipboardCaptureTest, WithAWatcherTheCaptureAnswersAtTheGiveUpAndTheWatchRestoresLater) {
    const std::vector<ClipboardFormatData> user = {{kText, "keep me"}};
    clipboard.set_content(user);
    app_copies_after(milliseconds(200), "late selection");
    KeptWatcher watcher;
    EXPECT_EQ(capture_with_clipboard({clipboard, keys, clock, CopyCommand::ctrl_c, &watcher}, false),
              std::nullopt);
    EXPECT_EQ(clock.elapsed(), kCopyTimeout) << "no wait for the late copy";
    ASSERT_TRUE(watcher.pending);

    // The next capture first lets the watch put the user's content back, and
    // so saves that, not the late copy.
    app_copies_after(milliseconds(20), "next");
    EXPECT_EQ(capture_with_clipboard({clipboard, keys, clock, CopyCommand::ctrl_c, &watcher}, false), "next");
    EXPECT_EQ(clipboard.content(), restored(user));
}

// A copy that comes while the late-copy watch runs is the application's late
// answer to our chord, unless the user pressed a key or button after that
// chord: then it may be their own copy, which is kept. Their presses are told
// apart from ours by the order the hooks saw them in (the copy lands at 230 ms).
TEST_F(ClipboardCaptureTest, ALateCopyIsUndoneUnlessTheUserPressedSomethingAfterOurChord) {
    struct Case {
        const char* name;
        bool chord_seen;    // the hooks saw our Ctrl+C go by
        int user_press_at;  // ms after the chord; -1: before it; 0: none
        bool copy_kept;
    };
    const Case cases[] = {
        {"no press of the user's", true, 0, false},
        {"the user pressed after our chord", true, 190, true},
        // The hooks ran behind: the press that made the copy shows after it.
        {"the user's press reaches the hooks after the copy", true, 260, true},
        {"the user pressed before our chord", true, -1, false},
        {"our chord never reached the hooks", false, 190, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClipboard board;
        FakeClock time;
        PressOrder presses;
        board.copy_text("user's own");
        if (c.user_press_at < 0) presses.on_user_press();
        keys.on_send = [&](const std::vector<KeyStroke>&) {
            if (c.chord_seen) {
                presses.on_injected_press();  // Ctrl
                presses.on_injected_press();  // C
            }
            if (c.user_press_at > 0)
                time.schedule_after(milliseconds(c.user_press_at), [&] { presses.on_user_press(); });
            time.schedule_after(milliseconds(230), [&] { board.copy_text("copied in the watch"); });
        };
        ClipboardDevices devices{board, keys, time};
        devices.presses = &presses;
        EXPECT_EQ(capture_with_clipboard(devices, false), std::nullopt);
        EXPECT_EQ(board.text(), c.copy_kept ? "copied in the watch" : "user's own");
        EXPECT_TRUE(board.kept().empty()) << "let go once the watch ended";
    }
}

// From the save until the content is back, a copy of it waits outside the
// process, to be put back should the process die in between; a capture that
// never touches the clipboard keeps nothing.
TEST_F(ClipboardCaptureTest, TheUsersContentIsKeptOutsideUntilItIsBack) {
    const std::vector<ClipboardFormatData> user = {{kText, "user text"}, {kDib, ClipboardBytes("d\0b", 3)}};
    const std::vector<ClipboardEntry> saved = {{kText, "user text"}, {kDib, ClipboardBytes("d\0b", 3)}};
    std::vector<std::vector<ClipboardEntry>> kept_at_copy;
    auto copy_after = [&](milliseconds delay) {
        keys.on_send = [&, delay](const std::vector<KeyStroke>&) {
            for (const auto& [id, content] : clipboard.kept()) kept_at_copy.push_back(content);
            clock.schedule_after(delay, [this] { clipboard.copy_text("selection"); });
        };
    };

    clipboard.set_content(user);
    copy_after(milliseconds(30));
    EXPECT_EQ(capture(), "selection");
    EXPECT_EQ(kept_at_copy, std::vector<std::vector<ClipboardEntry>>{saved});
    EXPECT_TRUE(clipboard.kept().empty());

    // Given up, the watch still runs: kept until it has ended.
    kept_at_copy.clear();
    clipboard.set_content(user);
    copy_after(milliseconds(250));
    KeptWatcher watcher;
    EXPECT_EQ(capture_with_clipboard({clipboard, keys, clock, CopyCommand::ctrl_c, &watcher}, false),
              std::nullopt);
    EXPECT_EQ(kept_at_copy.size(), 1u);
    EXPECT_EQ(clipboard.kept().size(), 1u) << "the late copy may still come";
    watcher.wait();
    EXPECT_TRUE(clipboard.kept().empty());
    EXPECT_EQ(clipboard.content(), restored(user));

    clipboard.clear_log();
    clipboard.set_incomplete(true);
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_TRUE(clipboard.ops_of(ClipboardOpKind::Keep).empty());
}

TEST_F(ClipboardCaptureTest, ACopyAfterTheGracePeriodIsNotWatched) {
    clipboard.copy_text("user");
    app_copies_after(kCopyTimeout + kLateCopyGrace + milliseconds(100), "much later");
    EXPECT_EQ(capture(), std::nullopt);
    clock.advance(milliseconds(1000));
    EXPECT_EQ(clipboard.text(), "much later") << "the user's own later copies are not undone";
}

TEST_F(ClipboardCaptureTest, CopyWithoutTextOrRejectedTextStillRestores) {
    const std::vector<ClipboardFormatData> user = {{kText, "user"}};
    clipboard.set_content(user);
    keys.on_send = [this](const std::vector<KeyStroke>&) {
        clipboard.set_content({{kDib, "only a picture"}});
    };
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(clipboard.content(), restored(user));

    app_copies_after(milliseconds(5), "https://example.org");
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(clipboard.text(), "user");
}

TEST_F(ClipboardCaptureTest, TextIsReadUpToItsFirstNul) {
    keys.on_send = [this](const std::vector<KeyStroke>&) {
        clipboard.set_content({{kText, ClipboardBytes("abc\0def", 7)}});
    };
    EXPECT_EQ(capture(), "abc");
}

TEST_F(ClipboardCaptureTest, UnopenableClipboardForSavingLeavesOnlyTheMarksAfterwards) {
    clipboard.copy_text("user");
    clipboard.fail_next_opens(kClipboardOpenAttempts);
    app_copies_after(milliseconds(20), "word");
    EXPECT_EQ(capture(), "word");
    EXPECT_EQ(clipboard.ops_of(ClipboardOpKind::OpenFailed).size(), 5u);
    EXPECT_EQ(clipboard.content(), restored({})) << "nothing was saved, so nothing comes back";
}

TEST_F(ClipboardCaptureTest, UnopenableClipboardForRestoringLeavesTheCopy) {
    clipboard.copy_text("user");
    keys.on_send = [this](const std::vector<KeyStroke>&) {
        clipboard.copy_text("selection");
        clipboard.fail_next_opens(kClipboardOpenAttempts);
    };
    EXPECT_EQ(capture(), "selection");
    EXPECT_EQ(clipboard.text(), "selection");
}

TEST_F(ClipboardCaptureTest, OpenRetriesFiveTimesEightMillisecondsApart) {
    clipboard.fail_next_opens(4);
    EXPECT_NE(open_clipboard_with_retries(clipboard, clock), nullptr);
    EXPECT_EQ(clock.sleeps(), std::vector<milliseconds>(4, milliseconds(8)));

    clipboard.fail_next_opens(5);
    EXPECT_EQ(open_clipboard_with_retries(clipboard, clock), nullptr);
    EXPECT_EQ(clock.sleeps().size(), 9u);
}

TEST_F(ClipboardCaptureTest, RestoreSkipsARefusedEntryAndKeepsTheRest) {
    clipboard.reject_writes_of(kDib);
    restore_clipboard(clipboard, clock, {{kDib, "dib"}, {kDibV5, "v5"}, {kText, ""}});
    std::vector<std::string> formats = clipboard.content_formats();
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats[0], kDibV5) << "empty entries are skipped, refused ones too";
}

TEST_F(ClipboardCaptureTest, ARefusedExclusionMarkFailsSoftly) {
    // (On Windows: a name that cannot be registered.)
    clipboard.reject_writes_of(std::string(kExclusionFormatNames[0]));
    restore_clipboard(clipboard, clock, {{kDib, "dib"}});
    EXPECT_EQ(clipboard.content_formats(),
              (std::vector<std::string>{kDib, std::string(kExclusionFormatNames[1]),
                                        std::string(kExclusionFormatNames[2])}));
}

// An owner too slow or silent to hand over all it holds: pressing the copy
// would replace what could not be kept, so the capture leaves it alone.
TEST_F(ClipboardCaptureTest, AClipboardThatCannotBeSavedWholeIsNotCopiedOver) {
    const std::vector<ClipboardFormatData> user = {{kText, "user"}, {kDib, "dib"}};
    clipboard.set_content(user);
    clipboard.set_incomplete(true);
    app_copies_after(milliseconds(10), "word");
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_TRUE(keys.batches.empty());
    EXPECT_EQ(clipboard.content(), user);
    EXPECT_TRUE(clipboard.ops_of(ClipboardOpKind::Write).empty());
}

}  // namespace
}  // namespace vorlane
