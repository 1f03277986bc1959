#include "native_host/mode.h"

#include "native_host/names.h"

#include <string_view>

namespace vorlane {
namespace {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool selects_host_mode(std::string_view arg) {
    std::string lower = ascii_lower(arg);
    std::string_view text = lower;
    return text == "--native-host" || text.starts_with(kChromeExtensionScheme) || text == ascii_lower(kFirefoxAddonId) ||
           text.ends_with(kFirefoxManifestName) || text.ends_with(kChromiumManifestName);
}

}  // namespace

bool is_native_host_invocation(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (selects_host_mode(args[i]))
            return true;
    return false;
}

}  // namespace vorlane
