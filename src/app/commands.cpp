#include "app/commands.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "ai_context/explain.h"
#include "ai_context/records.h"
#include "ai_context/rewrite.h"
#include "app/arguments.h"
#include "app/events.h"
#include "app/presentation.h"
#include "app/shortcut.h"
#include "app/update_check.h"
#include "core/format.h"
#include "core/json.h"
#include "core/unicode.h"
#include "db/lookup.h"
#include "db/secret.h"
#include "db/settings.h"
#include "db/user_data.h"
#include "ollama_setup/install.h"
#include "ollama_setup/models.h"
#include "ollama_setup/progress.h"
#include "ollama_setup/status.h"
#include "swapper/swap.h"
#include "window_ext/running_apps.h"

namespace vorlane {

namespace {

// What a command body answers: compact JSON text, or the error text.
using Answer = Result<std::string>;

const Answer kNull = std::string("null");

Answer status_answer(const Status& status) {
    VORLANE_TRY(status);
    return kNull;
}

// A path as UTF-8 text; an unpaired UTF-16 unit (Windows) becomes U+FFFD.
std::string path_text(const std::filesystem::path& path) {
    if constexpr (sizeof(std::filesystem::path::value_type) == 2) {
        const auto& native = path.native();
        return unicode::utf16_to_utf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
    } else {
        return path.string();
    }
}

struct Context {
    const AppServices& services;
    AppState* state;  // nullptr for commands that take none
    std::shared_ptr<AppState> shared;
    const CommandArgs& args;
    CommandDispatcher& dispatcher;
    const std::filesystem::path& userdata() const { return state->db_state->userdata_path; }
};

template <typename T>
Answer serialized(Result<T> result, std::string (*write)(const T&)) {
    return write(VORLANE_TRY(std::move(result)));
}

void send_settings_read_back(Context& c) {
    if (auto settings = load_settings(c.userdata())) emit_settings_updated(c.services.shell, *settings);
}

// ---- settings, key, link and exit

Answer get_settings(Context& c) { return serialized(load_settings(c.userdata()), serialize_app_settings); }

Answer save_settings(Context& c, SaveSettingsArgs& a) {
    AppSettings& settings = a.settings;
    VORLANE_TRY(store_settings(c.userdata(), settings, c.services.protection));
    settings.ai_api_key.clear();  // stored sealed; nothing below needs the key
    // The switches, the tray's mark and the pill are the main loop's. The
    // shortcut and the start-at-login entry are changed here instead: they
    // wait on the X server and the disk, which the main loop never may.
    c.services.shell.post([&services = c.services, state = c.shared, pill = settings.trigger_pill,
                           ctrl_right_click = settings.trigger_ctrl_right_click,
                           double_copy = settings.trigger_double_copy] {
        auto& triggers = *state->triggers;
        triggers.trigger_pill.store(pill);
        triggers.trigger_ctrl_right_click.store(ctrl_right_click);
        triggers.trigger_double_copy.store(double_copy);
        if (auto item = state->pill_menu_item()) (void)item->set_checked(!pill);
        if (!pill)
            if (auto* window = services.shell.window(kPillLabel)) hide_window(*window);
    });
    register_global_shortcut(c.services, *c.state, settings.global_shortcut);
    auto& autostart = c.services.shell.autostart();
    (void)(settings.launch_at_startup ? autostart.enable() : autostart.disable());
    send_settings_read_back(c);
    return kNull;
}

Answer set_ai_api_key(Context& c) {
    auto key = c.args.secret_text("apiKey");
    if (!key) return std::move(key).take_error();
    const std::string_view trimmed = unicode::trim_white_space(*key);
    if (holds_control_characters(trimmed)) return make_error(kApiKeyControlCharacters);
    if (trimmed.empty()) {
        VORLANE_TRY(delete_api_key(c.userdata()));
    } else {
        const std::string sealed = VORLANE_TRY(seal_secret(c.services.protection, trimmed));
        VORLANE_TRY(store_sealed_api_key(c.userdata(), sealed));
    }
    send_settings_read_back(c);
    return kNull;
}

Answer clear_ai_api_key(Context& c) {
    VORLANE_TRY(delete_api_key(c.userdata()));
    send_settings_read_back(c);
    return kNull;
}

Answer open_external_url(Context& c, OpenExternalUrlArgs& a) {
    const std::string trimmed(unicode::trim_white_space(a.url));
    if (!trimmed.starts_with("https://") && !trimmed.starts_with("mailto:"))
        return make_error("Only HTTPS or mailto URLs can be opened.");
    if (auto opened = c.services.shell.open_url(trimmed); !opened)
        return make_error(fill("Failed to open browser: {}", opened.error()));
    return kNull;
}

Answer quit_app(Context& c) {
    if (c.dispatcher.on_quit)
        c.dispatcher.on_quit();
    else
        c.services.shell.request_exit(0);
    return kNull;
}

// ---- data

Answer lookup_word(Context& c, LookupWordArgs& a) {
    std::string out;
    serialize_lookup_result(VORLANE_TRY(lookup_text(*c.state->db_state, a.word)), out);
    return out;
}

Answer toggle_stow_word(Context& c, ToggleStowWordArgs& a) {
    const bool stowed = VORLANE_TRY(toggle_stowed_entry(c.userdata(), a.word, a.selected_pos, a.definition,
                                                        a.synonyms, a.context_sentence, a.source_app));
    return std::string(stowed ? "true" : "false");
}

Answer list_stowed_words(Context& c, ListStowedWordsArgs& a) {
    return serialized(query_stowed_words(c.userdata(), a.search), serialize_stowed_words);
}

Answer delete_stowed_word(Context& c, RowIdArgs& a) {
    return status_answer(delete_stowed_word_by_id(c.userdata(), a.id));
}

Answer list_blacklisted(Context& c) {
    return serialized(list_blacklisted_apps(c.userdata()), serialize_blacklisted_apps);
}

Answer add_blacklisted(Context& c, AddBlacklistedAppArgs& a) {
    return status_answer(add_blacklisted_app(c.userdata(), a.process_name, a.display_name));
}

Answer remove_blacklisted(Context& c, RemoveBlacklistedAppArgs& a) {
    return status_answer(remove_blacklisted_app(c.userdata(), a.process_name));
}

Answer list_recent(Context& c) {
    return serialized(query_recent_lookups(c.userdata()), serialize_recent_lookups);
}

Answer clear_recent(Context& c) { return status_answer(clear_recent_lookups(c.userdata())); }

Answer list_custom(Context& c) { return serialized(list_custom_words(c.userdata()), serialize_custom_words); }

Answer upsert_custom(Context& c, UpsertCustomWordArgs& a) {
    return status_answer(save_custom_word(*c.state->db_state, a.word, a.pos, a.definition, a.synonyms));
}

Answer delete_custom(Context& c, RowIdArgs& a) {
    return status_answer(delete_custom_word(c.userdata(), a.id));
}

Answer get_lexicon_stats(Context& c) {
    return serialize_lexicon_stats(query_lexicon_stats(*c.state->db_state));
}

Answer get_portable_info(Context& c) {
    PageJson out;
    out["is_portable"] = c.state->db_state->is_portable;
    out["data_path"] = path_text(c.state->db_state->userdata_path);
    return compact_json(out);
}

// ---- windows and clipboard

Answer hide_pill(Context& c) {
    c.state->set_last_selection(std::nullopt);
    if (auto* pill = c.services.shell.window(kPillLabel)) hide_window(*pill);
    return kNull;
}

Answer hide_popover(Context& c) {
    if (auto* popover = c.services.shell.window(kPopoverLabel)) hide_window(*popover);
    return kNull;
}

Answer open_popover_from_pill(Context& c) {
    if (auto selection = c.state->take_last_selection())
        show_popover_for_selection(c.services, *c.state, std::move(*selection));
    else
        show_quick_search_popover(c.services, *c.state);
    return kNull;
}

Answer open_quick_lookup(Context& c) {
    // The presentation reads and writes only the popover's shown time.
    show_quick_search_popover(c.services, *c.state);
    return kNull;
}

Answer open_dashboard(Context& c, OpenDashboardArgs& a) {
    if (!c.services.shell.window(kDashboardLabel)) return kNull;
    bring_dashboard_forward(c.services.shell);
    if (a.tab) c.services.shell.events().emit("dashboard-tab", compact_json(PageJson(*a.tab)));
    return kNull;
}

Answer set_popover_pinned(Context& c, SetPopoverPinnedArgs& a) {
    c.state->popover_pinned.store(a.pinned);
    return kNull;
}

Answer resize_popover_height(Context& c, ResizePopoverHeightArgs& a) {
    const auto clamped =
        static_cast<std::int32_t>(std::clamp<std::uint32_t>(a.height, kPopoverMinHeight, kPopoverMaxHeight));
    if (auto* popover = c.services.shell.window(kPopoverLabel))
        popover->set_inner_size(kPopoverWidth, clamped);
    return kNull;
}

Answer copy_to_clipboard(Context& c, CopyToClipboardArgs& a) {
    return status_answer(c.services.clipboard.write_text(a.text));
}

Answer list_running(Context& c) {
    return compact_json(running_apps_json(list_running_apps(c.services.windows)));
}

Answer swap(Context& c, SwapWordArgs& a) {
    // Queued behind other work, a swap may come up once the exit was decided:
    // started then, it could be cut off before the clipboard is restored.
    if (c.services.clipboard_work && c.services.clipboard_work->closing())
        return make_error("Vorlane is closing");
    ClipboardWork::Scope busy(c.services.clipboard_work);
    const SwapDevices devices = c.services.swap_devices();
    ShellWindow* popover = c.services.shell.window(kPopoverLabel);
    SwapPlan plan = plan_swap(devices.windows, a.target_hwnd, a.is_editable, a.keep_selected.value_or(false),
                              c.state->popover_pinned.load());
    plan.margins = c.state->card_margins_for(plan.target_hwnd, a.original_word);
    if (plan.hide_popover && popover) hide_window(*popover);
    const SwapResult result = VORLANE_TRY(swap_word(devices, plan, a.original_word, a.replacement));
    return compact_json(swap_result_json(result));
}

Answer cancel_ollama(Context&) {
    cancel_ollama_task();
    return kNull;
}

// ---- tasks

OllamaEnvironment ollama_environment(const AppServices& services) {
    return OllamaEnvironment{services.http, services.folders, services.shell.events()};
}

Answer check_update(Context& c) {
    return serialized(check_app_update(c.services.http, c.services.release_service), serialize_update_info);
}

Answer explain(Context& c, ExplainInContextArgs& a) {
    auto settings = load_settings_with_api_key(*c.state->db_state, c.services.protection);
    if (!settings) return std::move(settings).take_error();
    auto explanation = explain_with_provider(*settings, a.word, a.context_sentence, a.source_app,
                                             AiTransport{c.services.http});
    return serialized(std::move(explanation), serialize_context_explanation);
}

Answer rewrite(Context& c, RewritePhraseArgs& a) {
    auto settings = load_settings_with_api_key(*c.state->db_state, c.services.protection);
    if (!settings) return std::move(settings).take_error();
    auto result = rewrite_with_provider(*settings, a.phrase, a.style, AiTransport{c.services.http});
    return serialized(std::move(result), serialize_rewrite_result);
}

Answer ollama_status(Context& c, OllamaEndpointArgs& a) {
    return serialize_ollama_status(probe_ollama_status(a.endpoint, ollama_environment(c.services)));
}

Answer ollama_start(Context& c, OllamaEndpointArgs& a) {
    return serialized(start_ollama_service(a.endpoint, ollama_environment(c.services)),
                      serialize_ollama_status);
}

Answer ollama_install(Context& c, OllamaEndpointArgs& a) {
    return serialized(install_ollama(a.endpoint, ollama_environment(c.services)), serialize_ollama_status);
}

Answer ollama_pull(Context& c, OllamaModelArgs& a) {
    return serialized(pull_ollama_model(a.endpoint, a.model, ollama_environment(c.services)),
                      serialize_ollama_status);
}

Answer ollama_delete(Context& c, OllamaModelArgs& a) {
    return serialized(delete_ollama_model(a.endpoint, a.model, ollama_environment(c.services)),
                      serialize_ollama_status);
}

// Main: at once on the main thread (window operations, which are quick).
// Data, Clipboard, System: in call order on that purpose's serial worker, so
// that waiting for a database lock, a clipboard owner or a large window list
// never holds up the windows. Task: on a thread of its own.
enum class Runs { Main, Data, Clipboard, System, Task };

// A command with page arguments: they are read whole into their record
// first, so that nothing of the command runs on a malformed call.
template <typename Args, Answer (*body)(Context&, Args&)>
Answer with_args(Context& c) {
    Args args = VORLANE_TRY(Args::read(c.args));
    return body(c, args);
}

struct Command {
    std::string_view name;
    bool needs_state;
    Runs runs;
    Answer (*body)(Context&);
};

constexpr Command kCommands[] = {
    {"lookup_word", true, Runs::Data, with_args<LookupWordArgs, lookup_word>},
    {"hide_pill", true, Runs::Main, hide_pill},
    {"hide_popover", false, Runs::Main, hide_popover},
    {"swap_word", true, Runs::Clipboard, with_args<SwapWordArgs, swap>},
    {"copy_to_clipboard", false, Runs::Clipboard, with_args<CopyToClipboardArgs, copy_to_clipboard>},
    {"toggle_stow_word", true, Runs::Data, with_args<ToggleStowWordArgs, toggle_stow_word>},
    {"list_stowed_words", true, Runs::Data, with_args<ListStowedWordsArgs, list_stowed_words>},
    {"delete_stowed_word", true, Runs::Data, with_args<RowIdArgs, delete_stowed_word>},
    {"list_blacklisted_apps", true, Runs::Data, list_blacklisted},
    {"add_blacklisted_app", true, Runs::Data, with_args<AddBlacklistedAppArgs, add_blacklisted>},
    {"remove_blacklisted_app", true, Runs::Data, with_args<RemoveBlacklistedAppArgs, remove_blacklisted>},
    {"resize_popover_height", false, Runs::Main, with_args<ResizePopoverHeightArgs, resize_popover_height>},
    {"list_recent_lookups", true, Runs::Data, list_recent},
    {"clear_recent_lookups", true, Runs::Data, clear_recent},
    {"list_custom_words", true, Runs::Data, list_custom},
    {"upsert_custom_word", true, Runs::Data, with_args<UpsertCustomWordArgs, upsert_custom>},
    {"delete_custom_word", true, Runs::Data, with_args<RowIdArgs, delete_custom>},
    {"get_portable_info", true, Runs::Main, get_portable_info},
    {"open_popover_from_pill", true, Runs::Data, open_popover_from_pill},
    {"open_quick_lookup", true, Runs::Main, open_quick_lookup},
    {"open_dashboard", false, Runs::Main, with_args<OpenDashboardArgs, open_dashboard>},
    {"set_popover_pinned", true, Runs::Main, with_args<SetPopoverPinnedArgs, set_popover_pinned>},
    {"list_running_apps", false, Runs::System, list_running},
    {"get_lexicon_stats", true, Runs::Data, get_lexicon_stats},
    {"get_settings", true, Runs::Data, get_settings},
    {"save_settings", true, Runs::Data, with_args<SaveSettingsArgs, save_settings>},
    {"set_ai_api_key", true, Runs::Data, set_ai_api_key},
    {"clear_ai_api_key", true, Runs::Data, clear_ai_api_key},
    {"open_external_url", false, Runs::Main, with_args<OpenExternalUrlArgs, open_external_url>},
    {"quit_app", false, Runs::Main, quit_app},
    {"cancel_ollama_task", false, Runs::Main, cancel_ollama},
    {"check_app_update", false, Runs::Task, check_update},
    {"explain_in_context", true, Runs::Task, with_args<ExplainInContextArgs, explain>},
    {"rewrite_phrase", true, Runs::Task, with_args<RewritePhraseArgs, rewrite>},
    {"check_ollama_status", false, Runs::Task, with_args<OllamaEndpointArgs, ollama_status>},
    {"start_ollama", false, Runs::Task, with_args<OllamaEndpointArgs, ollama_start>},
    {"install_ollama", false, Runs::Task, with_args<OllamaEndpointArgs, ollama_install>},
    {"pull_ollama_model", false, Runs::Task, with_args<OllamaModelArgs, ollama_pull>},
    {"delete_ollama_model", false, Runs::Task, with_args<OllamaModelArgs, ollama_delete>},
};
static_assert(std::size(kCommands) == 39);

void serve(const Command& command, const AppServices& services, CommandDispatcher& dispatcher,
           const std::string& name, nlohmann::json& args, Responder& responder) {
    // Every body and every answer walks its arguments; a page that nests
    // them without end is answered at once and nothing runs.
    if (nested_deeper_than(args, kMaxArgumentDepth)) {
        responder.reject(nested_too_deep_text(name));
        return;
    }
    std::shared_ptr<AppState> state;
    if (command.needs_state) {
        state = dispatcher.state();
        if (!state) {
            responder.reject(state_not_managed_text(name));
            return;
        }
    }
    const CommandArgs reader(name, args);
    Context context{services, state.get(), state, reader, dispatcher};
    Answer answer = make_error("");
    try {
        answer = command.body(context);
    } catch (const std::bad_alloc&) {
        answer = make_error("Out of memory");
    } catch (const std::exception& e) {
        answer = make_error(e.what());
    }
    if (answer)
        responder.resolve_json(std::move(answer).value());
    else
        responder.reject(answer.error());
}

}  // namespace

bool TaskRuntime::spawn(std::function<void()> task) {
    try {
        std::thread(std::move(task)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::string state_not_managed_text(std::string_view command) {
    return fill("state not managed for command `{}`: the program is still starting", std::string(command));
}

void CommandDispatcher::set_state(std::shared_ptr<AppState> state) {
    // The program's own data work queues with the page's data commands.
    if (state) state->set_data_work([this](std::function<void()>& work) { return m_data.post(work); });
    std::lock_guard lock(m_state_lock);
    m_state = std::move(state);
}

std::shared_ptr<AppState> CommandDispatcher::state() const {
    std::lock_guard lock(m_state_lock);
    return m_state;
}

CommandDispatcher::~CommandDispatcher() {
    if (auto kept = state()) kept->set_data_work(nullptr);
}

bool CommandDispatcher::handle_invoke(Invocation& call) {
    const Command* command = nullptr;
    for (const auto& c : kCommands)
        if (c.name == call.command) command = &c;
    if (!command) return false;
    if (command->runs == Runs::Main) {
        serve(*command, m_services, *this, call.command, call.args, call.responder);
        return true;
    }
    auto job = std::make_shared<Invocation>(std::move(call));
    std::function<void()> work = [this, command, job] {
        serve(*command, m_services, *this, job->command, job->args, job->responder);
    };
    SerialWorker* worker = nullptr;
    switch (command->runs) {
        case Runs::Data:
            worker = &m_data;
            break;
        case Runs::Clipboard:
            worker = &m_clipboard;
            break;
        case Runs::System:
            worker = &m_system;
            break;
        default:
            break;
    }
    const bool started = worker ? worker->post(work) : m_tasks.spawn(std::move(work));
    if (!started) job->responder.reject("Could not start a task for this command");
    return true;
}

SerialWorker::~SerialWorker() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    // Destroyed here, outside the lock: each answers its call as dropped.
    dropped.clear();
}

bool SerialWorker::post(std::function<void()>& job) {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return false;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    m_jobs.push_back(std::move(job));
    m_wake.notify_one();
    return true;
}

void SerialWorker::run() {
#if defined(__linux__)
    (void)pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
#endif
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

}  // namespace vorlane
