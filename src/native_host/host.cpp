#include "native_host/host.h"

#include "native_host/actions.h"
#include "native_host/request.h"
#include "native_host/response.h"

namespace vorlane {

void serve_native_requests(const ByteReader& in, std::FILE* out, HostBackend& backend) {
    for (;;) {
        FrameRead frame = read_frame(in);
        if (frame.end != FrameEnd::none)
            return;
        auto request = read_native_request(frame.body);
        frame.body = {};
        NativeResponse response =
            request ? dispatch_native_action(request->action, request->payload, request->id, backend)
                    : make_error_response("INVALID_JSON", "Malformed request: " + request.error(), std::nullopt);
        auto body = serialize_within_browser_limit(response);
        if (!body)
            continue;
        if (!write_frame(out, *body))
            return;
    }
}

void run_native_host(const KnownFolders& folders) {
    auto backend = open_host_backend(folders);
    if (!backend) {
        auto body = serialize_native_response(make_error_response("DB_INIT_FAILED", backend.error(), std::nullopt));
        if (body)
            (void)write_frame(stdout, *body);
        return;
    }
    serve_native_requests(stream_reader(stdin), stdout, **backend);
}

}  // namespace vorlane
