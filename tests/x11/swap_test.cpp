// The word swap into a real GTK entry: the adapted word replaces the selected
// one, the user's clipboard comes back, and keep-selected leaves the pasted
// word selected.

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "swapper/swap.h"
#include "x11/capture_fixture.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;

class SwapTest : public testing::CaptureFixture {
protected:
    void SetUp() override {
        start(false);
        fill_users_clipboard();
    }

    // Another window has the focus when the card's choice arrives.
    void focus_elsewhere() {
        pid_t term = session->spawn({"xterm", "-geometry", "40x5+500+400", "-e", "sleep", "600"});
        unsigned long window = session->wait_for_window(term);
        ASSERT_NE(window, 0u);
        session->run({"xdotool", "windowactivate", "--sync", std::to_string(window)});
        ASSERT_TRUE(session->wait_active(window));
    }

    Result<SwapResult> swap(const testing::GtkEntryApp& entry, std::string_view old_word,
                            std::string_view replacement, bool editable, bool keep_selected) {
        return swap_into(static_cast<std::int64_t>(entry.window), old_word, replacement, editable,
                         keep_selected);
    }

    Result<SwapResult> swap_into(std::int64_t target, std::string_view old_word, std::string_view replacement,
                                 bool editable, bool keep_selected) {
        SwapDevices devices{*clipboard, *keys, *windows, steady_clock()};
        return swap_word(devices, plan_swap(*windows, target, editable, keep_selected, false), old_word,
                         replacement);
    }

    bool entry_shows(const testing::GtkEntryApp& entry, const std::string& state) {
        return testing::eventually([&] { return testing::gtk_entry_state(*session, entry) == state; });
    }

    // "Running" in "She was Running late" swapped for "sprint" by a paste.
    void expect_running_swapped(const testing::GtkEntryApp& entry) {
        auto result = swap(entry, "Running", "sprint", true, false);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(*result, (SwapResult{"swapped", "Sprinting"}));
        EXPECT_TRUE(entry_shows(entry, "STATE 17 17 She was Sprinting late"))
            << testing::gtk_entry_state(*session, entry);
    }
};

TEST_F(SwapTest, PastesTheAdaptedWordOverTheSelectionAndRestoresTheClipboard) {
    auto entry = testing::start_gtk_entry(*session, "She was Running late", 8, 15);
    ASSERT_NE(entry.window, 0u);
    focus_elsewhere();

    expect_running_swapped(entry);
    EXPECT_EQ(windows->foreground_window(), static_cast<NativeWindow>(entry.window));
    expect_users_clipboard_back();
}

TEST_F(SwapTest, KeepSelectedLeavesThePastedWordSelected) {
    auto entry = testing::start_gtk_entry(*session, "QUICKLY done", 0, 7);
    ASSERT_NE(entry.window, 0u);
    focus_elsewhere();

    auto result = swap(entry, "QUICKLY", "rapid", true, true);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, (SwapResult{"swapped", "RAPIDLY"}));
    // The selection runs from the end back over the word (cursor at its start).
    auto state = [&] { return testing::gtk_entry_state(*session, entry); };
    EXPECT_TRUE(testing::eventually([&] { return state() == "STATE 0 7 RAPIDLY done"; })) << state();
    expect_users_clipboard_back();

    // A further swap replaces the word that is still selected.
    focus_elsewhere();
    result = swap(entry, "RAPIDLY", "swift", true, false);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->final_word, "SWIFTLY");
    EXPECT_TRUE(testing::eventually([&] { return state() == "STATE 7 7 SWIFTLY done"; })) << state();
    expect_users_clipboard_back();
}

TEST_F(SwapTest, ANotEditableSourceOnlyGetsTheWordCopied) {
    auto entry = testing::start_gtk_entry(*session, "She was Running late", 8, 15);
    ASSERT_NE(entry.window, 0u);

    auto result = swap(entry, "Running", "sprint", false, false);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, (SwapResult{"copied", "Sprinting"}));
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "Sprinting");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(testing::gtk_entry_state(*session, entry), "STATE 8 15 She was Running late");
}

// The card's target is gone (its window was closed) or was never a window,
// while another application has the focus with a selection of its own: the
// paste must not land there, and the word waits on the clipboard.
TEST_F(SwapTest, ATargetThatIsGoneOnlyGetsTheWordCopied) {
    // Started first: the server hands a gone client's ids to the next one to
    // connect, so the closed window's id would name this window otherwise.
    auto focused = testing::start_gtk_entry(*session, "a Running start", 2, 9);
    ASSERT_NE(focused.window, 0u);

    auto closed = testing::start_gtk_entry(*session, "She was Running late", 8, 15);
    ASSERT_NE(closed.window, 0u);
    const auto closed_id = static_cast<std::int64_t>(closed.window);
    session->end(closed.pid);
    ASSERT_TRUE(testing::eventually([&] {
        return session->run({"xwininfo", "-id", std::to_string(closed_id)}).exit_code != 0;
    })) << "the closed window is gone from the server";

    session->run({"xdotool", "windowactivate", "--sync", std::to_string(focused.window)});
    ASSERT_TRUE(session->wait_active(focused.window));
    std::this_thread::sleep_for(200ms);
    const std::string before = testing::gtk_entry_state(*session, focused);
    ASSERT_NE(before.find(" a Running start"), std::string::npos) << before;

    for (std::int64_t target : {closed_id, std::int64_t{123456789}, std::int64_t{-1}}) {
        SCOPED_TRACE(target);
        auto result = swap_into(target, "Running", "sprint", true, false);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(*result, (SwapResult{"copied", "Sprinting"}));
        EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "Sprinting");
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(testing::gtk_entry_state(*session, focused), before)
            << "nothing pasted into the application that has the focus";
        EXPECT_EQ(windows->foreground_window(), static_cast<NativeWindow>(focused.window));
    }
}

// A busy application fetches the paste late: the user's clipboard comes back
// only after the fetch, and a paste that never came within the bound is not
// reported as a swap (the word stays on the clipboard to paste by hand).
TEST_F(SwapTest, TheClipboardIsPutBackOnlyAfterTheSlowPasteFetchedTheWord) {
    for (int delay : {600, 1500}) {
        SCOPED_TRACE(delay);
        auto entry = testing::start_gtk_entry(*session, "She was Running late", 8, 15, delay);
        ASSERT_NE(entry.window, 0u);
        expect_running_swapped(entry);
        expect_users_clipboard_back();
        session->end(entry.pid);
    }
}

TEST_F(SwapTest, APasteThatNeverFetchesAnswersCopiedAndLeavesTheWord) {
    auto entry = testing::start_gtk_entry(*session, "She was Running late", 8, 15, 60000);
    ASSERT_NE(entry.window, 0u);
    const auto started = std::chrono::steady_clock::now();
    auto result = swap(entry, "Running", "sprint", true, false);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, (SwapResult{"copied", "Sprinting"}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kSwapFetchBound + 2s);
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "Sprinting");
    EXPECT_EQ(testing::gtk_entry_state(*session, entry), "STATE 8 15 She was Running late");
}

// An owner with too many targets to save in time, its text listed last: the
// text is saved first, so the swap still gives it back.
TEST_F(SwapTest, ACrowdedClipboardStillGetsItsTextBack) {
    const auto text_file = session->dir() / "crowded-text";
    {
        FILE* f = std::fopen(text_file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("the user's text", f);
        std::fclose(f);
    }
    pid_t crowded = session->spawn(
        {VORLANE_TEST_CLIP_OWNER, "many", "20000", "text-last", "UTF8_STRING=" + text_file.string()}, true);
    ASSERT_TRUE(session->wait_output(crowded, "READY", 5s));
    auto entry = testing::start_gtk_entry(*session, "She was Running late", 8, 15);
    ASSERT_NE(entry.window, 0u);
    expect_running_swapped(entry);
    EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the user's text");
    session->end(crowded);
}

}  // namespace
}  // namespace vorlane
