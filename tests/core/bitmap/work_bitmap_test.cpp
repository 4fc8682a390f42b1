// The work bitmap's bottom-up rows, typed elements and bits, its allocation, and copies between a row buffer and
// a class-library bitmap.
#include "core/bitmap/work_bitmap.h"

#include "support/failing_allocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// Three 8-bit pixels take 3 bytes, which the row length rounds up to 4. The last row is stored
// first, so row 0 starts at (2 - 1) * 4 = 4 and row 1 at the buffer's start.
TEST(TCVWorkBitmap, RowsAreBottomUpAtTheAlignedRowLength)
{
    TCVWorkBitmap wb(3, 2, 8);
    ASSERT_NE(wb.GetBuffer(), nullptr);
    EXPECT_EQ(wb.GetRowLen(), 4);
    EXPECT_EQ(wb.GetScanline(0), wb.GetBuffer() + 4);
    EXPECT_EQ(wb.GetScanline(1), wb.GetBuffer());
    EXPECT_EQ(wb.GetWidth(), 3);
    EXPECT_EQ(wb.GetHeight(), 2);
    EXPECT_EQ(wb.GetBitsPerPixel(), 8);
}

TEST(TCVWorkBitmap, TypedElementsStepByTheirSize)
{
    TCVWorkBitmap wb(5, 3, 64);
    ASSERT_NE(wb.GetBuffer(), nullptr);
    // Each getter steps by the size of its own element, not by the bitmap's 64 bits per pixel:
    // column 3 lies 3 * 1, 3 * 3, 3 * 4 or 3 * 8 bytes into the row.
    uint8_t* row = wb.GetScanline(1);
    EXPECT_EQ(wb.GetPByte(1, 3), row + 3);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(wb.GetPRGB(1, 3)), row + 9);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(wb.GetPSingle(1, 3)), row + 12);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(wb.GetPInteger(1, 3)), row + 12);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(wb.GetPDouble(1, 3)), row + 24);
    *wb.GetPDouble(2, 4) = 0.25;
    // Row 2 of 3 is the lowest and so begins the buffer; column 4 is then 4 * 8 = 32 bytes in.
    EXPECT_EQ(*reinterpret_cast<double*>(wb.GetBuffer() + 32), 0.25);
}

TEST(TCVWorkBitmap, SetBitSetsAndClearsFromTheMostSignificantBit)
{
    TCVWorkBitmap wb(16, 2, 1);
    // SetBit changes single bits while the checks compare whole bytes, so both rows must start
    // from zero.
    std::memset(wb.GetBuffer(), 0, static_cast<size_t>(wb.GetRowLen() * 2));
    wb.SetBit(0, 9, 1);
    EXPECT_EQ(wb.GetScanline(0)[1], 0x40);
    // A negative value also sets the bit. Bit 8 is the top bit of byte 1, so 0x80 joins the 0x40
    // of bit 9.
    wb.SetBit(0, 8, -5);
    EXPECT_EQ(wb.GetScanline(0)[1], 0xC0);
    wb.SetBit(0, 9, 0);
    EXPECT_EQ(wb.GetScanline(0)[1], 0x80);
    EXPECT_EQ(wb.GetScanline(1)[1], 0x00);
}

TEST(TCVWorkBitmap, AllocateBitsKeepsTheBufferForTheSameValuesOnly)
{
    TCVWorkBitmap wb(0, 4, 8);
    EXPECT_EQ(wb.GetBuffer(), nullptr);
    EXPECT_EQ(wb.GetWidth(), 0);
    wb.AllocateBits(4, 4, 8);
    uint8_t* buffer = wb.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    wb.AllocateBits(4, 4, 8);
    EXPECT_EQ(wb.GetBuffer(), buffer);
    // The new row length, 4 * 3 = 12, shows the change. The pointer would prove nothing, since a
    // heap may give a new block the old address.
    wb.AllocateBits(4, 4, 24);
    EXPECT_EQ(wb.GetRowLen(), 12);
    wb.FreeBits();
    EXPECT_EQ(wb.GetBuffer(), nullptr);
    EXPECT_EQ(wb.GetRowLen(), 0);
    EXPECT_EQ(wb.GetScanline(0), nullptr);
}

TEST(TCVWorkBitmap, AFailedAllocationLeavesAnEmptyBitmapThatCanAskAgain)
{
    // AddressSanitizer by default aborts on an oversized request instead of returning null, which
    // would end the whole test run.
    if (!qm::test::AllocationFailuresAreReturned())
        GTEST_SKIP() << "needs ASAN_OPTIONS=allocator_may_return_null=1";
    TCVWorkBitmap wb(4, 4, 8);
    // A row would take 2^30 * 8 = 2^33 bytes and the bitmap 2^63, one more than a signed 64-bit
    // count can hold.
    wb.AllocateBits(1 << 30, 1 << 30, 64);
    EXPECT_EQ(wb.GetBuffer(), nullptr);
    EXPECT_EQ(wb.GetWidth(), 0);
    EXPECT_EQ(wb.GetHeight(), 0);
    EXPECT_EQ(wb.GetScanline(0), nullptr);
    // These are the values from before the failure. If the bitmap still remembered them, the call
    // would count as unchanged and leave the buffer null.
    wb.AllocateBits(4, 4, 8);
    EXPECT_NE(wb.GetBuffer(), nullptr);
}

// ---- CVBitmapMapXCopy -------------------------------------------------------------------------------------------

namespace {

// A bottom-up buffer of rows rowLen apart, every byte distinct.
std::vector<uint8_t> Buffer(size_t rows, size_t rowLen)
{
    std::vector<uint8_t> b(rows * rowLen);
    // Counting from 1 keeps 0 out of the pattern, so a 0 found in a bitmap marks a byte the copy
    // left alone. The largest buffers here have 48 bytes, well below where the values would wrap.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i + 1);
    return b;
}

std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int32_t w, int32_t h)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    return b;
}

} // namespace

TEST(CVBitmapMapXCopy, TheBuffersFirstRowMeetsTheRectanglesBottomRow)
{
    // After the bitmap come buffer x and y, bitmap x and y, width, height and direction: 0 copies
    // into the bitmap, 1 out of it. Buffer row BufY + i meets bitmap row BmpY + height - 1 - i.
    std::vector<uint8_t> buf = Buffer(4, 12);
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(4, 4);
    // Buffer rows 1 and 2, pixels 1..2, into bitmap rows 1..2 at pixel 2.
    CVBitmapMapXCopy(buf.data(), 12, 24, bmp, 1, 1, 2, 1, 2, 2, 0);
    EXPECT_EQ(std::memcmp(bmp.ScanLine(2) + 6, buf.data() + 12 + 3, 6), 0); // buffer row BufY: bitmap row BmpY + 1
    EXPECT_EQ(std::memcmp(bmp.ScanLine(1) + 6, buf.data() + 24 + 3, 6), 0);
    // Byte 5 ends pixel 1, just left of the rectangle, and row 3 lies just below it.
    EXPECT_EQ(bmp.ScanLine(1)[5], 0);
    EXPECT_EQ(bmp.ScanLine(3)[6], 0);

    // And back out into a clear buffer.
    std::vector<uint8_t> out(buf.size(), 0);
    CVBitmapMapXCopy(out.data(), 12, 24, bmp, 1, 1, 2, 1, 2, 2, 1);
    EXPECT_EQ(std::memcmp(out.data() + 12 + 3, buf.data() + 12 + 3, 6), 0);
    EXPECT_EQ(std::memcmp(out.data() + 24 + 3, buf.data() + 24 + 3, 6), 0);
    EXPECT_EQ(out[12 + 2], 0);
}

TEST(CVBitmapMapXCopy, EightBitRowsCopyBytes)
{
    std::vector<uint8_t> buf = Buffer(2, 4);
    auto bmpOwner = MakeBitmap(pf8bit, 4, 2);
    TBitmap& bmp = *bmpOwner;
    CVBitmapMapXCopy(buf.data(), 4, 8, bmp, 1, 0, 0, 0, 3, 2, 0);
    EXPECT_EQ(bmp.ScanLine(1)[0], buf[1]);
    EXPECT_EQ(bmp.ScanLine(0)[2], buf[4 + 3]);
    EXPECT_EQ(bmp.ScanLine(0)[3], 0);
}

TEST(CVBitmapMapXCopy, OneBitRowsCopyBitRunsOrBecomeBlackAndWhiteColours)
{
    auto bmpOwner = MakeBitmap(pf1bit, 16, 1);
    TBitmap& bmp = *bmpOwner;
    uint8_t in[4] = {0xB4, 0x00, 0, 0};                   // 1011 0100
    CVBitmapMapXCopy(in, 4, 1, bmp, 2, 0, 5, 0, 4, 1, 0); // bits 2..5 (1 1 0 1) to 5..8
    // The run crosses a byte boundary: bits 5 to 7 take 1 1 0, giving 0x06, and bit 8 takes the
    // last 1, giving 0x80.
    EXPECT_EQ(bmp.ScanLine(0)[0], 0x06);
    EXPECT_EQ(bmp.ScanLine(0)[1], 0x80);

    uint8_t bits[4] = {0, 0, 0, 0};
    CVBitmapMapXCopy(bits, 4, 1, bmp, 0, 0, 5, 0, 4, 1, 1);
    EXPECT_EQ(bits[0], 0xD0);

    // The filler 7 is neither black nor white, so the first and last of the six pixels show that
    // only pixels 1 to 4 were written.
    std::vector<uint8_t> colours(3 * 6, 7);
    CVBitmapMapXCopy(colours.data(), 18, 24, bmp, 1, 0, 5, 0, 4, 1, 1);
    EXPECT_EQ(colours, (std::vector<uint8_t>{7, 7, 7, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 7, 7, 7}));
}

TEST(CVBitmapMapXCopy, OtherFormatsAndDirectionsCopyNothingAndTheBitmapClips)
{
    std::vector<uint8_t> buf = Buffer(3, 16);
    auto wideOwner = MakeBitmap(pf32bit, 4, 2);
    TBitmap& wide = *wideOwner;
    CVBitmapMapXCopy(buf.data(), 16, 32, wide, 0, 0, 0, 0, 4, 2, 0);
    EXPECT_EQ(wide.ScanLine(0)[0], 0);
    auto bmpOwner = MakeBitmap(pf8bit, 4, 2);
    TBitmap& bmp = *bmpOwner;
    // Direction 2 is neither way, so the bitmap stays clear for the clipping case below.
    CVBitmapMapXCopy(buf.data(), 16, 8, bmp, 0, 0, 0, 0, 4, 2, 2);
    EXPECT_EQ(bmp.ScanLine(0)[0], 0);
    // 16 x 3 asked at (2, 0) of a 4 x 2 bitmap: columns 2..3 only; buffer row 0 would meet bitmap row 2, which
    // does not exist, so buffer rows 1 and 2 meet bitmap rows 1 and 0.
    CVBitmapMapXCopy(buf.data(), 16, 8, bmp, 0, 0, 2, 0, 16, 3, 0);
    EXPECT_EQ(bmp.ScanLine(1)[2], buf[16]);
    EXPECT_EQ(bmp.ScanLine(1)[3], buf[17]);
    EXPECT_EQ(bmp.ScanLine(0)[2], buf[32]);
    EXPECT_EQ(bmp.ScanLine(0)[1], 0);
}
