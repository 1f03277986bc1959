#include "app/events.h"

namespace vorlane {

std::string serialize_popover_data(const PopoverData& data) {
    std::string out =
        data.quick_search ? R"({"quick_search":true,"selection":)" : R"({"quick_search":false,"selection":)";
    out += data.selection ? captured_selection_json(*data.selection)
                                .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                          : "null";
    out += ",\"lookup\":";
    if (data.lookup)
        serialize_lookup_result(*data.lookup, out);
    else
        out += "null";
    out += '}';
    return out;
}

void emit_popover_data(Shell& shell, const PopoverData& data) {
    shell.events().emit("popover-data", serialize_popover_data(data));
}

std::string serialize_page_data(const AppSettings& settings) {
    return "{\"settings\":" + serialize_app_settings(settings) + "}";
}

void emit_settings_updated(Shell& shell, const AppSettings& settings) {
    // Before the event: a page served in between must not miss the change.
    shell.set_page_data(serialize_page_data(settings));
    shell.events().emit("settings-updated", serialize_app_settings(settings));
}

void emit_confirm_exit(Shell& shell) { shell.events().emit("confirm-exit", "null"); }

void emit_selection_detected(Shell& shell, const CapturedSelection& selection) {
    shell.events().emit("selection-detected",
                        captured_selection_json(selection).dump(
                            -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace vorlane
