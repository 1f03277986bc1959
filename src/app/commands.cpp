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
#include "app/data_commands.h"
#include "app/events.h"
#include "app/presentation.h"
#include "app/shortcut.h"
#include "app/update_check.h"
#include "core/format.h"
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
#include "window_ext/placement.h"
#include "window_ext/running_apps.h"

namespace vorlane {

namespace {

// What a command body answers: compact JSON text, or the error text.
using Answer = Result<std::string>;

const Answer kNull = std::string("null");

Answer status_answer(const Status& status) {
    if (!status) return make_error(status.error());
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

std::string compact(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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
    if (!result) return std::move(result).take_error();
    return write(*result);
}

void send_settings_read_back(Context& c) {
    if (auto settings = load_settings(c.userdata())) emit_settings_updated(c.services.shell, *settings);
}

// ---- settings, key, link and exit

Answer get_settings(Context& c) { return serialized(load_settings(c.userdata()), serialize_app_settings); }

Answer save_settings(Context& c) {
    auto settings = c.args.settings("settings");
    if (!settings) return std::move(settings).take_error();
    VORLANE_TRY(store_settings(c.userdata(), *settings, c.services.protection));
    // The switches, the tray's mark and the pill are the main loop's. The
    // shortcut and the start-at-login entry are changed here instead: they
    // wait on the X server and the disk, which the main loop never may.
    c.services.shell.post([&services = c.services, state = c.shared, pill = settings->trigger_pill,
                           ctrl_right_click = settings->trigger_ctrl_right_click,
                           double_copy = settings->trigger_double_copy] {
        auto& triggers = *state->triggers;
        triggers.trigger_pill.store(pill);
        triggers.trigger_ctrl_right_click.store(ctrl_right_click);
        triggers.trigger_double_copy.store(double_copy);
        if (auto item = state->pill_menu_item()) (void)item->set_checked(!pill);
        if (!pill)
            if (auto* window = services.shell.window(kPillLabel)) hide_window(*window);
    });
    register_global_shortcut(c.services, *c.state, settings->global_shortcut);
    auto& autostart = c.services.shell.autostart();
    (void)(settings->launch_at_startup ? autostart.enable() : autostart.disable());
    send_settings_read_back(c);
    return kNull;
}

Answer set_ai_api_key(Context& c) {
    auto key = c.args.text("apiKey");
    if (!key) return std::move(key).take_error();
    std::string trimmed(unicode::trim_white_space(*key));
    std::fill(key->begin(), key->end(), '\0');
    if (holds_control_characters(trimmed)) {
        secure_zero(trimmed.data(), trimmed.size());
        return make_error(kApiKeyControlCharacters);
    }
    if (trimmed.empty()) {
        VORLANE_TRY(delete_api_key(c.userdata()));
    } else {
        auto sealed = seal_secret(c.services.protection, trimmed);
        if (!sealed) return std::move(sealed).take_error();
        VORLANE_TRY(store_sealed_api_key(c.userdata(), *sealed));
    }
    send_settings_read_back(c);
    return kNull;
}

Answer clear_ai_api_key(Context& c) {
    VORLANE_TRY(delete_api_key(c.userdata()));
    send_settings_read_back(c);
    return kNull;
}

Answer open_external_url(Context& c) {
    auto url = c.args.text("url");
    if (!url) return std::move(url).take_error();
    const std::string trimmed(unicode::trim_white_space(*url));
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

Answer lookup_word(Context& c) {
    auto word = c.args.text("word");
    if (!word) return std::move(word).take_error();
    auto result = lookup_text(*c.state->db_state, *word);
    if (!result) return std::move(result).take_error();
    std::string out;
    serialize_lookup_result(*result, out);
    return out;
}

Answer toggle_stow_word(Context& c) {
    auto word = c.args.text("word");
    if (!word) return std::move(word).take_error();
    auto pos = c.args.optional_text("selectedPos");
    if (!pos) return std::move(pos).take_error();
    auto definition = c.args.text("definition");
    if (!definition) return std::move(definition).take_error();
    auto synonyms = c.args.texts("synonyms");
    if (!synonyms) return std::move(synonyms).take_error();
    auto context = c.args.optional_text("contextSentence");
    if (!context) return std::move(context).take_error();
    auto source = c.args.optional_text("sourceApp");
    if (!source) return std::move(source).take_error();
    auto stowed = toggle_stowed_entry(c.userdata(), *word, *pos, *definition, *synonyms, *context, *source);
    if (!stowed) return std::move(stowed).take_error();
    return std::string(*stowed ? "true" : "false");
}

Answer list_stowed_words(Context& c) {
    auto search = c.args.optional_text("search");
    if (!search) return std::move(search).take_error();
    return serialized(query_stowed_words(c.userdata(), *search), serialize_stowed_words);
}

Answer delete_stowed_word(Context& c) {
    auto id = c.args.int64("id");
    if (!id) return std::move(id).take_error();
    return status_answer(delete_stowed_word_by_id(c.userdata(), *id));
}

Answer list_blacklisted(Context& c) {
    return serialized(list_blacklisted_apps(c.userdata()), serialize_blacklisted_apps);
}

Answer add_blacklisted(Context& c) {
    auto name = c.args.text("processName");
    if (!name) return std::move(name).take_error();
    auto display = c.args.optional_text("displayName");
    if (!display) return std::move(display).take_error();
    return status_answer(add_blacklisted_app(c.userdata(), *name, *display));
}

Answer remove_blacklisted(Context& c) {
    auto name = c.args.text("processName");
    if (!name) return std::move(name).take_error();
    return status_answer(remove_blacklisted_app(c.userdata(), *name));
}

Answer list_recent(Context& c) {
    return serialized(query_recent_lookups(c.userdata()), serialize_recent_lookups);
}

Answer clear_recent(Context& c) { return status_answer(clear_recent_lookups(c.userdata())); }

Answer list_custom(Context& c) { return serialized(list_custom_words(c.userdata()), serialize_custom_words); }

Answer upsert_custom(Context& c) {
    auto word = c.args.text("word");
    if (!word) return std::move(word).take_error();
    auto pos = c.args.text("pos");
    if (!pos) return std::move(pos).take_error();
    auto definition = c.args.text("definition");
    if (!definition) return std::move(definition).take_error();
    auto synonyms = c.args.texts("synonyms");
    if (!synonyms) return std::move(synonyms).take_error();
    return status_answer(save_custom_word(*c.state->db_state, *word, *pos, *definition, *synonyms));
}

Answer delete_custom(Context& c) {
    auto id = c.args.int64("id");
    if (!id) return std::move(id).take_error();
    return status_answer(delete_custom_word(c.userdata(), *id));
}

Answer get_lexicon_stats(Context& c) {
    return serialize_lexicon_stats(query_lexicon_stats(*c.state->db_state));
}

Answer get_portable_info(Context& c) {
    nlohmann::ordered_json out;
    out["is_portable"] = c.state->db_state->is_portable;
    out["data_path"] = path_text(c.state->db_state->userdata_path);
    return compact(out);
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

Answer open_dashboard(Context& c) {
    auto tab = c.args.optional_text("tab");
    if (!tab) return std::move(tab).take_error();
    if (!c.services.shell.window(kDashboardLabel)) return kNull;
    bring_dashboard_forward(c.services.shell);
    if (*tab) c.services.shell.events().emit("dashboard-tab", compact(nlohmann::ordered_json(**tab)));
    return kNull;
}

Answer set_popover_pinned(Context& c) {
    auto pinned = c.args.boolean("pinned");
    if (!pinned) return std::move(pinned).take_error();
    c.state->popover_pinned.store(*pinned);
    return kNull;
}

Answer resize_popover_height(Context& c) {
    auto height = c.args.uint32("height");
    if (!height) return std::move(height).take_error();
    const auto clamped =
        static_cast<std::int32_t>(std::clamp<std::uint32_t>(*height, kPopoverMinHeight, kPopoverMaxHeight));
    if (auto* popover = c.services.shell.window(kPopoverLabel))
        popover->set_inner_size(kPopoverWidth, clamped);
    return kNull;
}

Answer copy_to_clipboard(Context& c) {
    auto text = c.args.text("text");
    if (!text) return std::move(text).take_error();
    return status_answer(c.services.clipboard.write_text(*text));
}

Answer list_running(Context& c) { return compact(running_apps_json(list_running_apps(c.services.windows))); }

Answer swap(Context& c) {
    auto hwnd = c.args.int64("targetHwnd");
    if (!hwnd) return std::move(hwnd).take_error();
    auto original = c.args.text("originalWord");
    if (!original) return std::move(original).take_error();
    auto replacement = c.args.text("replacement");
    if (!replacement) return std::move(replacement).take_error();
    auto editable = c.args.boolean("isEditable");
    if (!editable) return std::move(editable).take_error();
    auto keep = c.args.optional_boolean("keepSelected");
    if (!keep) return std::move(keep).take_error();
    // Queued behind other work, a swap may come up once the exit was decided:
    // started then, it could be cut off before the clipboard is restored.
    if (c.services.clipboard_work && c.services.clipboard_work->closing())
        return make_error("Vorlane is closing");
    ClipboardWork::Scope busy(c.services.clipboard_work);
    auto result = swap_word(c.services.swap_devices(), c.services.shell.window(kPopoverLabel),
                            c.state->popover_pinned.load(), *hwnd, *original, *replacement, *editable,
                            keep->value_or(false));
    if (!result) return std::move(result).take_error();
    return compact(swap_result_json(*result));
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

Answer explain(Context& c) {
    auto word = c.args.text("word");
    if (!word) return std::move(word).take_error();
    auto context = c.args.optional_text("contextSentence");
    if (!context) return std::move(context).take_error();
    auto source = c.args.optional_text("sourceApp");
    if (!source) return std::move(source).take_error();
    auto settings = load_settings_with_api_key(*c.state->db_state, c.services.protection);
    if (!settings) return std::move(settings).take_error();
    auto explanation =
        explain_with_provider(*settings, *word, *context, *source, AiTransport{c.services.http});
    std::fill(settings->ai_api_key.begin(), settings->ai_api_key.end(), '\0');
    return serialized(std::move(explanation), serialize_context_explanation);
}

Answer rewrite(Context& c) {
    auto phrase = c.args.text("phrase");
    if (!phrase) return std::move(phrase).take_error();
    auto style = c.args.text("style");
    if (!style) return std::move(style).take_error();
    auto settings = load_settings_with_api_key(*c.state->db_state, c.services.protection);
    if (!settings) return std::move(settings).take_error();
    auto result = rewrite_with_provider(*settings, *phrase, *style, AiTransport{c.services.http});
    std::fill(settings->ai_api_key.begin(), settings->ai_api_key.end(), '\0');
    return serialized(std::move(result), serialize_rewrite_result);
}

Answer ollama_status(Context& c) {
    auto endpoint = c.args.text("endpoint");
    if (!endpoint) return std::move(endpoint).take_error();
    return serialize_ollama_status(probe_ollama_status(*endpoint, ollama_environment(c.services)));
}

Answer ollama_start(Context& c) {
    auto endpoint = c.args.text("endpoint");
    if (!endpoint) return std::move(endpoint).take_error();
    return serialized(start_ollama_service(*endpoint, ollama_environment(c.services)),
                      serialize_ollama_status);
}

Answer ollama_install(Context& c) {
    auto endpoint = c.args.text("endpoint");
    if (!endpoint) return std::move(endpoint).take_error();
    return serialized(install_ollama(*endpoint, ollama_environment(c.services)), serialize_ollama_status);
}

Answer ollama_pull(Context& c) {
    auto endpoint = c.args.text("endpoint");
    if (!endpoint) return std::move(endpoint).take_error();
    auto model = c.args.text("model");
    if (!model) return std::move(model).take_error();
    return serialized(pull_ollama_model(*endpoint, *model, ollama_environment(c.services)),
                      serialize_ollama_status);
}

Answer ollama_delete(Context& c) {
    auto endpoint = c.args.text("endpoint");
    if (!endpoint) return std::move(endpoint).take_error();
    auto model = c.args.text("model");
    if (!model) return std::move(model).take_error();
    return serialized(delete_ollama_model(*endpoint, *model, ollama_environment(c.services)),
                      serialize_ollama_status);
}

// Main: at once on the main thread (window operations, which are quick).
// Data, Clipboard, System: in call order on that purpose's serial worker, so
// that waiting for a database lock, a clipboard owner or a large window list
// never holds up the windows. Task: on a thread of its own.
enum class Runs { Main, Data, Clipboard, System, Task };

struct Command {
    std::string_view name;
    bool needs_state;
    Runs runs;
    Answer (*body)(Context&);
};

constexpr Command kCommands[] = {
    {"lookup_word", true, Runs::Data, lookup_word},
    {"hide_pill", true, Runs::Main, hide_pill},
    {"hide_popover", false, Runs::Main, hide_popover},
    {"swap_word", true, Runs::Clipboard, swap},
    {"copy_to_clipboard", false, Runs::Clipboard, copy_to_clipboard},
    {"toggle_stow_word", true, Runs::Data, toggle_stow_word},
    {"list_stowed_words", true, Runs::Data, list_stowed_words},
    {"delete_stowed_word", true, Runs::Data, delete_stowed_word},
    {"list_blacklisted_apps", true, Runs::Data, list_blacklisted},
    {"add_blacklisted_app", true, Runs::Data, add_blacklisted},
    {"remove_blacklisted_app", true, Runs::Data, remove_blacklisted},
    {"resize_popover_height", false, Runs::Main, resize_popover_height},
    {"list_recent_lookups", true, Runs::Data, list_recent},
    {"clear_recent_lookups", true, Runs::Data, clear_recent},
    {"list_custom_words", true, Runs::Data, list_custom},
    {"upsert_custom_word", true, Runs::Data, upsert_custom},
    {"delete_custom_word", true, Runs::Data, delete_custom},
    {"get_portable_info", true, Runs::Main, get_portable_info},
    {"open_popover_from_pill", true, Runs::Data, open_popover_from_pill},
    {"open_quick_lookup", true, Runs::Main, open_quick_lookup},
    {"open_dashboard", false, Runs::Main, open_dashboard},
    {"set_popover_pinned", true, Runs::Main, set_popover_pinned},
    {"list_running_apps", false, Runs::System, list_running},
    {"get_lexicon_stats", true, Runs::Data, get_lexicon_stats},
    {"get_settings", true, Runs::Data, get_settings},
    {"save_settings", true, Runs::Data, save_settings},
    {"set_ai_api_key", true, Runs::Data, set_ai_api_key},
    {"clear_ai_api_key", true, Runs::Data, clear_ai_api_key},
    {"open_external_url", false, Runs::Main, open_external_url},
    {"quit_app", false, Runs::Main, quit_app},
    {"cancel_ollama_task", false, Runs::Main, cancel_ollama},
    {"check_app_update", false, Runs::Task, check_update},
    {"explain_in_context", true, Runs::Task, explain},
    {"rewrite_phrase", true, Runs::Task, rewrite},
    {"check_ollama_status", false, Runs::Task, ollama_status},
    {"start_ollama", false, Runs::Task, ollama_start},
    {"install_ollama", false, Runs::Task, ollama_install},
    {"pull_ollama_model", false, Runs::Task, ollama_pull},
    {"delete_ollama_model", false, Runs::Task, ollama_delete},
};
static_assert(std::size(kCommands) == 39);

void serve(const Command& command, const AppServices& services, CommandDispatcher& dispatcher,
           const std::string& name, const nlohmann::json& args, Responder& responder) {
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
