// Expansion of 1-bit rows and pictures to 24 bits through the byte table.
#include "processing/convert/colour_reduction.h"

#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// 'W' and 'B' per 24-bit pixel, '?' for anything else.
std::string Pixels(const uint8_t* row, int32_t width)
{
    std::string s;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + 3 * x;
        // The three bytes must agree, so the check holds whether a pixel is stored red first or
        // blue first, and any tint shows up as '?'.
        s += p[0] == 255 && p[1] == 255 && p[2] == 255 ? 'W' : p[0] == 0 && p[1] == 0 && p[2] == 0 ? 'B' : '?';
    }
    return s;
}

} // namespace

TEST(OneTo24Bits, TheTableHoldsEightPixelsPerByteLeftmostFirst)
{
    // 0x81 is 1000 0001: bit 7 gives the leftmost pixel and bit 0 the eighth, so only the two ends
    // are white.
    EXPECT_EQ(Pixels(C1TO24[0x81].data(), 8), "WBBBBBBW");
    EXPECT_EQ(Pixels(C1TO24[0x00].data(), 8), "BBBBBBBB");
}

TEST(OneTo24Bits, ARowOfTenPixelsTakesTwoPixelsOfItsSecondByte)
{
    const uint8_t bits[2] = {0xA0, 0xC0};
    // Ten pixels fill bytes 0 to 29; the last three keep the filler 7 unless the call writes too
    // far.
    std::vector<uint8_t> row(33, 7);
    _ConvRow1To24(bits, row.data(), 10);
    EXPECT_EQ(Pixels(row.data(), 10), "WBWBBBBBWW");
    EXPECT_EQ(row[30], 7) << "nothing past the last pixel";
}

TEST(OneTo24Bits, ClassLibraryBitmapsExpandWhateverTheirColoursAndReportRows)
{
    TBitmap source;
    source.SetPixelFormat(pf1bit);
    source.SetSize(3, 2);
    // Neither entry is black or white, so the "BWB" and "WBW" expected below can only come from
    // the bits, not from the colour table.
    const TRGBQuad colours[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
    source.SetColorTable(0, 2, colours);
    source.ScanLine(0)[0] = 0x40;
    source.ScanLine(1)[0] = 0xA0;
    TBitmap dest;
    std::vector<int32_t> reports;
    TProgressRec progress;
    progress.OnProgress = [&reports](TObject*, int32_t per) { reports.push_back(per); };
    _Conv1to24(source, dest, progress);
    ASSERT_EQ(dest.GetPixelFormat(), pf24bit);
    EXPECT_EQ(dest.GetWidth(), 3);
    EXPECT_EQ(Pixels(dest.ScanLine(0), 3), "BWB");
    EXPECT_EQ(Pixels(dest.ScanLine(1), 3), "WBW");
    // Two rows give two reports, and the last one is 80, not 100.
    EXPECT_EQ(reports, (std::vector<int32_t>{40, 80}));
}

TEST(OneTo24Bits, OneBitPicturesBecomeBlackAndWhite24BitPictures)
{
    TCVBitmap source(9, 1, cv1g);
    // 0x0F gives four black and four white pixels; the ninth pixel is the top bit of the second
    // byte, 0x80, hence white.
    source.GetScanLine(0)[0] = 0x0F;
    source.GetScanLine(0)[1] = 0x80;
    TCVBitmap dest;
    TProgressRec quiet;
    _Conv1to24Ex(source, dest, quiet);
    ASSERT_EQ(dest.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(Pixels(dest.GetScanLine(0), 9), "BBBBWWWWW");

    TCVBitmap empty;
    TCVBitmap untouched(1, 1, cv8g);
    // A source without pixels leaves the destination alone, down to its pixel format.
    _Conv1to24Ex(empty, untouched, quiet);
    EXPECT_EQ(untouched.GetPixelFormat(), cv8g);
}
