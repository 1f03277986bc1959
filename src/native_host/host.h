#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include "core/result.h"
#include "native_host/backend.h"
#include "native_host/frame.h"
#include "platform/data_protection.h"
#include "platform/http.h"
#include "platform/known_folders.h"
#include "platform/paused_apps.h"
#include "platform/process.h"

namespace vorlane {

// Answers framed requests from `in` on `out`, one after another, until the
// input ends, a frame is unusable or an answer cannot be written.
// `request_waiting` tells whether the next request (or the input's end) can
// be read without waiting; without it none ever counts as waiting.
void serve_native_requests(const ByteReader& in, std::FILE* out, HostBackend& backend,
                           const std::function<bool()>& request_waiting = {});

// The platform services the host's actions use.
struct HostPorts {
    const KnownFolders& folders;
    const DataProtection& protection;
    HttpClientFactory& http;
    std::function<Result<long>(const std::filesystem::path&, const std::vector<std::string>&,
                               const SpawnOptions&)>
        spawn;
    // The paused applications a new user database starts with (empty: the
    // fixed Windows list).
    std::span<const PausedAppName> paused_apps{};
};

// Opens the databases and serves standard input and output. Writes nothing
// but answer frames.
void run_native_host(const HostPorts& ports);

// The backend over the real databases, the context AI and the process port.
Result<std::unique_ptr<HostBackend>> open_host_backend(const HostPorts& ports);

}  // namespace vorlane
