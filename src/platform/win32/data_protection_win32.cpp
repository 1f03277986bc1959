// clang-format off
#include "platform/win32/win32_include.h"
#include <dpapi.h>
#include <wincrypt.h>
// clang-format on

#include <string>

#include "platform/data_protection.h"

namespace vorlane {

namespace {

// The error text of the call that just failed.
std::string last_error_text() { return win32::error_text(GetLastError()); }

DATA_BLOB blob_of(const void* data, std::size_t size) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(size);
    blob.pbData = static_cast<BYTE*>(const_cast<void*>(data));
    return blob;
}

class Win32DataProtection final : public DataProtection {
public:
    Result<Bytes> protect(std::string_view plain, std::string_view entropy) const override {
        if (plain.size() > 0x7fffffff) return make_error("the secret is too large");
        DATA_BLOB in = blob_of(plain.data(), plain.size());
        DATA_BLOB extra = blob_of(entropy.data(), entropy.size());
        DATA_BLOB out{};
        if (!CryptProtectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return make_error(last_error_text());
        Bytes sealed(out.pbData, out.pbData + out.cbData);
        // Every block DPAPI hands out is zeroed before it goes back.
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return sealed;
    }

    std::string_view mechanism() const override { return "Windows DPAPI"; }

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
