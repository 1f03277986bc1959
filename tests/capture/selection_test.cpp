#include "capture/selection.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_accessibility.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_keyboard.h"
#include "platform/fake/fake_window_system.h"
#include "window_ext/foreground.h"

namespace vorlane {
namespace {

using std::chrono::milliseconds;

class SelectionTest : public ::testing::Test {
protected:
    SelectionTest() { in_app("C:\\Windows\\notepad.exe"); }

    void in_app(const std::string& path, NativeWindow window = 0x1234, std::uint32_t pid = 77) {
        windows.focus_app(window, pid, path);
    }
    // The foreground application answers Ctrl+C by copying `text`.
    void copies(std::string text) {
        keys.on_send = [this, text](const std::vector<KeyStroke>&) {
            clock.schedule_after(milliseconds(16), [this, text] { clipboard.copy_text(text); });
        };
    }
    void focused(FakeElementSpec spec) { accessibility.focused = std::move(spec); }

    std::optional<CapturedSelection> capture(bool paragraph = false) {
        return capture_selection({windows, accessibility, clipboard, keys, clock}, 640, 480, paragraph);
    }

    FakeWindowSystem windows;
    FakeAccessibility accessibility;
    FakeClipboard clipboard;
    FakeKeySynthesizer keys;
    FakeClock clock;
};

const FakeElementSpec kEditor{ElementKind::TextField, false, true, "word", "a line with the word in it"};

TEST_F(SelectionTest, OwnWindowsAreNeverCaptured) {
    windows.focus_app(0x99, windows.own_pid, "C:\\Program Files\\Vorlane\\vorlane.exe");
    focused(kEditor);
    copies("word");
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(accessibility.sessions_opened, 0);
    EXPECT_TRUE(keys.batches.empty());
}

TEST_F(SelectionTest, EditorWithTextPatternIsReadWithoutTouchingTheClipboard) {
    focused(kEditor);
    copies("should not be used");
    auto selection = capture();
    ASSERT_TRUE(selection);
    EXPECT_EQ(
        *selection,
        (CapturedSelection{"word", "a line with the word in it", true, "notepad.exe", 0x1234, 640, 480, {}}));
    EXPECT_TRUE(clipboard.log().empty());
    EXPECT_TRUE(keys.batches.empty());
    EXPECT_EQ(accessibility.text_limits, (std::vector<int>{220, 400}));
    EXPECT_EQ(accessibility.sessions_opened, accessibility.sessions_closed);
}

TEST_F(SelectionTest, ParagraphModeReadsUpTo1600Characters) {
    focused(kEditor);
    ASSERT_TRUE(capture(true));
    EXPECT_EQ(accessibility.text_limits.front(), 1600);
}

TEST_F(SelectionTest, ContextSentence) {
    struct Case {
        std::optional<std::string> line;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"  one\r\ntwo word  ", "one  two word"},  // CR LF becomes two spaces
        {"word", std::nullopt},                    // just the selection
        {" word\n", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},  // the line cannot be read
    };
    for (const auto& c : cases) {
        auto spec = kEditor;
        spec.line = c.line;
        focused(spec);
        auto selection = capture();
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->context_sentence, c.expected) << c.line.value_or("<none>");
    }
}

TEST_F(SelectionTest, EditabilityFromKindAndReadOnly) {
    struct Case {
        std::optional<ElementKind> kind;
        std::optional<bool> read_only;
        bool editable;
    };
    const Case cases[] = {
        {ElementKind::TextField, std::nullopt, true},
        {ElementKind::Document, false, true},
        {ElementKind::Document, true, false},  // a read-only document
        {ElementKind::Other /* static text */, false, false},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        auto spec = kEditor;
        spec.kind = c.kind;
        spec.read_only = c.read_only;
        focused(spec);
        auto selection = capture();
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->is_editable, c.editable) << (c.kind ? static_cast<int>(*c.kind) : -1);
    }
}

TEST_F(SelectionTest, WithoutUsableTextPatternTheCopyIsUsed) {
    for (const auto& spec :
         {FakeElementSpec{ElementKind::TextField, false, false, std::nullopt, std::nullopt},
          FakeElementSpec{ElementKind::TextField, false, true, std::nullopt, "line"},
          FakeElementSpec{ElementKind::TextField, false, true, "   ", "line"}}) {
        focused(spec);
        copies("copied word");
        keys.batches.clear();
        auto selection = capture();
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->selected_text, "copied word");
        EXPECT_EQ(selection->context_sentence, std::nullopt);
        EXPECT_TRUE(selection->is_editable) << "notepad.exe is an editable application";
        EXPECT_EQ(keys.batches.size(), 1u);
    }
}

TEST_F(SelectionTest, EditableApplicationListIsComparedInLowerCase) {
    accessibility.session_fails = true;
    copies("word");
    for (auto [path, editable] :
         {std::pair{"C:\\apps\\Code.exe", true}, std::pair{"C:\\x\\WINWORD.EXE", true},
          std::pair{"C:\\x\\wordpad.exe", false}}) {
        in_app(path);
        auto selection = capture();
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->is_editable, editable) << path;
        EXPECT_EQ(selection->source_app, file_name_of(path)) << "letter case unchanged";
    }
}

TEST_F(SelectionTest, PlatformNamesExtendTheFixedLists) {
    const ApplicationNames names{{"chromium"}, {"gedit"}, {}, {}};
    copies("word");
    focused(FakeElementSpec{ElementKind::TextField, false, true, "word", "the word here"});
    in_app("/usr/lib/chromium/chromium");
    auto selection = capture_selection({windows, accessibility, clipboard, keys, clock, &names}, 1, 2, false);
    ASSERT_TRUE(selection);
    EXPECT_EQ(keys.batches.size(), 1u) << "a browser is read by the copy first";
    EXPECT_EQ(selection->context_sentence, "the word here");

    accessibility.session_fails = true;
    in_app("/usr/bin/gedit");
    selection = capture_selection({windows, accessibility, clipboard, keys, clock, &names}, 1, 2, false);
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->is_editable);
}

// Ctrl+C would interrupt the program in a terminal: terminals get their own
// copy chord, or, without one, their highlighted text is copied for them.
TEST_F(SelectionTest, TerminalsAreAskedForTheirCopyWithoutCtrlC) {
    const ApplicationNames names{{}, {}, {"konsole"}, {"xterm"}};
    const std::vector<KeyStroke> ctrl_c{
        {Key::Control, false}, {Key::C, false}, {Key::C, true}, {Key::Control, true}};
    const std::vector<KeyStroke> ctrl_shift_c{{Key::Control, false}, {Key::Shift, false},
                                              {Key::C, false},       {Key::C, true},
                                              {Key::Shift, true},    {Key::Control, true}};
    struct Case {
        const char* path;
        std::vector<std::vector<KeyStroke>> batches;
        bool copied_highlight;
    } cases[] = {
        {"/usr/bin/XTerm", {}, true},
        {"/usr/bin/konsole", {ctrl_shift_c}, false},
        {"/usr/bin/gedit", {ctrl_c}, false},
    };
    accessibility.session_fails = true;  // read by the copy
    copies("word");
    clipboard.set_highlighted_text("word");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        keys.batches.clear();
        clipboard.clear_log();
        in_app(c.path);
        auto selection =
            capture_selection({windows, accessibility, clipboard, keys, clock, &names}, 1, 2, false);
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->selected_text, "word");
        EXPECT_EQ(keys.batches, c.batches);
        EXPECT_EQ(clipboard.ops_of(ClipboardOpKind::CopyHighlighted).size(), c.copied_highlight ? 1u : 0u);
    }
    // Nothing highlighted: nothing is copied, and still no key reaches the terminal.
    clipboard.set_highlighted_text(std::nullopt);
    keys.batches.clear();
    in_app("/usr/bin/xterm");
    EXPECT_EQ(capture_selection({windows, accessibility, clipboard, keys, clock, &names}, 1, 2, false),
              std::nullopt);
    EXPECT_TRUE(keys.batches.empty());
}

TEST_F(SelectionTest, NothingSelectedAnywhere) {
    focused(FakeElementSpec{ElementKind::TextField, false, false, std::nullopt, std::nullopt});
    EXPECT_EQ(capture(), std::nullopt);  // nobody copies
}

TEST_F(SelectionTest, OverlongAutomationReadIsCutThenRejectedThenCopied) {
    auto spec = kEditor;
    spec.selection = std::string(300, 'a');
    focused(spec);
    copies("fallback");
    auto selection = capture();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->selected_text, "fallback");
}

TEST_F(SelectionTest, BrowserCopiesFirstAndTakesContextOnlyForTheSameText) {
    in_app("C:\\Program Files\\Google\\Chrome\\Application\\Chrome.exe", 0x55, 12);
    copies("Word");
    focused(FakeElementSpec{ElementKind::Document, true, true, "wORD", "The Word in a sentence"});
    auto selection = capture();
    ASSERT_TRUE(selection);
    EXPECT_EQ(*selection,
              (CapturedSelection{"Word", "The Word in a sentence", false, "Chrome.exe", 0x55, 640, 480, {}}));

    focused(FakeElementSpec{ElementKind::TextField, false, true, "other", "The other thing"});
    selection = capture();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->selected_text, "Word") << "the copy always wins";
    EXPECT_EQ(selection->context_sentence, std::nullopt);
    EXPECT_TRUE(selection->is_editable) << "editability comes from the automation read either way";

    accessibility.session_fails = true;
    selection = capture();
    ASSERT_TRUE(selection);
    EXPECT_FALSE(selection->is_editable);
}

TEST_F(SelectionTest, BrowserWithNothingCopiedGivesNothingAndSkipsAutomation) {
    in_app("/x/firefox.exe");
    focused(kEditor);
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(accessibility.sessions_opened, 0);
}

TEST_F(SelectionTest, UnqueryableProcessStillCaptures) {
    windows.foreground = 0x77;
    windows.window_pids[0x77] = 5;  // no image path: the process cannot be opened
    focused(kEditor);
    auto selection = capture();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->source_app, "");
    EXPECT_EQ(selection->target_hwnd, 0x77);
}

TEST(CapturedSelectionJson, KeysInOrderAndNullContext) {
    CapturedSelection selection{"w\"x", std::nullopt, true, "notepad.exe", -42, -5, 7, {}};
    EXPECT_EQ(
        captured_selection_json(selection).dump(),
        R"({"selected_text":"w\"x","context_sentence":null,"is_editable":true,"source_app":"notepad.exe",)"
        R"("target_hwnd":-42,"cursor_x":-5,"cursor_y":7})");
    selection.context_sentence = "line";
    selection.is_editable = false;
    EXPECT_EQ(captured_selection_json(selection)["context_sentence"], "line");
}

// A selection gesture that just ended reads the highlighted text where the
// platform keeps it: no copy is pressed and the clipboard is never opened.
// Without such text (or for the other gestures) the copy is used as before.
TEST_F(SelectionTest, AFreshSelectionIsReadFromTheHighlightWithoutTheClipboard) {
    struct Case {
        const char* app;
        std::optional<std::string> highlighted;
        bool fresh;
        std::string want;
        bool copied;
    };
    const Case cases[] = {
        {"C:\\Windows\\notepad.exe", " lantern ", true, "lantern", false},
        {"C:\\Program Files\\Google\\chrome.exe", "lantern", true, "lantern", false},
        {"C:\\Windows\\notepad.exe", std::nullopt, true, "copied", true},
        {"C:\\Windows\\notepad.exe", "lantern", false, "copied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + (c.fresh ? " fresh" : " shortcut"));
        in_app(c.app);
        clipboard.copy_text("user");
        clipboard.clear_log();
        keys.batches.clear();
        clipboard.set_highlighted_text(c.highlighted);
        copies("copied");
        auto captured =
            capture_selection({windows, accessibility, clipboard, keys, clock}, 640, 480, false, c.fresh);
        ASSERT_TRUE(captured);
        EXPECT_EQ(captured->selected_text, c.want);
        EXPECT_EQ(!keys.batches.empty(), c.copied);
        EXPECT_EQ(!clipboard.ops_of(ClipboardOpKind::Open).empty(), c.copied);
        EXPECT_EQ(clipboard.text(), "user");
    }
}

}  // namespace
}  // namespace vorlane
