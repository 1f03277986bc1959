#include "app/setup.h"

#include <optional>
#include <thread>

#include "app/event_dispatcher.h"
#include "app/events.h"
#include "app/presentation.h"
#include "app/shortcut.h"
#include "app/tray.h"
#include "capture/hook_state.h"
#include "db/locations.h"
#include "db/settings.h"
#include "native_host/registration.h"

namespace vorlane {

namespace {
constexpr std::chrono::milliseconds kClipboardWorkGrace{1000};
}  // namespace

Result<std::shared_ptr<AppState>> setup_app(const AppServices& services, const std::string& tray_icon_png) {
    Shell& shell = services.shell;
    const auto resources = shell.resource_dir();
    auto opened = open_databases(services.folders, find_lexicon_path(services.folders, resources),
                                 services.default_paused_apps);
    if (!opened) return make_error("Failed to initialize Vorlane databases: " + opened.error());
    auto db = std::make_shared<DbState>(std::move(opened).value());

    if (auto registered = register_native_host(services.folders, services.browsers, services.output.warn);
        !registered)
        services.output.warn("Native messaging host registration skipped: " + registered.error());

    auto loaded = load_settings(db->userdata_path);
    const AppSettings settings = loaded ? std::move(loaded).value() : build_default_settings();
    // The pages draw their first frame with them, without asking.
    shell.set_page_data(serialize_page_data(settings));

    auto triggers = std::make_shared<TriggerFlags>();
    triggers->paused.store(false);
    triggers->trigger_pill.store(settings.trigger_pill);
    triggers->trigger_ctrl_right_click.store(settings.trigger_ctrl_right_click);
    triggers->trigger_double_copy.store(settings.trigger_double_copy);
    auto state = std::make_shared<AppState>(db, triggers, services.clock.now());
    AppState& shared = *state;

    // Window styles (non-activating top-most pill, tool windows) are part of
    // the windows' definitions, applied by the shell when it creates them.
    if (shell.window(kPopoverLabel))
        shell.set_window_event_handler(kPopoverLabel, [&services, &shared](const WindowEvent& event) {
            return on_popover_window_event(services, shared, event);
        });
    if (auto* dashboard = shell.window(kDashboardLabel)) {
        shell.set_window_event_handler(kDashboardLabel, [&shell](const WindowEvent& event) {
            return on_dashboard_window_event(shell, event);
        });
        dashboard->show(true);
        dashboard->set_focus();
    }
    warm_up_card_with_a_sample(shell, db);

    VORLANE_TRY(build_tray(services, shared, settings.trigger_pill, tray_icon_png));
    register_global_shortcut(services, shared, settings.global_shortcut);

    auto [sender, receiver] = make_trigger_channel(services.clock);
    services.hooks.start(process_hook_state(std::move(sender), triggers, services.input, services.clock));
    services.output.status(kReadyLine);
    // Without the thread gestures are never served; the rest still works.
    auto channel_end = std::make_shared<TriggerReceiver>(std::move(receiver));
    (void)services.start_thread([&services, &shared, channel_end] {
        run_event_dispatcher(services, shared, std::move(*channel_end));
    });
    return state;
}

void finish_clipboard_work(const AppServices& services) {
    if (services.clipboard_work) (void)services.clipboard_work->drain(kClipboardWorkGrace);
    if (services.late_copies) services.late_copies->wait();
}

int run_app(const AppServices& services, const std::vector<std::string>& args,
            const ApplicationContext& context, const std::string& tray_icon_png) {
    Shell& shell = services.shell;
    const bool first = shell.claim_single_instance(
        context.identity.identifier, args,
        [&shell](std::vector<std::string>, std::string) { bring_dashboard_forward(shell); });
    if (!first) return 0;

    TaskRuntime tasks;
    CommandDispatcher dispatcher(services, tasks);
    dispatcher.on_quit = [&shell] { shell.request_exit(0); };
    shell.set_warning_handler(services.output.warn);
    if (auto built =
            shell.build(context, [&dispatcher](Invocation& call) { return dispatcher.handle_invoke(call); });
        !built) {
        const std::string message = "error while running Vorlane: " + built.error();
        services.output.fatal(message);
        shell.show_fatal_error(message);
        return 1;
    }
    // The state lives to the end of the process: detached threads hold it.
    static std::shared_ptr<AppState> kept;
    std::optional<std::string> failure;
    const int status = shell.run([&]() -> Status {
        auto state = setup_app(services, tray_icon_png);
        if (!state) {
            failure = state.error();
            return std::move(state).take_error();
        }
        kept = *state;
        dispatcher.set_state(*state);
        return {};
    });
    // Printed by the shell as the loop ended; shown too, once nothing else runs.
    if (failure) shell.show_fatal_error(*failure);
    finish_clipboard_work(services);
    return status;
}

}  // namespace vorlane
