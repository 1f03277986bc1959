// Feeds arbitrary bytes to the host's loop as its standard input: frames,
// lengths, request JSON, payload fields. Every answer must be a whole frame
// whose body is a JSON answer object, and nothing else may be written.

#include "native_host/frame.h"
#include "native_host/host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using vorlane::HostJson;

class CannedBackend final : public vorlane::HostBackend {
public:
    vorlane::AppSettings settings_or_defaults() override { return {}; }
    HostJson settings_json(const vorlane::AppSettings& s) override { return HostJson{{"theme", s.theme}}; }
    HostJson lexicon_stats() override { return HostJson{{"word_count", 1}}; }
    vorlane::Result<HostJson> lookup(const std::string& word, const std::optional<std::string>&) override {
        return HostJson{{"query", word}};
    }
    vorlane::Result<bool> toggle_stow(const vorlane::StowRequest& request) override {
        return request.synonyms.size() % 2 == 0;
    }
    vorlane::Result<HostJson> list_stowed(const std::optional<std::string>& search) override {
        if (search && search->size() > 3)
            return vorlane::make_error(*search);  // error texts made of request bytes
        return HostJson::array();
    }
    vorlane::Result<HostJson> list_recent() override { return HostJson::array(); }
    vorlane::Status delete_stowed(std::int64_t) override { return {}; }
    vorlane::Result<vorlane::AppSettings> settings_with_api_key() override { return vorlane::AppSettings{}; }
    vorlane::Result<HostJson> explain(const vorlane::AppSettings&, const std::string& word,
                                      const std::optional<std::string>&, const std::string&) override {
        return vorlane::make_error("refused: " + word);
    }
    vorlane::Result<HostJson> rewrite(const vorlane::AppSettings&, const std::string& phrase,
                                      const std::string& style) override {
        return HostJson{{"rewritten", phrase}, {"style", style}};
    }
    vorlane::Status launch_desktop() override { return vorlane::make_error("not here"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    vorlane::ByteReader in = [&](char* into, std::size_t want) {
        std::size_t n = std::min(want, size - at);
        std::memcpy(into, data + at, n);
        at += n;
        return n;
    };
    char* written = nullptr;
    std::size_t written_size = 0;
    std::FILE* out = open_memstream(&written, &written_size);
    if (out == nullptr) return 0;
    CannedBackend backend;
    vorlane::serve_native_requests(in, out, backend);
    std::fclose(out);

    std::string output(written, written_size);
    std::free(written);
    std::size_t pos = 0;
    while (pos < output.size()) {
        if (output.size() - pos < 4) std::abort();
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(output[pos + i])) << (8 * i);
        pos += 4;
        if (length == 0 || length > output.size() - pos) std::abort();
        HostJson answer = HostJson::parse(output.substr(pos, length), nullptr, /*allow_exceptions=*/false);
        if (!answer.is_object() || !answer.contains("ok") ||
            answer.contains("data") == answer.contains("code"))
            std::abort();
        pos += length;
    }
    return 0;
}
