// Mean red, green and blue levels: the level of each format, the twice-truncated averages and empty pictures.
#include "processing/analysis/statistics.h"

#include "core/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the per-channel mean levels of _GetMediaContrastRGB against tiny pictures whose results
// can be worked out by hand. A table supplies raw row bytes for a 2 x 1 picture of each listed
// format, and separate tests cover a palette, rounding, a picture without pixels and very large
// floats. The outputs start from values other than the expected ones, so a call that writes
// nothing fails.
struct MeanCase
{
    const char* name;
    TCVPixelFormat format;
    std::vector<uint8_t> row; // a 2 x 1 picture
    int32_t r, g, b;
};

const MeanCase kMeans[] = {
    {"set and clear bits", cv1g, {0x80}, 127, 127, 127},
    {"grey bytes", cv8g, {10, 21}, 15, 15, 15},
    {"16-bit values on their own scale", cv16g, {0x00, 0x10, 0x00, 0x20}, 0x1800, 0x1800, 0x1800},
    {"blue, green, red", cv24RGB, {1, 2, 3, 5, 6, 7}, 5, 4, 3},
    {"the fourth byte is not a channel", cv32RGB, {1, 2, 3, 99, 5, 6, 7, 99}, 5, 4, 3},
    // words 65535 and 0x8000: trunc(65535 / 65535 x 255) = 255, trunc(32768 / 65535 x 255) = 127
    {"words scaled to bytes", cv48RGB, {0xFF, 0xFF, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0}, 191, 63, 0},
    // 1.0 x 255 and -1.0 x 255, not clamped
    {"float samples, truncated", cv32f, {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF}, 0, 0, 0},
    {"CMYK through its colour", cvCMYK, {255, 0, 0, 255, 255, 0, 0, 255}, 255, 0, 0},
};

} // namespace

TEST(ChannelMeans, EachFormatGivesItsLevels)
{
    for (const MeanCase& c : kMeans) {
        TCVBitmap b(2, 1, c.format);
        // The bytes go in as they lie in memory, low byte first for words and floats, so a row
        // must not be longer than the scan line.
        std::memcpy(b.GetScanLine(0), c.row.data(), c.row.size());
        int32_t r = -1;
        int32_t g = -1;
        int32_t bl = -1;
        _GetMediaContrastRGB(b, r, g, bl);
        EXPECT_EQ(r, c.r) << c.name;
        EXPECT_EQ(g, c.g) << c.name;
        EXPECT_EQ(bl, c.b) << c.name;
    }
    TCVBitmap palette(2, 1, cv8p);
    palette.GetScanLine(0)[0] = 3;
    palette.GetScanLine(0)[1] = 3;
    // TRGB is initialised blue, green, red. Both pixels use entry 3, so the means are the entry
    // itself: red 10, green 20, blue 30.
    palette.SetPalette(3, TRGB{30, 20, 10});
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    _GetMediaContrastRGB(palette, r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
}

TEST(ChannelMeans, AreAveragesOfRowAveragesTruncatedTwice)
{
    // Rows 0, 1 (mean 0) and 1, 2 (mean 1): (0 + 1) div 2 = 0, where the mean of all four is 1.
    TCVBitmap b(2, 2, cv8g);
    b.GetScanLine(0)[0] = 0;
    b.GetScanLine(0)[1] = 1;
    b.GetScanLine(1)[0] = 1;
    b.GetScanLine(1)[1] = 2;
    int32_t r = -1;
    int32_t g = -1;
    int32_t bl = -1;
    _GetMediaContrastRGB(b, r, g, bl);
    EXPECT_EQ(r, 0);
}

TEST(ChannelMeans, APictureWithoutPixelsGivesTheMiddleLevel)
{
    TCVBitmap empty;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    _GetMediaContrastRGB(empty, r, g, b);
    EXPECT_EQ(r, 128);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 128);
}

TEST(ChannelMeans, HugeFloatSamplesDoNotWrapTheSums)
{
    TCVBitmap b(2, 1, cv32f);
    // One sample gives 7.65e18, which still fits a signed 64-bit integer, but two give 1.53e19.
    // The mean is then far above 32 bits, and the result stops at the largest int32_t.
    const float samples[2] = {3e16f, 3e16f}; // x 255 each: together beyond 64 bits
    std::memcpy(b.GetScanLine(0), samples, sizeof samples);
    int32_t r = 0;
    int32_t g = 0;
    int32_t bl = 0;
    _GetMediaContrastRGB(b, r, g, bl);
    EXPECT_EQ(r, 2147483647);
}
