#include "core/secret_text.h"

#include <nlohmann/json.hpp>

#include "core/secret_json.h"

namespace vorlane {

void secure_zero(void* data, std::size_t size) {
    auto* p = static_cast<volatile unsigned char*>(data);
    while (size-- > 0) *p++ = 0;
}

void wipe_text(std::string& text) {
    text.resize(text.capacity());
    secure_zero(text.data(), text.size());
    text.clear();
}

nlohmann::json parse_json_wiping(std::string_view text) {
    // The reader keeps the current token's text in two buffers of its own
    // and frees them unwiped. Read as the middle element of an array framed
    // by two strings as long as the whole text, those buffers are grown by
    // the first frame before any token of the text (so they never move away
    // from a partial copy) and overwritten by the last one before they go.
    const std::size_t frame = text.size() + 1;
    SecretText framed;
    framed.reserve(2 * frame + text.size() + 10);
    auto append_frame = [&] {
        framed += '"';
        for (std::size_t i = 0; i < frame; ++i) framed += 'x';
        framed += '"';
    };
    framed += '[';
    append_frame();
    framed += ',';
    framed += text;
    framed += ',';
    append_frame();
    framed += ']';
    nlohmann::json read = nlohmann::json::parse(framed.view(), nullptr, false);
    if (!read.is_array() || read.size() != 3) return nlohmann::json(nlohmann::json::value_t::discarded);
    return std::move(read[1]);
}

}  // namespace vorlane
