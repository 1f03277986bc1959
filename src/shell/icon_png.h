#pragma once

// The product mark as the 32 x 32 RGBA PNG of the tray icon and the default
// window icon, generated at build time from icons/vorlane.svg.

#include <string_view>

namespace vorlane {

std::string_view icon_png_32();

}  // namespace vorlane
