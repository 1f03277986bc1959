// The embedded tray and window icon is the 32 x 32 RGBA PNG the shells expect.

#include <gtest/gtest.h>

#include "shell/icon_png.h"

namespace vorlane {
namespace {

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(IconPng, IsA32By32RgbaPng) {
    const std::string_view png = icon_png_32();
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(big_endian(png, 16), 32u);
    EXPECT_EQ(big_endian(png, 20), 32u);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // colour type: RGB with alpha
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

}  // namespace
}  // namespace vorlane
