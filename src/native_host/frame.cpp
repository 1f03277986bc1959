#include "native_host/frame.h"

#include "core/format.h"

#include <cerrno>
#include <cstring>

namespace vorlane {
namespace {

// Reads exactly `size` bytes; false when the input ends first.
bool read_exactly(const ByteReader& read, char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t got = read(into + done, size - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

void put_length(char* out, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

}  // namespace

FrameRead read_frame(const ByteReader& read) {
    FrameRead frame;
    unsigned char header[4];
    std::size_t got = 0;
    while (got < 4) {
        std::size_t n = read(reinterpret_cast<char*>(header) + got, 4 - got);
        if (n == 0) {
            frame.end = got == 0 ? FrameEnd::end_of_input : FrameEnd::truncated;
            return frame;
        }
        got += n;
    }
    frame.length = static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
                   static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    if (frame.length == 0 || frame.length > kMaxRequestFrameBytes) {
        frame.end = FrameEnd::bad_length;
        return frame;
    }
    frame.body.resize(frame.length);
    if (!read_exactly(read, frame.body.data(), frame.length)) {
        frame.body.clear();
        frame.end = FrameEnd::truncated;
    }
    return frame;
}

ByteReader stream_reader(std::FILE* stream) {
    return
        [stream](char* into, std::size_t size) -> std::size_t { return std::fread(into, 1, size, stream); };
}

std::string encode_frame(std::string_view body) {
    std::string out(4, '\0');
    put_length(out.data(), static_cast<std::uint32_t>(body.size()));
    out.append(body);
    return out;
}

Status write_frame(std::FILE* out, std::string_view body) {
    char header[4];
    put_length(header, static_cast<std::uint32_t>(body.size()));
    errno = 0;
    if (std::fwrite(header, 1, 4, out) != 4 || std::fwrite(body.data(), 1, body.size(), out) != body.size() ||
        std::fflush(out) != 0)
        return make_error(fill("Failed to write native messaging frame: {}", std::strerror(errno)));
    return {};
}

}  // namespace vorlane
