// The Win32 clipboard adapter against the real clipboard (under wine in CI),
// driven through the portable save / restore / capture code.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "capture/clipboard_capture.h"
#include "platform/clipboard.h"
#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

// UTF-16LE bytes of `units` as Windows keeps CF_UNICODETEXT.
ClipboardBytes utf16_block(std::u16string_view units) {
    return ClipboardBytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

class Win32ClipboardTest : public ::testing::Test {
protected:
    std::unique_ptr<Clipboard> clipboard = make_system_clipboard();
};

TEST_F(Win32ClipboardTest, TextRoundTripStopsAtTheFirstNul) {
    ASSERT_TRUE(clipboard->write_text("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_EQ(clipboard->read_text(), "caf\xC3\xA9 \xF0\x9F\x98\x80");

    {
        auto session = clipboard->open();
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(session->empty());
        ASSERT_TRUE(session->write("CF_UNICODETEXT", utf16_block(std::u16string_view(u"abc\0def\0", 8))));
    }
    EXPECT_EQ(clipboard->read_text(), "abc");
}

TEST_F(Win32ClipboardTest, NoUnicodeTextReadsAsNothing) {
    {
        auto session = clipboard->open();
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(session->empty());
    }
    EXPECT_EQ(clipboard->read_text(), std::nullopt);
}

TEST_F(Win32ClipboardTest, SessionClosesTheClipboardWhenDestroyed) {
    // (Under wine another thread of the same process may open the clipboard
    // meanwhile, so the check is that nothing is left open afterwards.)
    auto session = clipboard->open();
    ASSERT_NE(session, nullptr);
    session.reset();
    EXPECT_FALSE(CloseClipboard()) << "already closed by the session";
    for (int i = 0; i < 3; ++i) {
        auto again = clipboard->open();
        EXPECT_NE(again, nullptr);
    }
    EXPECT_FALSE(CloseClipboard());
}

// Standard ids by their CF_ names, registered ones by their names, the
// unnamed ranges by number; each name writes under the id it reads from.
TEST_F(Win32ClipboardTest, FormatNamesMapToTheWindowsIds) {
    const UINT registered = RegisterClipboardFormatW(L"Vorlane named format");
    struct Case {
        UINT id;
        std::string name;
    };
    const Case cases[] = {{CF_UNICODETEXT, "CF_UNICODETEXT"},
                          {CF_DIB, "CF_DIB"},
                          {CF_DIBV5, "CF_DIBV5"},
                          {CF_PRIVATEFIRST + 3, "CF_PRIVATE#3"},
                          {CF_GDIOBJFIRST + 1, "CF_GDIOBJ#1"},
                          {registered, "Vorlane named format"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto session = clipboard->open();
            ASSERT_NE(session, nullptr);
            ASSERT_TRUE(session->empty());
            ASSERT_TRUE(session->write(c.name, "abcd"));
            EXPECT_EQ(session->formats(), std::vector<std::string>{c.name});
        }
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_EQ(EnumClipboardFormats(0), c.id);
        CloseClipboard();
    }
}

TEST_F(Win32ClipboardTest, SequenceNumberChangesWithTheContent) {
    const auto before = clipboard->sequence_number();
    ASSERT_TRUE(clipboard->write_text("changed"));
    EXPECT_NE(clipboard->sequence_number(), before);
}

TEST_F(Win32ClipboardTest, SaveAndRestoreKeepFormatsAndMarkTheContent) {
    const std::string custom = "Vorlane test data";
    const ClipboardBytes payload("\x01\x02\x00\x03 binary", 11);
    {
        auto session = clipboard->open();
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(session->empty());
        ASSERT_TRUE(session->write("CF_UNICODETEXT", utf16_block(std::u16string_view(u"user text\0", 10))));
        ASSERT_TRUE(session->write(custom, payload));
    }
    SteadyClock clock;
    const SavedClipboard saved = save_clipboard(*clipboard, clock);
    ASSERT_TRUE(clipboard->write_text("something else"));
    restore_clipboard(*clipboard, clock, saved);

    EXPECT_EQ(clipboard->read_text(), "user text");
    auto session = clipboard->open();
    ASSERT_NE(session, nullptr);
    auto bytes = session->read(custom);
    ASSERT_TRUE(bytes);
    // Global blocks may be rounded up in size; the payload leads.
    EXPECT_EQ(bytes->substr(0, payload.size()), payload);
    for (auto name : kExclusionFormatNames) {
        auto mark = session->read(name);
        ASSERT_TRUE(mark) << name;
        EXPECT_EQ(mark->substr(0, 4), ClipboardBytes(4, '\0')) << name;
    }
}

// A program terminated in the middle of a capture (the application's copy
// over the user's content, which it had only saved) leaves that content to
// its keeper, which puts it back; content it had put back itself is not
// touched again.
TEST_F(Win32ClipboardTest, ContentKeptOutsideComesBackWhenTheProgramIsTerminated) {
    const std::string custom = "Vorlane kept format";
    const ClipboardBytes payload("kept\0bytes\xff", 11);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const auto probe = std::filesystem::path(self).parent_path() / VORLANE_CLIPBOARD_PROBE;
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "put back before" : "terminated while kept");
        {
            auto session = clipboard->open();
            ASSERT_NE(session, nullptr);
            ASSERT_TRUE(session->empty());
            ASSERT_TRUE(
                session->write("CF_UNICODETEXT", utf16_block(std::u16string_view(u"user text\0", 10))));
            ASSERT_TRUE(session->write(custom, payload));
        }
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        win32::Handle out_read, out_write;
        ASSERT_TRUE(CreatePipe(out_read.out(), out_write.out(), &inherit, 0));
        SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out_write.get();
        std::wstring line = L"\"" + probe.wstring() + L"\"" + (released ? L" released" : L"");
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &si, &pi))
            << GetLastError();
        win32::Handle process(pi.hProcess), thread(pi.hThread);
        out_write.reset();
        std::string said;
        char buffer[256];
        DWORD n = 0;
        while (said.find('\n') == std::string::npos &&
               ReadFile(out_read.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
            said.append(buffer, n);
        ASSERT_EQ(said.rfind("HELD", 0), 0u) << said;
        EXPECT_EQ(clipboard->read_text(), "selected words");

        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
        if (released) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            EXPECT_EQ(clipboard->read_text(), "selected words");
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (clipboard->read_text() != "user text" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(clipboard->read_text(), "user text");
        auto session = clipboard->open();
        ASSERT_NE(session, nullptr);
        auto bytes = session->read(custom);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->substr(0, payload.size()), payload);
        for (auto name : kExclusionFormatNames) EXPECT_TRUE(session->read(name)) << name;
    }
}

// Plays the foreground application: copies a text a little after Ctrl+C.
class CopyingApplication final : public KeySynthesizer {
public:
    explicit CopyingApplication(std::string text) : m_text(std::move(text)) {}
    ~CopyingApplication() override {
        if (m_worker.joinable()) m_worker.join();
    }
    void send(const std::vector<KeyStroke>& strokes) override {
        batches.push_back(strokes);
        m_worker = std::thread([text = m_text] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            (void)make_system_clipboard()->write_text(text);
        });
    }
    std::vector<std::vector<KeyStroke>> batches;

private:
    std::string m_text;
    std::thread m_worker;
};

TEST_F(Win32ClipboardTest, CaptureReadsTheCopyAndRestoresTheUsersText) {
    ASSERT_TRUE(clipboard->write_text("the user's clipboard"));
    CopyingApplication app("  the selection ");
    SteadyClock clock;
    EXPECT_EQ(capture_with_clipboard({*clipboard, app, clock}, false), "the selection");
    EXPECT_EQ(app.batches.size(), 1u);
    EXPECT_EQ(clipboard->read_text(), "the user's clipboard");
}

// Text written for a paste is rendered when another program asks for it: that
// fetch is what a swap waits for before it puts the user's content back.
TEST_F(Win32ClipboardTest, PasteTextIsRenderedOnDemandAndCountsAsAFetch) {
    {
        auto session = clipboard->open();
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(session->empty());
        ASSERT_TRUE(session->write_text("sprinting"));
    }
    const auto seen = clipboard->fetches();
    EXPECT_FALSE(clipboard->wait_for_fetch(seen, std::chrono::milliseconds(50))) << "nobody asked yet";
    std::optional<std::string> pasted;
    std::thread paste([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pasted = make_system_clipboard()->read_text();
    });
    EXPECT_TRUE(clipboard->wait_for_fetch(seen, std::chrono::seconds(3)));
    paste.join();
    EXPECT_EQ(pasted, "sprinting");
    EXPECT_EQ(clipboard->fetches(), seen + 1);
}

}  // namespace
}  // namespace vorlane
