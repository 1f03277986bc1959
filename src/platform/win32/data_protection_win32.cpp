#include <windows.h>
#include <dpapi.h>
#include <wincrypt.h>

#include <string>

#include "core/format.h"
#include "platform/data_protection.h"

namespace vorlane {

namespace {

std::string last_error_text() {
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (n != 0 && text != nullptr) {
        int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr, nullptr);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
            out.pop_back();
    }
    LocalFree(text);
    if (out.empty())
        out = fill("error {}", static_cast<unsigned long>(code));
    return out;
}

DATA_BLOB blob_of(const void* data, std::size_t size) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(size);
    blob.pbData = static_cast<BYTE*>(const_cast<void*>(data));
    return blob;
}

class Win32DataProtection final : public DataProtection {
public:
    Result<Bytes> protect(std::string_view plain, std::string_view entropy) const override {
        if (plain.size() > 0x7fffffff)
            return make_error("the secret is too large");
        DATA_BLOB in = blob_of(plain.data(), plain.size());
        DATA_BLOB extra = blob_of(entropy.data(), entropy.size());
        DATA_BLOB out{};
        if (!CryptProtectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return make_error(last_error_text());
        Bytes sealed(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return sealed;
    }

    Result<Bytes> unprotect(const Bytes& blob, std::string_view entropy) const override {
        DATA_BLOB in = blob_of(blob.data(), blob.size());
        DATA_BLOB extra = blob_of(entropy.data(), entropy.size());
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return make_error(last_error_text());
        Bytes plain(out.pbData, out.pbData + out.cbData);
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }
};

}  // namespace

std::unique_ptr<DataProtection> make_system_data_protection(const KnownFolders&) {
    return std::make_unique<Win32DataProtection>();
}

}  // namespace vorlane
