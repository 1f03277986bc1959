#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace vorlane {

// Chromium drops any message from a host that is longer than 1 MiB.
inline constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

struct NativeResponse {
    std::optional<HostJson> id;
    bool ok = false;
    std::optional<std::string> code;
    std::optional<std::string> error;
    std::optional<HostJson> data;
};

NativeResponse make_success_response(HostJson data, std::optional<HostJson> id);
NativeResponse make_error_response(std::string_view code, std::string error, std::optional<HostJson> id,
                                   std::optional<HostJson> data = std::nullopt);
NativeResponse make_error_response_text(std::string_view code, std::string_view error,
                                        std::optional<HostJson> id,
                                        std::optional<HostJson> data = std::nullopt);

// Writes `"name":value` after a comma, only when the value is present.
void write_optional_json_field(std::string& out, std::string_view name, const std::optional<HostJson>& value);

// The compact answer: keys id, ok, code, error, data in that order, absent ones left out.
Result<std::string> serialize_native_response(const NativeResponse& response);

// The serialized answer, or, when it is longer than the browser accepts, an
// answer saying so (with the request's id while that still fits); nothing
// when the answer cannot be serialized at all.
std::optional<std::string> serialize_within_browser_limit(const NativeResponse& response);

}  // namespace vorlane
