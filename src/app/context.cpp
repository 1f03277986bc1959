#include "app/context.h"

#include "core/version.h"

namespace vorlane {

ApplicationContext build_application_context(const AssetTable* page, std::string window_icon_png) {
    ApplicationContext context;
    context.identity = {
        "Vorlane", std::string(kAppVersion), kAppIdentifier, "vorlane",
        "Vorlane \u2014 Cross-Platform System-Tray Dictionary, Synonym Swapper & Context Meaning "
        "Utility"};

    WindowDefinition pill;
    pill.label = "pill";
    pill.title = "Vorlane Pill";
    pill.width = 44;
    pill.height = 44;
    pill.focused = false;
    // The pill must never take the focus from the application the text is in.
    pill.focusable = false;
    pill.transparent = true;
    pill.always_on_top = true;
    pill.skip_taskbar = true;

    WindowDefinition popover;
    popover.label = "popover";
    popover.title = "Vorlane Lookup";
    popover.width = 376;
    popover.height = 420;
    popover.focused = true;
    popover.transparent = true;
    popover.always_on_top = true;
    popover.skip_taskbar = true;
    popover.sized_by_page = true;

    WindowDefinition dashboard;
    dashboard.label = "dashboard";
    dashboard.title = "Vorlane";
    dashboard.width = 920;
    dashboard.height = 620;
    dashboard.center = true;
    dashboard.visible = true;
    dashboard.focused = true;
    dashboard.maximizable = false;
    dashboard.shadow = true;

    context.windows = {pill, popover, dashboard};
    context.entry = "index.html";
    context.assets = page;
    context.bridge_labels = {"pill", "popover", "dashboard"};
    context.window_icon_png = std::move(window_icon_png);
    return context;
}

}  // namespace vorlane
