#include "native_host/mode.h"
#include "core/ascii.h"

#include "native_host/names.h"

#include <string_view>

namespace vorlane {
namespace {

bool selects_host_mode(std::string_view arg) {
    std::string lower = ascii::to_lower(arg);
    std::string_view text = lower;
    return text == "--native-host" || text.starts_with(kChromeExtensionScheme) ||
           text == ascii::to_lower(kFirefoxAddonId) || text.ends_with(kFirefoxManifestName) ||
           text.ends_with(kChromiumManifestName);
}

}  // namespace

bool is_native_host_invocation(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (selects_host_mode(args[i])) return true;
    return false;
}

}  // namespace vorlane
