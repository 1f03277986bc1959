#include "app/shortcut.h"

#include <thread>

#include "app/event_dispatcher.h"
#include "core/format.h"
#include "core/unicode.h"

namespace vorlane {

void register_global_shortcut(const AppServices& services, AppState& state, std::string_view text) {
    auto& service = services.shell.shortcuts();
    (void)service.unregister_all();
    const std::string trimmed(unicode::trim_white_space(text));
    if (trimmed.empty()) return;
    auto accelerator = parse_accelerator(trimmed);
    Status registered = accelerator
                            ? service.register_shortcut(*accelerator,
                                                        [&services, &state](ShortcutState event) {
                                                            on_global_shortcut(services, state, event);
                                                        })
                            : Status(Error{accelerator.error()});
    if (!registered)
        services.output.status(
            fill("[Vorlane] Failed to register global shortcut '{}': {}", trimmed, registered.error()));
}

void on_global_shortcut(const AppServices& services, AppState& state, ShortcutState event) {
    if (event != ShortcutState::Pressed) return;
    if (state.is_capture_paused(services.clock.now())) return;
    // Without a thread to be had this press is dropped.
    (void)services.start_thread([&services, &state] { run_shortcut_capture(services, state); });
}

}  // namespace vorlane
