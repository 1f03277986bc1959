#include "platform/fake/fake_data_protection.h"

#include <functional>

namespace vorlane {

namespace {
constexpr std::uint8_t kMarker[] = {'F', 'D', 'P', '1'};

std::uint8_t entropy_tag(std::string_view entropy) {
    return static_cast<std::uint8_t>(std::hash<std::string_view>{}(entropy)&0xFF);
}
}  // namespace

Result<Bytes> FakeDataProtection::protect(std::string_view plain, std::string_view entropy) const {
    ++protect_calls;
    if (during_protect) during_protect();
    entropies.emplace_back(entropy);
    if (fail_protect) return make_error("The fake protection refuses.");
    Bytes blob(std::begin(kMarker), std::end(kMarker));
    blob.push_back(m_user);
    blob.push_back(entropy_tag(entropy));
    for (char c : plain)
        blob.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ m_user ^ 0xA5));
    return blob;
}

Result<Bytes> FakeDataProtection::unprotect(const Bytes& blob, std::string_view entropy) const {
    entropies.emplace_back(entropy);
    if (fail_unprotect) return make_error("The fake protection refuses.");
    if (blob.size() < 6 || !std::equal(std::begin(kMarker), std::end(kMarker), blob.begin()) ||
        blob[4] != m_user || blob[5] != entropy_tag(entropy))
        return make_error("The data is invalid.");
    Bytes plain;
    for (std::size_t i = 6; i < blob.size(); ++i)
        plain.push_back(static_cast<std::uint8_t>(blob[i] ^ m_user ^ 0xA5));
    return plain;
}

}  // namespace vorlane
