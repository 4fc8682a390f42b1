// Bit counts, class-library pixel formats, row lengths and colour counts.
#include "core/base/bit_counts.h"
#include "core/pixel_format_names.h"

#include <gtest/gtest.h>

#include <limits>

TEST(BitCounts, ColourCountsNeedTheCeilingOfTheirLogarithm)
{
    // The result is the smallest b with 2^b >= n: 17 is above 16 and so needs 5 bits. One colour
    // needs none, while zero and negative counts give -1.
    const std::pair<int32_t, int32_t> cases[] = {
        {2, 1}, {3, 2},  {16, 4},  {17, 5},     {256, 8},
        {1, 0}, {0, -1}, {-4, -1}, {65536, 16}, {std::numeric_limits<int32_t>::max(), 31}};
    for (const auto& [n, bits] : cases)
        EXPECT_EQ(_NColToBitsPixel(n), bits) << n;
}

TEST(BitCounts, MaskRunsCountFromTheLowestSetBit)
{
    // Only the lowest run counts. Zeros below it are skipped, so 0xF800 gives 5, and 0x00FF00FF
    // gives 8 rather than 16 because the gap ends the count.
    const std::pair<uint32_t, int32_t> cases[] = {
        {0xF800, 5},
        {0x07E0, 6},
        {0x001F, 5},
        {0x80000000u, 1},
        {0xFF000000u, 8},
        {0, 0},
        {0x00FF00FF, 8},
        {0x7C00, 5},
        {0xFFFFFFFFu, 32}, // every bit set: the run ends at bit 31 rather than wrapping
                           // round for ever
        {0xFFFFFFFEu, 31},
    };
    for (const auto& [mask, count] : cases)
        EXPECT_EQ(_GetBitCount(mask), count) << std::hex << mask;
}

TEST(BitCounts, ColourCountsOfSampleLayouts)
{
    // The count is 2 to the power of bits times samples: 8 * 3 = 24 gives 16777216. No samples
    // gives 2^0 = 1, and a negative depth gives 0.
    EXPECT_EQ(_GetNumCol(8, 3), 16777216);
    EXPECT_EQ(_GetNumCol(1, 1), 2);
    EXPECT_EQ(_GetNumCol(4, 1), 16);
    EXPECT_EQ(_GetNumCol(16, 1), 65536);
    EXPECT_EQ(_GetNumCol(8, 0), 1);
    EXPECT_EQ(_GetNumCol(-1, 2), 0);
    // 16 * 4 = 64 bits would need 2^64, which no int64_t holds, so the result stops at the largest
    // value.
    EXPECT_EQ(_GetNumCol(16, 4), std::numeric_limits<int64_t>::max());
}

TEST(BitCounts, ClassLibraryFormatsAndTheirDepths)
{
    const std::pair<TPixelFormat, int32_t> cases[] = {{pf1bit, 1},   {pf4bit, 4},   {pf8bit, 8},
                                                      {pf15bit, 15}, {pf16bit, 16}, {pf24bit, 24},
                                                      {pf32bit, 32}, {pfDevice, 0}, {pfCustom, 0}};
    for (const auto& [format, bits] : cases) {
        EXPECT_EQ(_Pixelformat2BitCount(format), bits) << int(format);
        // pfDevice and pfCustom share depth 0, so that depth cannot be mapped back to both; the
        // loop below expects pfCustom for it.
        if (bits != 0) {
            EXPECT_EQ(_Bitcount2Pixelformat(bits), format);
        }
    }
    for (int32_t other : {0, 2, 12, 48, -1})
        EXPECT_EQ(_Bitcount2Pixelformat(other), pfCustom) << other;
    // Rows are padded to whole 4-byte units: 240 bits are 30 bytes, stored in 32, and 10 bits take
    // 2 bytes, stored in 4. A format of depth 0 has no row length.
    EXPECT_EQ(_PixelFormat2RowLen(10, pf24bit), 32);
    EXPECT_EQ(_PixelFormat2RowLen(10, pf1bit), 4);
    EXPECT_EQ(_PixelFormat2RowLen(10, pfDevice), 0);
}

TEST(BitCounts, ClassLibraryFormatsBecomeOneBitPaletteOrColourPictures)
{
    // Four-bit pictures widen to the 8-bit palette format, and formats without a fixed depth fall
    // back to 24-bit colour.
    const std::pair<TPixelFormat, TCVPixelFormat> cases[] = {
        {pf1bit, cv1g},     {pf4bit, cv8p},     {pf8bit, cv8p},      {pf15bit, cv24RGB},  {pf16bit, cv24RGB},
        {pf24bit, cv24RGB}, {pf32bit, cv24RGB}, {pfDevice, cv24RGB}, {pfCustom, cv24RGB},
    };
    for (const auto& [format, picture] : cases)
        EXPECT_EQ(CVVCLPixelFormat2CorvanePixelFormat(format), picture) << int(format);
}
