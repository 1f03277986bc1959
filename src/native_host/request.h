#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace vorlane {

// Deeper nesting is refused before it can exhaust the stack of the writer.
inline constexpr int kMaxRequestDepth = 128;

struct NativeRequest {
    std::optional<HostJson> id;  // absent or null: no id
    std::string action;
    HostJson payload;  // null when absent
};

// Reads a frame body as a request: an object with the keys id, action and
// payload (others ignored, none of these three twice) or the array
// [id, action, payload]. The error is the reader's description.
Result<NativeRequest> read_native_request(std::string_view body);

}  // namespace vorlane
