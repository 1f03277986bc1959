#include "platform/paused_apps.h"

namespace vorlane {

// Windows seeds the fixed list of image names itself.
std::span<const PausedAppName> platform_default_paused_apps() { return {}; }

}  // namespace vorlane
