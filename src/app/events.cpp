#include "app/events.h"

namespace vorlane {

std::string serialize_popover_data(const PopoverData& data) {
    PageJson out = PageJson::object();
    out["quick_search"] = data.quick_search;
    out["selection"] = data.selection ? captured_selection_json(*data.selection) : PageJson();
    out["lookup"] = data.lookup ? lookup_result_tree<PageJson>(*data.lookup) : PageJson();
    return compact_json(out);
}

void emit_popover_data(Shell& shell, const PopoverData& data) {
    shell.events().emit(kPopoverDataEvent, serialize_popover_data(data));
}

std::string serialize_page_data(const AppSettings& settings) {
    PageJson out = PageJson::object();
    out["settings"] = app_settings_tree<PageJson>(settings);
    return compact_json(out);
}

void emit_settings_updated(Shell& shell, const AppSettings& settings) {
    // Before the event: a page served in between must not miss the change.
    shell.set_page_data(serialize_page_data(settings));
    shell.events().emit("settings-updated", serialize_app_settings(settings));
}

void emit_confirm_exit(Shell& shell) { shell.events().emit("confirm-exit", "null"); }

void emit_selection_detected(Shell& shell, const CapturedSelection& selection) {
    shell.events().emit("selection-detected", compact_json(captured_selection_json(selection)));
}

}  // namespace vorlane
