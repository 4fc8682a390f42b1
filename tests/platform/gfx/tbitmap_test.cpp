// The class library's bitmap: row layout, size and format changes, colour tables and failures.
#include "platform/gfx/bitmap.h"

#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sets a format and size, writes raw bytes through ScanLine, changes the bitmap and reads the
// bytes back. A table of formats and widths drives the parameterised row test; the other tests
// build their own bitmap and share nothing. Expected values are literal bytes, so they rest on the
// channel order blue, green, red and on the leftmost pixel taking the highest bits of a packed
// byte.
struct RowLenCase
{
    TPixelFormat format;
    int32_t width;
    int64_t rowLen; // bytes from one row to the next: rows are aligned to 32 bits
    uint32_t colors;
};

// Widths are picked so that rounding shows: 33 pixels of 1 bit are 33 bits and round up to 64, or
// 8 bytes, while 2 pixels of 16 bits fill 32 bits exactly and get no padding.
const RowLenCase kRowLenCases[] = {
    {pf1bit, 33, 8, 2},  {pf4bit, 9, 8, 16}, {pf8bit, 5, 8, 256}, {pf15bit, 3, 8, 0},   {pf16bit, 2, 4, 0},
    {pf24bit, 3, 12, 0}, {pf24bit, 1, 4, 0}, {pf32bit, 3, 12, 0}, {pfDevice, 3, 12, 0},
};

class TBitmapRows : public testing::TestWithParam<RowLenCase>
{
};

} // namespace

TEST_P(TBitmapRows, RowsAreTopDownAtTheAlignedRowLength)
{
    const RowLenCase c = GetParam();
    TBitmap b;
    b.SetPixelFormat(c.format);
    b.SetSize(c.width, 3);
    // A positive distance also proves the order: row 1 lies after row 0 in memory.
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), c.rowLen);
    EXPECT_EQ(b.ScanLine(2) - b.ScanLine(1), c.rowLen);
    EXPECT_EQ(b.GetColorTableSize(), c.colors);
    // A new buffer is cleared.
    for (int32_t y = 0; y < 3; ++y)
        for (int64_t i = 0; i < c.rowLen; ++i)
            ASSERT_EQ(b.ScanLine(y)[i], 0) << "row " << y << " byte " << i;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, TBitmapRows, testing::ValuesIn(kRowLenCases));

TEST(TBitmap, NewBitmapIsEmptyInTheDeviceFormat)
{
    TBitmap b;
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_EQ(b.GetPixelFormat(), pfDevice);
    EXPECT_THROW(b.ScanLine(0), EInvalidGraphic);
}

TEST(TBitmap, ResizingKeepsTheTopLeftContentAndClearsTheNewArea)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(2, 2);
    for (int32_t y = 0; y < 2; ++y)
        std::memset(b.ScanLine(y), 0x40 + y, 6);
    b.SetSize(3, 3);
    EXPECT_EQ(b.ScanLine(0)[5], 0x40);
    EXPECT_EQ(b.ScanLine(1)[0], 0x41);
    // Byte 6 is the first one of the third pixel. The old rows were 8 bytes long and the new ones
    // are 12, so the content has to be moved row by row.
    EXPECT_EQ(b.ScanLine(1)[6], 0) << "new column not cleared";
    EXPECT_EQ(b.ScanLine(2)[0], 0) << "new row not cleared";
    b.SetWidth(1);
    EXPECT_EQ(b.ScanLine(1)[2], 0x41);
    EXPECT_EQ(b.GetHeight(), 3);
}

TEST(TBitmap, GrowingA1BitBitmapDoesNotRevealBitsPastTheOldWidth)
{
    TBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(3, 1);
    b.ScanLine(0)[0] = 0xFF; // three pixels and five padding bits set
    b.SetWidth(8);
    // 0xE0 is 11100000: the three real pixels stay and the five bits behind them read 0. Both
    // widths need a 4-byte row, so bytes carried over unmasked would show 0xFF.
    EXPECT_EQ(b.ScanLine(0)[0], 0xE0);
}

TEST(TBitmap, FormatChangeConvertsPixels)
{
    TBitmap b;
    b.SetPixelFormat(pf16bit);
    b.SetSize(1, 1);
    b.ScanLine(0)[0] = 0xFF;
    b.ScanLine(0)[1] = 0xFF;
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(b.ScanLine(0)[0], 248); // blue (5 bits) shl 3
    EXPECT_EQ(b.ScanLine(0)[1], 252); // green (6 bits) shl 2
    EXPECT_EQ(b.ScanLine(0)[2], 248);

    // To 1 bit: black and white by nearest colour.
    b.SetSize(2, 1);
    // Fetched after the resize and not used past the next format change, since either may replace
    // the buffer.
    uint8_t* row = b.ScanLine(0);
    row[0] = row[1] = row[2] = 200;
    row[3] = row[4] = row[5] = 50;
    b.SetPixelFormat(pf1bit);
    // The mask keeps the two pixels. 200 is nearer to 255 than to 0 and gives 1, 50 is nearer to
    // 0, so the bits are 10.
    EXPECT_EQ(b.ScanLine(0)[0] & 0xC0, 0x80);
    b.SetPixelFormat(pf32bit);
    // 255 and not the earlier 200: the way back goes through the two table colours.
    EXPECT_EQ(b.ScanLine(0)[0], 255);
    EXPECT_EQ(b.ScanLine(0)[4], 0);
}

TEST(TBitmap, ConversionToAnIndexedFormatUsesTheNewTable)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(1, 1);
    b.ScanLine(0)[2] = 255; // pure red
    b.SetPixelFormat(pf4bit);
    TRGBQuad c;
    // The single pixel sits in the high half of the byte. Its index is looked up in the table
    // instead of being compared with a fixed number, so the order of the table is left open.
    ASSERT_EQ(b.GetColorTable(b.ScanLine(0)[0] >> 4, 1, &c), 1u);
    EXPECT_EQ(c, (TRGBQuad{0, 0, 255, 0}));
}

TEST(TBitmap, ColorTableReadsAndWritesOnlyEntriesThatExist)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    TRGBQuad grey[300];
    for (int i = 0; i < 300; ++i)
        grey[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    EXPECT_EQ(b.SetColorTable(0, 300, grey), 256u);
    TRGBQuad back[4];
    // Entries 254 and 255 exist, so two of the four are read and back[1] is entry 255.
    EXPECT_EQ(b.GetColorTable(254, 4, back), 2u);
    EXPECT_EQ(back[1], grey[255]);
    EXPECT_EQ(b.GetColorTable(256, 1, back), 0u);

    b.SetPixelFormat(pf1bit);
    // The greys set above are gone: entry 1 is white here, where the grey table had 1, 1, 1.
    EXPECT_EQ(b.GetColorTable(0, 4, back), 2u);
    EXPECT_EQ(back[0], (TRGBQuad{0, 0, 0, 0}));
    EXPECT_EQ(back[1], (TRGBQuad{255, 255, 255, 0}));

    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(b.GetColorTable(0, 1, back), 0u);
    EXPECT_EQ(b.SetColorTable(0, 1, grey), 0u);
}

TEST(TBitmap, InvalidRequestsRaiseAndKeepTheBitmap)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(2, 2);
    b.ScanLine(1)[1] = 7;
    EXPECT_THROW(b.ScanLine(2), EInvalidGraphic);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
    EXPECT_THROW(b.SetWidth(-1), EInvalidGraphic);
    EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphic);
    // About 4.6e18 bytes at one byte a pixel. The size is valid in sign, so it raises the memory
    // error and not the graphic one.
    EXPECT_THROW(b.SetSize(0x7FFFFFFF, 0x7FFFFFFF), EOutOfMemory);
    // Checked after all the failing calls: a call that raises must leave size, format and pixels
    // as they were.
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetPixelFormat(), pf8bit);
    EXPECT_EQ(b.ScanLine(1)[1], 7);
}
