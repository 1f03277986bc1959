// The clipboard port over the Win32 clipboard. Formats are named: the
// standard ids by their CF_ names, registered ones by their registered names,
// the unnamed private and GDI-object ranges as "CF_PRIVATE#n" / "CF_GDIOBJ#n",
// any other unnamed id as "#id". Text is UTF-16 under CF_UNICODETEXT here
// only; the port speaks UTF-8.
//
// Text put there to be pasted is rendered late (SetClipboardData with no
// block): the system asks our window for it with WM_RENDERFORMAT when a paste
// fetches it, which is how a swap knows the paste came. That window lives on a
// thread of its own so that a caller waiting for the fetch needs no message
// loop of its own.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "core/format.h"
#include "core/unicode.h"
#include "platform/clipboard.h"
#include "platform/win32/capture/clipboard_keeper_win32.h"
#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

struct StandardFormat {
    UINT id;
    const char* name;
};
constexpr StandardFormat kStandardFormats[] = {
    {1, "CF_TEXT"},
    {2, "CF_BITMAP"},
    {3, "CF_METAFILEPICT"},
    {4, "CF_SYLK"},
    {5, "CF_DIF"},
    {6, "CF_TIFF"},
    {7, "CF_OEMTEXT"},
    {8, "CF_DIB"},
    {9, "CF_PALETTE"},
    {10, "CF_PENDATA"},
    {11, "CF_RIFF"},
    {12, "CF_WAVE"},
    {13, "CF_UNICODETEXT"},
    {14, "CF_ENHMETAFILE"},
    {15, "CF_HDROP"},
    {16, "CF_LOCALE"},
    {17, "CF_DIBV5"},
    {0x80, "CF_OWNERDISPLAY"},
    {0x81, "CF_DSPTEXT"},
    {0x82, "CF_DSPBITMAP"},
    {0x83, "CF_DSPMETAFILEPICT"},
    {0x8E, "CF_DSPENHMETAFILE"},
};
constexpr UINT kPrivateFirst = 0x200, kGdiObjFirst = 0x300, kGdiObjLast = 0x3FF;

std::string format_name(UINT id) {
    for (const auto& f : kStandardFormats)
        if (f.id == id) return f.name;
    if (id >= kPrivateFirst && id < kGdiObjFirst) return "CF_PRIVATE#" + std::to_string(id - kPrivateFirst);
    if (id >= kGdiObjFirst && id <= kGdiObjLast) return "CF_GDIOBJ#" + std::to_string(id - kGdiObjFirst);
    if (id >= 0xC000) {
        wchar_t buffer[256];
        const int n = GetClipboardFormatNameW(id, buffer, 256);
        if (n > 0) return win32::narrow(std::wstring_view(buffer, static_cast<std::size_t>(n)));
    }
    return "#" + std::to_string(id);
}

std::optional<UINT> number_after(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 6)
        return std::nullopt;
    UINT n = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<UINT>(c - '0');
    }
    return n;
}

// The id of a format name; registers names that are not standard (the system
// gives the same id for the same name every time); 0 on failure.
UINT format_id(std::string_view name) {
    for (const auto& f : kStandardFormats)
        if (name == f.name) return f.id;
    if (auto n = number_after(name, "CF_PRIVATE#"); n && *n < kGdiObjFirst - kPrivateFirst)
        return kPrivateFirst + *n;
    if (auto n = number_after(name, "CF_GDIOBJ#"); n && *n <= kGdiObjLast - kGdiObjFirst)
        return kGdiObjFirst + *n;
    if (auto n = number_after(name, "#"); n && *n > 0 && *n < 0xC000) return *n;
    if (name.empty()) return 0;
    return RegisterClipboardFormatW(win32::widen(name).c_str());
}

// Another program may hold the clipboard for a moment; the shell's clipboard
// facility retries like the capture does.
bool open_with_retries(HWND owner) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenClipboard(owner)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    return false;
}

// A movable global block holding `size` bytes from `data`; nullptr on failure.
HGLOBAL make_block(const void* data, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(target, data, size);
    GlobalUnlock(block);
    return block;
}

// Hands a block to the clipboard, which then owns it; a refused block is ours
// to free.
bool set_block(UINT format, HGLOBAL block) {
    if (SetClipboardData(format, block)) return true;
    GlobalFree(block);
    return false;
}

HGLOBAL unicode_block(std::string_view utf8) {
    std::u16string units = unicode::utf8_to_utf16(utf8);
    units.push_back(u'\0');
    return make_block(units.data(), units.size() * sizeof(char16_t));
}

// The window that owns the clipboard while we render text late, on its own
// thread with its own message loop.
class RenderOwner {
public:
    static RenderOwner* instance() {
        static RenderOwner* owner = [] {
            auto* o = new RenderOwner();  // lives with the process, like its window
            if (!o->start()) {
                delete o;
                return static_cast<RenderOwner*>(nullptr);
            }
            return o;
        }();
        return owner;
    }

    HWND window() const { return m_window; }

    void set_pending(std::string text) {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(text);
    }

    std::uint64_t fetches() {
        std::lock_guard lock(m_mutex);
        return m_fetches;
    }

    bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, bound, [&] { return m_fetches > seen; });
    }

private:
    bool start() {
        std::promise<HWND> made;
        auto future = made.get_future();
        std::thread([this, &made] { run(made); }).detach();
        m_window = future.get();
        return m_window != nullptr;
    }

    void run(std::promise<HWND>& made) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &RenderOwner::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VorlaneClipboardOwner";
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
        if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        made.set_value(hwnd);
        if (!hwnd) return;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The clipboard is open by the program that asks; we only hand the block.
    void render(bool count) {
        std::lock_guard lock(m_mutex);
        if (!m_pending) return;
        if (HGLOBAL block = unicode_block(*m_pending)) (void)set_block(CF_UNICODETEXT, block);
        if (count) {
            ++m_fetches;
            m_cv.notify_all();
        }
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<RenderOwner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) {
            switch (message) {
                case WM_RENDERFORMAT:
                    if (wparam == CF_UNICODETEXT) self->render(true);
                    return 0;
                case WM_RENDERALLFORMATS:  // the window goes: what we still owe is rendered now
                    if (OpenClipboard(hwnd)) {
                        if (GetClipboardOwner() == hwnd) self->render(false);
                        CloseClipboard();
                    }
                    return 0;
                case WM_DESTROYCLIPBOARD: {
                    std::lock_guard lock(self->m_mutex);
                    self->m_pending.reset();
                    return 0;
                }
                default:
                    break;
            }
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    HWND m_window = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::optional<std::string> m_pending;
    std::uint64_t m_fetches = 0;
};

class Win32ClipboardSession final : public ClipboardSession {
public:
    ~Win32ClipboardSession() override { CloseClipboard(); }

    std::vector<std::string> formats() override {
        std::vector<std::string> list;
        UINT format = 0;
        while ((format = EnumClipboardFormats(format)) != 0) list.push_back(format_name(format));
        return list;
    }

    std::optional<std::size_t> data_size(std::string_view format) override {
        HANDLE handle = GetClipboardData(format_id(format));
        if (!handle) return std::nullopt;
        return GlobalSize(handle);
    }

    std::optional<ClipboardBytes> read(std::string_view format) override {
        HANDLE handle = GetClipboardData(format_id(format));
        if (!handle) return std::nullopt;
        const SIZE_T size = GlobalSize(handle);
        const void* data = GlobalLock(handle);
        if (!data) return std::nullopt;
        ClipboardBytes bytes(static_cast<const char*>(data), size);
        GlobalUnlock(handle);
        return bytes;
    }

    bool empty() override { return EmptyClipboard() != 0; }

    bool write(std::string_view format, const ClipboardBytes& bytes) override {
        const UINT id = format_id(format);
        if (id == 0) return false;
        HGLOBAL block = make_block(bytes.data(), bytes.size());
        return block && set_block(id, block);
    }

    bool write_text(std::string_view utf8) override {
        RenderOwner* owner = RenderOwner::instance();
        if (owner && GetClipboardOwner() == owner->window()) {
            owner->set_pending(std::string(utf8));
            SetClipboardData(CF_UNICODETEXT, nullptr);  // rendered when a paste asks
            return true;
        }
        HGLOBAL block = unicode_block(utf8);
        return block && set_block(CF_UNICODETEXT, block);
    }
};

class Win32Clipboard final : public Clipboard {
public:
    // Opened for our render window, so that emptying makes it the owner that
    // late text needs; without that window, with no owner window.
    std::unique_ptr<ClipboardSession> open() override {
        RenderOwner* owner = RenderOwner::instance();
        if (!OpenClipboard(owner ? owner->window() : nullptr)) return nullptr;
        return std::make_unique<Win32ClipboardSession>();
    }

    std::uint32_t sequence_number() override { return GetClipboardSequenceNumber(); }

    std::optional<std::string> read_text() override {
        if (!open_with_retries(nullptr)) return std::nullopt;
        std::optional<std::string> text;
        if (HANDLE handle = GetClipboardData(CF_UNICODETEXT)) {
            const SIZE_T units = GlobalSize(handle) / sizeof(char16_t);
            if (const auto* data = static_cast<const char16_t*>(GlobalLock(handle))) {
                std::size_t length = 0;
                while (length < units && data[length] != 0) ++length;
                text = unicode::utf16_to_utf8(std::u16string_view(data, length));
                GlobalUnlock(handle);
            }
        }
        CloseClipboard();
        return text;
    }

    Status write_text(std::string_view text) override {
        if (!open_with_retries(nullptr)) return make_error(win32::error_text(GetLastError()));
        Status status;
        if (!EmptyClipboard()) {
            status = make_error(win32::error_text(GetLastError()));
        } else if (HGLOBAL block = unicode_block(text); !block) {
            status = make_error(win32::error_text(GetLastError()));
        } else if (!set_block(CF_UNICODETEXT, block)) {
            status = make_error(win32::error_text(GetLastError()));
        }
        CloseClipboard();
        return status;
    }

    std::uint64_t fetches() override {
        RenderOwner* owner = RenderOwner::instance();
        return owner ? owner->fetches() : 0;
    }

    // Without the render window the text was put there whole and no fetch
    // can be seen: the paste is taken to have come, as before.
    bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) override {
        RenderOwner* owner = RenderOwner::instance();
        return !owner || owner->wait_for_fetch(seen, bound);
    }

    // The keeper restores it as restore_clipboard does (marks included).
    std::uint64_t keep_outside(std::span<const ClipboardEntry> saved) override {
        std::vector<keeper::KeptFormatView> formats;
        formats.reserve(saved.size());
        for (const auto& entry : saved) formats.push_back({entry.format, {}, 8, entry.bytes});
        return win32::program_keeper().keep(formats);
    }

    void release_kept(std::uint64_t id) override { win32::program_keeper().release(id); }
};

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<Win32Clipboard>(); }

}  // namespace vorlane
