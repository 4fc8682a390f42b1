// Clearing what rows hold past their pixels.
#include "codecs/common/row_padding.h"

#include "core/bitmap/bitmap.h"
#include "tests/codecs/common/row_bits.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::test {
namespace {

TEST(RowPadding, BitsPastTheUsedOnesAreClearedToTheRowsEnd)
{
    const struct
    {
        // Bits count from each byte's top bit: 13 used bits keep all of byte 0 and the top five of
        // byte 1, 0xF8.
        int64_t UsedBits;
        std::vector<uint8_t> After;
    } cases[] = {
        {0, {0x00, 0x00, 0x00}}, {1, {0x80, 0x00, 0x00}},  {7, {0xFE, 0x00, 0x00}},
        {8, {0xFF, 0x00, 0x00}}, {13, {0xFF, 0xF8, 0x00}}, {24, {0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> row(3, 0xFF);
        ClearBitsPast(row.data(), c.UsedBits, 3);
        EXPECT_EQ(row, c.After) << c.UsedBits;
    }
}

TEST(RowPadding, EveryRowOfABitmapLosesItsPaddingAndOnlyThat)
{
    // At width 13 the one-bit row ends inside a byte, the other two on a byte boundary.
    for (const TCVPixelFormat format : {cv1g, cv8g, cv24RGB}) {
        TCVBitmap bitmap;
        AllocateDirty(bitmap, 13, 3, format);
        ClearRowPadding(bitmap);
        EXPECT_EQ(BitsPastWidth(bitmap), 0) << format;
        // The pixels stay set.
        const int64_t pixelBits = int64_t{13} * bitmap.GetBitCount();
        // The last byte filled wholly by pixels: 13 / 8 - 1 = 0 at one bit, 104 / 8 - 1 = 12 at
        // eight.
        EXPECT_EQ(bitmap.GetScanLine(2)[pixelBits / 8 - 1], 0xFF) << format;
        // Clears pixels too, so it runs after the checks above.
        ClearBitmapRows(bitmap);
        EXPECT_EQ(bitmap.GetScanLine(1)[0], 0) << format;
    }
}

} // namespace
} // namespace qm::test
