#pragma once

// The native-messaging frame: a 4-byte little-endian body length, then the
// body (one JSON document in UTF-8), in both directions.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vorlane {

inline constexpr std::uint32_t kMaxRequestFrameBytes = 4194304;

// Reads up to `size` bytes into `into`; returns how many, 0 at the end of the
// input or on a read error.
using ByteReader = std::function<std::size_t(char* into, std::size_t size)>;

enum class FrameEnd {
    none,          // a whole frame was read
    end_of_input,  // the input ended (or failed) at a frame boundary
    bad_length,    // length 0 or above the limit
    truncated,     // the input ended inside the header or the body
};

struct FrameRead {
    FrameEnd end = FrameEnd::none;
    std::uint32_t length = 0;
    std::string body;
};

FrameRead read_frame(const ByteReader& read);

// Reads from a C stream (standard input in binary mode).
ByteReader stream_reader(std::FILE* stream);

// Writes the length, the body, then flushes.
Status write_frame(std::FILE* out, std::string_view body);

std::string encode_frame(std::string_view body);

}  // namespace vorlane
