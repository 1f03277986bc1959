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

}  // namespace vorlane
