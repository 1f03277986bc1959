#include "native_host/response.h"

#include "core/format.h"

namespace vorlane {

NativeResponse make_success_response(HostJson data, std::optional<HostJson> id) {
    NativeResponse response;
    response.id = std::move(id);
    response.ok = true;
    response.data = std::move(data);
    return response;
}

NativeResponse make_error_response(std::string_view code, std::string error, std::optional<HostJson> id,
                                   std::optional<HostJson> data) {
    NativeResponse response;
    response.id = std::move(id);
    response.ok = false;
    response.code = std::string(code);
    response.error = std::move(error);
    response.data = std::move(data);
    return response;
}

NativeResponse make_error_response_text(std::string_view code, std::string_view error,
                                        std::optional<HostJson> id, std::optional<HostJson> data) {
    return make_error_response(code, std::string(error), std::move(id), std::move(data));
}

void write_optional_json_field(std::string& out, std::string_view name,
                               const std::optional<HostJson>& value) {
    if (!value) return;
    if (out.size() > 1) out.push_back(',');
    out.push_back('"');
    out.append(name);
    out.append("\":");
    append_compact_json(out, *value);
}

Result<std::string> serialize_native_response(const NativeResponse& response) {
    std::string out;
    out.reserve(128);
    try {
        out.push_back('{');
        write_optional_json_field(out, "id", response.id);
        if (out.size() > 1) out.push_back(',');
        out.append(response.ok ? "\"ok\":true" : "\"ok\":false");
        auto text_field = [&](std::string_view name, const std::optional<std::string>& text) {
            if (text) write_optional_json_field(out, name, HostJson(*text));
        };
        text_field("code", response.code);
        text_field("error", response.error);
        write_optional_json_field(out, "data", response.data);
        out.push_back('}');
    } catch (const std::exception& error) {
        return make_error(error.what());
    }
    return out;
}

std::optional<std::string> serialize_within_browser_limit(const NativeResponse& response) {
    auto body = serialize_native_response(response);
    if (!body) return std::nullopt;
    if (body->size() <= kMaxAnswerBytes) return std::move(body).value();
    std::string why = fill("Answer too large for the browser: {} bytes (the limit is {} bytes).",
                           body->size(), kMaxAnswerBytes);
    auto fallback = serialize_native_response(make_error_response("RESPONSE_TOO_LARGE", why, response.id));
    if (fallback && fallback->size() <= kMaxAnswerBytes) return std::move(fallback).value();
    // The echoed id alone is too long: answer without it.
    auto bare = serialize_native_response(make_error_response("RESPONSE_TOO_LARGE", why, std::nullopt));
    if (!bare) return std::nullopt;
    return std::move(bare).value();
}

}  // namespace vorlane
