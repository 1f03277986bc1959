// The host over the real program: the databases, the context AI and the
// desktop executable. Kept apart from the loop so the fuzz target and the
// tests can serve requests without any of them.

#include "core/json.h"
#include "native_host/host.h"
#include "native_host/response.h"

#include "ai_context/explain.h"
#include "ai_context/rewrite.h"
#include "core/format.h"
#include "db/database.h"
#include "db/locations.h"
#include "db/lookup.h"
#include "db/pending_history.h"
#include "db/records.h"
#include "db/settings.h"
#include "db/user_connections.h"
#include "db/user_data.h"
#include "platform/host_registration.h"

namespace vorlane {
namespace {

class ProgramBackend final : public HostBackend {
public:
    ProgramBackend(const HostPorts& ports, DbState state)
        : m_ports(ports), m_db(std::move(state)), m_history(m_db.userdata_path) {}
    // The browser closed the channel: leave userdata.db holding everything.
    ~ProgramBackend() override {
        m_history.write();
        finish_user_database(m_db.userdata_path);
    }
    void after_answer(const std::function<bool()>& request_waiting) override {
        m_history.write(request_waiting);
    }

    AppSettings settings_or_defaults() override {
        auto settings = load_settings(m_db.userdata_path);
        return settings ? std::move(settings).value() : build_default_settings();
    }
    HostJson settings_json(const AppSettings& settings) override { return build_settings_json(settings); }
    HostJson lexicon_stats() override { return build_lexicon_stats_json(query_lexicon_stats(m_db)); }
    Result<HostJson> lookup(const std::string& word, const std::optional<std::string>& context) override;
    Result<bool> toggle_stow(const StowRequest& r) override {
        return toggle_stowed_entry(m_db.userdata_path, r.word, r.selected_pos, r.definition, r.synonyms,
                                   r.context_sentence, r.source_app);
    }
    Result<HostJson> list_stowed(const std::optional<std::string>& search) override {
        // The answer is cut to what the browser accepts: rows past that are
        // never read, so a large vault costs no more than a full answer.
        // An item too large to fit alone is left out by the cut and not counted.
        HostJson items = HostJson::array();
        std::size_t bytes = 0;
        VORLANE_TRY(for_each_stowed_word(m_db.userdata_path, search, [&](StowedWord&& w) {
            HostJson item = build_stowed_word_json(w);
            const std::size_t size = compact_json(item).size();
            if (size <= kMaxAnswerBytes) bytes += size + 1;
            items.push_back(std::move(item));
            return bytes <= kMaxAnswerBytes;
        }));
        return items;
    }
    Result<HostJson> list_recent() override {
        m_history.write();  // this host's own look-ups are in the list
        return build_recent_lookups_json(VORLANE_TRY(query_recent_lookups(m_db.userdata_path)));
    }
    Status delete_stowed(std::int64_t id) override {
        return delete_stowed_word_by_id(m_db.userdata_path, id);
    }
    Result<AppSettings> settings_with_api_key() override {
        return load_settings_with_api_key(m_db, m_ports.protection);
    }
    Result<HostJson> explain(const AppSettings& settings, const std::string& word,
                             const std::optional<std::string>& context_sentence,
                             const std::string& source_app) override;
    Result<HostJson> rewrite(const AppSettings& settings, const std::string& phrase,
                             const std::string& style) override;

    Status launch_desktop() override {
        auto exe = m_ports.folders.executable_path();
        if (!exe)
            return make_error("Could not locate Vorlane executable: the executable's path is not available");
        // Detached, and on the null device: our standard output is the
        // browser's channel and must carry nothing but answer frames.
        SpawnOptions options;
        options.detached = true;
        options.null_stdio = true;
        options.no_window = false;
        if (auto started = m_ports.spawn(*exe, {}, options); !started)
            return make_error(fill("Could not launch Vorlane desktop app: {}", started.error()));
        return {};
    }

private:
    const HostPorts& m_ports;
    DbState m_db;
    // Look-ups are answered before their history is written.
    PendingHistory m_history;
};

Result<HostJson> ProgramBackend::lookup(const std::string& word, const std::optional<std::string>& context) {
    return build_lookup_result_json(VORLANE_TRY(lookup_text(
        m_db, word, context ? std::optional<std::string_view>(*context) : std::nullopt, &m_history)));
}
// The context-AI requests run to their end on the host's one thread; requests
// that arrive meanwhile wait in the pipe.
Result<HostJson> ProgramBackend::explain(const AppSettings& settings, const std::string& word,
                                         const std::optional<std::string>& context_sentence,
                                         const std::string& source_app) {
    return build_context_explanation_json(VORLANE_TRY(
        explain_with_provider(settings, word, context_sentence, source_app, AiTransport{m_ports.http})));
}

Result<HostJson> ProgramBackend::rewrite(const AppSettings& settings, const std::string& phrase,
                                         const std::string& style) {
    return build_rewrite_result_json(
        VORLANE_TRY(rewrite_with_provider(settings, phrase, style, AiTransport{m_ports.http})));
}

}  // namespace

Result<std::unique_ptr<HostBackend>> open_host_backend(const HostPorts& ports) {
    auto state = VORLANE_TRY(
        open_databases(ports.folders, find_lexicon_path(ports.folders, std::nullopt), ports.paused_apps));
    return std::unique_ptr<HostBackend>(std::make_unique<ProgramBackend>(ports, std::move(state)));
}

void run_native_host(const HostPorts& ports) {
    auto backend = open_host_backend(ports);
    if (!backend) {
        auto body =
            serialize_native_response(make_error_response("DB_INIT_FAILED", backend.error(), std::nullopt));
        if (body) (void)write_frame(stdout, *body);
        return;
    }
    serve_native_requests(stream_reader(stdin), stdout, **backend, &native_host_request_waiting);
}

}  // namespace vorlane
