#include "platform/clipboard.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/format.h"
#include "core/unicode.h"
#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

// Another program may hold the clipboard for a moment; the shell's clipboard
// facility retries like the capture does.
bool open_with_retries() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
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

class Win32ClipboardSession final : public ClipboardSession {
public:
    ~Win32ClipboardSession() override { CloseClipboard(); }

    std::vector<std::uint32_t> formats() override {
        std::vector<std::uint32_t> list;
        UINT format = 0;
        while ((format = EnumClipboardFormats(format)) != 0) list.push_back(format);
        return list;
    }

    std::optional<std::size_t> data_size(std::uint32_t format) override {
        HANDLE handle = GetClipboardData(format);
        if (!handle) return std::nullopt;
        return GlobalSize(handle);
    }

    std::optional<ClipboardBytes> read(std::uint32_t format) override {
        HANDLE handle = GetClipboardData(format);
        if (!handle) return std::nullopt;
        const SIZE_T size = GlobalSize(handle);
        const void* data = GlobalLock(handle);
        if (!data) return std::nullopt;
        ClipboardBytes bytes(static_cast<const char*>(data), size);
        GlobalUnlock(handle);
        return bytes;
    }

    bool empty() override { return EmptyClipboard() != 0; }

    bool write(std::uint32_t format, const ClipboardBytes& bytes) override {
        HGLOBAL block = make_block(bytes.data(), bytes.size());
        return block && set_block(format, block);
    }
};

class Win32Clipboard final : public Clipboard {
public:
    std::unique_ptr<ClipboardSession> open() override {
        if (!OpenClipboard(nullptr)) return nullptr;
        return std::make_unique<Win32ClipboardSession>();
    }

    std::uint32_t register_format(std::string_view name) override {
        return RegisterClipboardFormatW(win32::widen(name).c_str());
    }

    std::uint32_t sequence_number() override { return GetClipboardSequenceNumber(); }

    std::optional<std::string> read_text() override {
        if (!open_with_retries()) return std::nullopt;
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
        if (!open_with_retries()) return make_error(win32::error_text(GetLastError()));
        Status status;
        std::u16string units = unicode::utf8_to_utf16(text);
        units.push_back(u'\0');
        if (!EmptyClipboard()) {
            status = make_error(win32::error_text(GetLastError()));
        } else if (HGLOBAL block = make_block(units.data(), units.size() * sizeof(char16_t)); !block) {
            status = make_error(win32::error_text(GetLastError()));
        } else if (!set_block(CF_UNICODETEXT, block)) {
            status = make_error(win32::error_text(GetLastError()));
        }
        CloseClipboard();
        return status;
    }
};

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<Win32Clipboard>(); }

}  // namespace vorlane
