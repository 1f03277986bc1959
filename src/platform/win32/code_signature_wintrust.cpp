#include "platform/code_signature.h"

#include "platform/win32/win32_include.h"

// Order matters: each of these needs the one before.
#include <wincrypt.h>

#include <wintrust.h>

#include <softpub.h>

#include "core/format.h"

namespace vorlane {
namespace {

// The signer's simple display name (the certificate's common name).
Result<std::string> signer_name(const std::wstring& file) {
    HCERTSTORE store = nullptr;
    HCRYPTMSG msg = nullptr;
    DWORD encoding = 0, content = 0, format = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &content, &format, &store, &msg,
                          nullptr))
        return make_error(win32::error_text(GetLastError()));
    std::string name;
    DWORD size = 0;
    CryptMsgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size);
    std::vector<unsigned char> info_bytes(size);
    if (size && CryptMsgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, info_bytes.data(), &size)) {
        auto* info = reinterpret_cast<CMSG_SIGNER_INFO*>(info_bytes.data());
        CERT_INFO wanted{};
        wanted.Issuer = info->Issuer;
        wanted.SerialNumber = info->SerialNumber;
        PCCERT_CONTEXT cert =
            CertFindCertificateInStore(store, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
        if (cert) {
            wchar_t buf[512];
            DWORD n = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, buf, 512);
            if (n > 1) name = win32::narrow(std::wstring_view(buf, n - 1));
            CertFreeCertificateContext(cert);
        }
    }
    CryptMsgClose(msg);
    CertCloseStore(store, 0);
    if (name.empty()) return make_error(std::string("the signer's certificate could not be read"));
    return name;
}

}  // namespace

Status verify_code_signer(const std::filesystem::path& file,
                          const std::vector<std::string>& expected_signers) {
    std::wstring wide = file.wstring();
    WINTRUST_FILE_INFO file_info{};
    file_info.cbStruct = sizeof file_info;
    file_info.pcwszFilePath = wide.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file_info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status != ERROR_SUCCESS) {
        if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN ||
            status == TRUST_E_PROVIDER_UNKNOWN)
            return make_error(std::string("the file is not signed"));
        return make_error(
            fill("the signature is not valid ({})", win32::error_text(static_cast<DWORD>(status))));
    }
    const auto name = VORLANE_TRY(signer_name(wide));
    for (const auto& expected : expected_signers)
        if (name == expected) return {};
    return make_error(fill("it is signed by \"{}\", not by the vendor", name));
}

}  // namespace vorlane
