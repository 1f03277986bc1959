// The settings' page form, the stored pill time-out and the sealed-key
// Base64: any bytes must give an answer, and whatever is accepted must write
// back to what was read.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/secret.h"
#include "db/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto settings = vorlane::deserialize_app_settings(text);
    if (settings.ok()) {
        const std::string written = vorlane::serialize_app_settings(*settings);
        auto again = vorlane::deserialize_app_settings(written);
        if (!again.ok() || vorlane::serialize_app_settings(*again) != written) std::abort();
        (void)vorlane::build_settings_json(*settings).dump();
    }

    const std::uint64_t ms = vorlane::parse_pill_auto_hide_ms(text);
    if (ms != 2800 && (ms < 1500 || ms > 5000)) std::abort();

    auto decoded = vorlane::base64_decode(text);
    if (decoded.ok() && vorlane::base64_encode(decoded->data(), decoded->size()) != text) std::abort();
    return 0;
}
