#pragma once

// A deterministic stand-in for the platform's data protection: the blob is a
// marker, the entropy's length and the plain bytes XOR-ed with a per-instance
// "user" byte, so another instance (another user) or other entropy fails to
// open it. Failures can be switched on, and the plain texts seen are kept.

#include <functional>
#include <string>
#include <vector>

#include "platform/data_protection.h"

namespace vorlane {

class FakeDataProtection final : public DataProtection {
public:
    explicit FakeDataProtection(std::uint8_t user = 0x5A) : m_user(user) {}

    Result<Bytes> protect(std::string_view plain, std::string_view entropy) const override;
    Result<Bytes> unprotect(const Bytes& blob, std::string_view entropy) const override;
    std::string_view mechanism() const override { return mechanism_name; }

    std::string mechanism_name = "Fake sealing";
    bool fail_protect = false;
    bool fail_unprotect = false;
    // Every entropy value passed in, in call order.
    mutable std::vector<std::string> entropies;
    mutable int protect_calls = 0;
    // Runs inside each protect call: another process acting meanwhile.
    std::function<void()> during_protect;

private:
    std::uint8_t m_user;
};

}  // namespace vorlane
