#pragma once

// The fixed description of the desktop application: its identity, its three
// windows and the page they load.

#include "core/version.h"
#include "shell/shell.h"

namespace vorlane {

ApplicationContext build_application_context(const AssetTable* page, std::string window_icon_png);

}  // namespace vorlane
