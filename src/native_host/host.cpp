#include "native_host/host.h"

#include "native_host/actions.h"
#include "native_host/request.h"
#include "native_host/response.h"

#include <new>

namespace vorlane {

void serve_native_requests(const ByteReader& in, std::FILE* out, HostBackend& backend,
                           const std::function<bool()>& request_waiting) {
    const std::function<bool()> never = [] { return false; };
    const std::function<bool()>& waiting = request_waiting ? request_waiting : never;
    for (;;) {
        // Memory running out while a request is read ends the host cleanly
        // (its frame cannot be skipped unread); once read, it only fails
        // that request.
        FrameRead frame;
        try {
            frame = read_frame(in);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (frame.end != FrameEnd::none) return;
        Result<NativeRequest> request = make_error("not enough memory to read the request");
        try {
            request = read_native_request(frame.body);
        } catch (const std::bad_alloc&) {
        }
        frame.body = {};
        NativeResponse response =
            request
                ? dispatch_native_action(request->action, request->payload, request->id, backend)
                : make_error_response("INVALID_JSON", "Malformed request: " + request.error(), std::nullopt);
        auto body = serialize_within_browser_limit(response);
        if (body && !write_frame(out, *body)) return;
        backend.after_answer(waiting);
    }
}

}  // namespace vorlane
