#pragma once

// A fake local Ollama (its HTTP side on the loopback server, its executable a
// shell script), temporary folders standing in for the user's, and an event
// sink that can react to what it records.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ollama_setup/environment.h"
#include "platform/fake/recording_event_sink.h"
#include "support/test_http_server.h"

namespace vorlane::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = fs::temp_directory_path() /
                 ("vorlane-ollama-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class TestFolders final : public KnownFolders {
public:
    explicit TestFolders(const fs::path& root) : m_root(root) {}
    std::optional<fs::path> executable_path() const override { return m_root / "exe" / "vorlane"; }
    std::optional<fs::path> roaming_app_data() const override { return m_root / "roaming"; }
    std::optional<fs::path> local_app_data() const override {
        return has_local ? std::optional<fs::path>(m_root / "local") : std::nullopt;
    }
    std::optional<fs::path> user_programs() const override { return m_root / "programs"; }
    fs::path temp_dir() const override { return m_root / "tmp"; }
    std::optional<fs::path> home_dir() const override { return m_root / "home"; }
    bool has_local = true;

private:
    fs::path m_root;
};

// An executable script that records its arguments in `marker` when run.
inline void write_fake_ollama(const fs::path& where, const fs::path& marker) {
    fs::create_directories(where.parent_path());
    {
        std::ofstream out(where);
        out << "#!/bin/sh\necho \"$@\" > '" << marker.string() << ".part'\nmv '" << marker.string()
            << ".part' '" << marker.string() << "'\n";
    }
    fs::permissions(where, fs::perms::owner_all);
}

class FakeOllama {
public:
    using Route = std::function<TestReply(const TestRequest&)>;

    explicit FakeOllama(fs::path marker)
        : m_marker(std::move(marker)), m_server([this](const TestRequest& req) { return answer(req); }) {}

    void on(const std::string& path, Route route) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }
    std::string url() const { return m_server.base_url(); }
    std::vector<TestRequest> requests() const { return m_server.requests(); }
    std::vector<TestRequest> requests_to(const std::string& path) const {
        std::vector<TestRequest> out;
        for (auto& r : requests())
            if (r.target == path) out.push_back(r);
        return out;
    }
    bool started() const { return fs::exists(m_marker); }

    // The server answers once `running` is set or the fake executable ran.
    std::atomic<bool> running{false};
    std::vector<std::string> models{"llama3.2:1b"};

private:
    TestReply answer(const TestRequest& req) {
        Route route;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_routes.find(req.target);
            if (it != m_routes.end()) route = it->second;
        }
        if (route) return route(req);
        if (req.target == "/api/tags") {
            if (!running && !started()) return TestReply::json(503, "starting");
            nlohmann::json list = nlohmann::json::array();
            for (const auto& m : models) list.push_back({{"name", m}});
            return TestReply::json(200, nlohmann::json{{"models", list}}.dump());
        }
        return TestReply::json(404, "no route");
    }

    fs::path m_marker;
    std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    TestHttpServer m_server;
};

// Records events and lets a test act on one as it is emitted.
class ReactingEventSink final : public EventSink {
public:
    void emit(const std::string& event, const std::string& payload_json) override {
        m_record.emit(event, payload_json);
        if (react) react(nlohmann::json::parse(payload_json));
    }
    std::vector<nlohmann::json> payloads() const {
        std::vector<nlohmann::json> out;
        for (const auto& e : m_record.events()) {
            EXPECT_EQ(e.event, "ollama-progress");
            out.push_back(nlohmann::json::parse(e.payload_json));
        }
        return out;
    }
    std::vector<std::string> raw() const {
        std::vector<std::string> out;
        for (const auto& e : m_record.events()) out.push_back(e.payload_json);
        return out;
    }
    std::function<void(const nlohmann::json&)> react;

private:
    RecordingEventSink m_record;
};

// Fails to build clients with one particular time-out, to reach the client
// failure of one step.
class FailingForTimeout final : public HttpClientFactory {
public:
    FailingForTimeout(HttpClientFactory& inner, std::chrono::milliseconds timeout)
        : m_inner(inner), m_timeout(timeout) {}
    Result<std::unique_ptr<HttpClient>> create(const HttpClientOptions& options) override {
        if (options.timeout == m_timeout) return make_error("no client today");
        return m_inner.create(options);
    }

private:
    HttpClientFactory& m_inner;
    std::chrono::milliseconds m_timeout;
};

// Common fixture: folders, fake server, the Linux layout, short waits.
class OllamaFixture : public ::testing::Test {
protected:
    OllamaFixture() : folders(tmp.path()), ollama(tmp.path() / "started.txt") {}

    OllamaEnvironment env() {
        OllamaEnvironment e{*http, folders, events};
        e.platform = linux_ollama_platform();
        e.default_endpoint = ollama.url();
        e.timings.start_poll_interval = std::chrono::milliseconds(30);
        e.timings.start_polls = 150;
        e.path_variable = [this] { return path_variable; };
        return e;
    }
    fs::path exe_in_programs() const { return tmp.path() / "programs" / "bin" / "ollama"; }
    void install_fake_exe() { write_fake_ollama(exe_in_programs(), tmp.path() / "started.txt"); }

    TempDir tmp;
    TestFolders folders;
    FakeOllama ollama;
    ReactingEventSink events;
    std::unique_ptr<HttpClientFactory> http = make_system_http_client_factory();
    std::optional<std::string> path_variable;
};

}  // namespace vorlane::test
