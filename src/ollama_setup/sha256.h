#pragma once

// SHA-256, for checking a downloaded archive against the vendor's published
// checksum.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vorlane {

class Sha256 {
public:
    Sha256();
    void update(std::string_view data);
    // Lower-case hexadecimal digest; the object is spent afterwards.
    std::string finish_hex();

private:
    void block(const unsigned char* p);
    std::uint32_t m_h[8];
    unsigned char m_buffer[64];
    std::size_t m_used = 0;
    std::uint64_t m_length = 0;
};

std::string sha256_hex(std::string_view data);
Result<std::string> sha256_file_hex(const std::filesystem::path& file);

}  // namespace vorlane
