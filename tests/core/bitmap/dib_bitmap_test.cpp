// The DIB-section bitmap: bottom-up rows, its canvas, allocation and its failures, copies to a TBitmap, and
// TCVBitmap's copies to and from it.
#include "core/bitmap/dib_bitmap.h"

#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Fills every stored byte of a DIB with a pattern that tells rows and bytes apart.
void Pattern(TCVDibbitmap& dib)
{
    for (int32_t y = 0; y < dib.GetHeight(); ++y)
        for (int64_t i = 0; i < dib.GetRowLen(); ++i)
            dib.GetScanLine(y)[i] = static_cast<uint8_t>(16 * y + i + 1);
}

struct RowLenCase
{
    uint32_t Width;
    uint32_t BitCount;
    int64_t RowLen;
    TCVPixelFormat Format;
};

const RowLenCase kRowLens[] = {
    {10, 24, 32, cv24RGB},
    {10, 1, 4, cv1g},
    {33, 1, 8, cv1g},
    {1, 24, 4, cv24RGB},
};

} // namespace

TEST(TCVDibbitmap, ANewBitmapIsEmptyWithABlackAndWhiteHeader)
{
    TCVDibbitmap dib;
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    EXPECT_EQ(dib.GetBitCount(), 0);
    EXPECT_EQ(dib.GetPixelFormat(), cvnull);
    EXPECT_EQ(dib.GetDibBits(), nullptr);
    EXPECT_EQ(dib.GetMemoryDC(), nullptr);
    const TBitmapInfo& info = dib.GetDibInfo();
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiHeader.biPlanes, 1);
    EXPECT_EQ(info.bmiHeader.biCompression, BI_RGB);
    EXPECT_EQ(info.bmiColors[0], (TRGBQuad{0, 0, 0, 0}));
    EXPECT_EQ(info.bmiColors[1], (TRGBQuad{255, 255, 255, 0}));
    EXPECT_EQ(dib.GetPaletteLen(), 0);
}

TEST(TCVDibbitmap, RowsAreAlignedToFourBytesAndStoredBottomUp)
{
    for (const RowLenCase& c : kRowLens) {
        TCVDibbitmap dib;
        ASSERT_TRUE(dib.AllocateBits(c.Width, 3, c.BitCount));
        EXPECT_EQ(dib.GetRowLen(), c.RowLen) << c.Width << " x " << c.BitCount;
        EXPECT_EQ(dib.GetPixelFormat(), c.Format);
        EXPECT_EQ(dib.GetScanLine(0), dib.GetDibBits() + 2 * c.RowLen);
        EXPECT_EQ(dib.GetScanLine(2), dib.GetDibBits());
        const TBitmapInfoHeader& h = dib.GetDibInfo().bmiHeader;
        EXPECT_EQ(h.biWidth, static_cast<int32_t>(c.Width));
        EXPECT_EQ(h.biHeight, 3); // positive: bottom-up
        EXPECT_EQ(h.biBitCount, c.BitCount);
        EXPECT_EQ(h.biSizeImage, static_cast<uint32_t>(3 * c.RowLen));
        const TRGB entry = dib.GetPalette(1);
        EXPECT_EQ(entry.b + entry.g + entry.r, 0);
    }
}

TEST(TCVDibbitmap, ItsCanvasDrawsIntoThePixels)
{
    TCVDibbitmap dib;
    ASSERT_TRUE(dib.Allocate(4, 2, cv24RGB));
    ASSERT_NE(dib.GetMemoryDC(), nullptr);
    dib.GetMemoryDC()->GetBrush()->SetColor(0x030201);
    dib.GetMemoryDC()->FillRect(Rect(1, 0, 2, 1));
    EXPECT_EQ(dib.GetScanLine(0)[3], 0x03);
    EXPECT_EQ(dib.GetScanLine(0)[5], 0x01);
    EXPECT_EQ(dib.GetScanLine(1)[3], 0x00);

    TCVDibbitmap bw;
    ASSERT_TRUE(bw.Allocate(10, 1, cv1g));
    bw.GetMemoryDC()->GetBrush()->SetColor(0xFFFFFF);
    bw.GetMemoryDC()->FillRect(Rect(2, 0, 9, 1));
    EXPECT_EQ(bw.GetScanLine(0)[0], 0x3F);
    EXPECT_EQ(bw.GetScanLine(0)[1], 0x80);
}

TEST(TCVDibbitmap, AllocateRefusesOtherFormatsAndKeepsThePixels)
{
    TCVDibbitmap dib;
    ASSERT_TRUE(dib.Allocate(2, 2, cv24RGB));
    Pattern(dib);
    uint8_t* bits = dib.GetDibBits();
    for (TCVPixelFormat f : {cv8g, cv8p, cv16g, cv32RGB, cvnull}) {
        EXPECT_FALSE(dib.Allocate(5, 5, f)) << int(f);
        EXPECT_EQ(dib.GetDibBits(), bits);
        EXPECT_EQ(dib.GetWidth(), 2);
        EXPECT_EQ(dib.GetScanLine(1)[0], 17);
    }
    EXPECT_FALSE(dib.Allocate(-1, 5, cv24RGB));
    EXPECT_FALSE(dib.AllocateBits(0, 5, 24)); // a zero size changes nothing either
    EXPECT_EQ(dib.GetDibBits(), bits);
}

TEST(TCVDibbitmap, AFailedAllocationLeavesNoHalfMadeBitmap)
{
    // Pixels that cannot be had (another depth; an image beyond the header's 32-bit size) leave the bitmap
    // empty, never with a size that describes pixels that do not exist.
    struct Case
    {
        uint32_t Width, Height, BitCount;
    };
    for (const Case c : {Case{5, 5, 8}, Case{5, 5, 32}, Case{70000, 70000, 24}, Case{0x80000000u, 1, 1}}) {
        TCVDibbitmap dib;
        ASSERT_TRUE(dib.AllocateBits(4, 4, 24));
        EXPECT_FALSE(dib.AllocateBits(c.Width, c.Height, c.BitCount)) << c.Width << " x " << c.BitCount;
        EXPECT_EQ(dib.GetWidth(), 0);
        EXPECT_EQ(dib.GetHeight(), 0);
        EXPECT_EQ(dib.GetBitCount(), 0);
        EXPECT_EQ(dib.GetRowLen(), 0);
        EXPECT_EQ(dib.GetDibBits(), nullptr);
        EXPECT_EQ(dib.GetScanLine(0), nullptr);
        EXPECT_EQ(dib.GetMemoryDC(), nullptr);
    }
}

TEST(TCVDibbitmap, AssignCopiesAnotherDibOnlyWhenItsPixelsCanBeHad)
{
    TCVDibbitmap source;
    ASSERT_TRUE(source.AllocateBits(3, 2, 24));
    Pattern(source);
    TCVDibbitmap copy;
    copy.Assign(&source);
    ASSERT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetBitCount(), 24);
    EXPECT_NE(copy.GetDibBits(), source.GetDibBits());
    EXPECT_EQ(std::memcmp(copy.GetDibBits(), source.GetDibBits(), 2 * 12), 0);

    // An empty source cannot be allocated for: nothing is copied and the target keeps its pixels.
    TCVDibbitmap empty;
    copy.Assign(&empty);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetScanLine(0)[0], source.GetScanLine(0)[0]);
    // Other sources are ignored.
    TCVBitmap picture(2, 2, cv24RGB);
    copy.Assign(&picture);
    copy.Assign(&copy);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetScanLine(1)[2], source.GetScanLine(1)[2]);
}

TEST(TCVDibbitmap, CopyToTBitmapGivesTheDepthAndTheRowsTopFirst)
{
    for (uint32_t bits : {1u, 24u}) {
        TCVDibbitmap dib;
        ASSERT_TRUE(dib.AllocateBits(5, 3, bits));
        Pattern(dib);
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetSize(7, 7);
        dib.CopyToTBitmap(bitmap);
        EXPECT_EQ(bitmap.GetPixelFormat(), bits == 1 ? pf1bit : pf24bit);
        ASSERT_EQ(bitmap.GetWidth(), 5);
        ASSERT_EQ(bitmap.GetHeight(), 3);
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(bitmap.ScanLine(y), dib.GetScanLine(y), static_cast<size_t>(dib.GetRowLen())), 0)
                << bits << " bits, row " << y;
    }
}

// ---- TCVBitmap's copies ---------------------------------------------------------------------------------------

TEST(TCVBitmapDibCopies, CopyFromTDibBitmapTakesSizeFormatAndRows)
{
    for (uint32_t bits : {1u, 24u}) {
        TCVDibbitmap dib;
        ASSERT_TRUE(dib.AllocateBits(5, 3, bits));
        Pattern(dib);
        TCVBitmap picture(2, 2, cv8g);
        picture.CopyFromTDibBitmap(&dib);
        EXPECT_EQ(picture.GetPixelFormat(), bits == 1 ? cv1g : cv24RGB);
        ASSERT_EQ(picture.GetWidth(), 5);
        ASSERT_EQ(picture.GetHeight(), 3);
        const auto bytes = static_cast<size_t>(std::min(picture.GetRowLen(), dib.GetRowLen()));
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(picture.GetScanLine(y), dib.GetScanLine(y), bytes), 0) << bits << " row " << y;
    }
}

TEST(TCVBitmapDibCopies, CopyFromTDibBitmapIntoAWrappedBitmapWrapsOneOfTheDibsDepth)
{
    TCVDibbitmap dib;
    ASSERT_TRUE(dib.AllocateBits(9, 2, 1));
    Pattern(dib);
    TCVBitmap picture;
    picture.SetLocation(cvTBitmap);
    picture.CopyFromTDibBitmap(&dib);
    EXPECT_EQ(picture.GetLocation(), cvTBitmap);
    EXPECT_EQ(picture.GetPixelFormat(), cv1g);
    ASSERT_NE(picture.GetVclBitmap(), nullptr);
    EXPECT_EQ(picture.GetVclBitmap()->GetPixelFormat(), pf1bit);
    EXPECT_EQ(picture.GetScanLine(1)[0], dib.GetScanLine(1)[0]);
    EXPECT_EQ(picture.GetScanLine(1)[1], dib.GetScanLine(1)[1]);
}

TEST(TCVBitmapDibCopies, CopyFromAnEmptyDibCopiesNoRowsItDoesNotHave)
{
    TCVDibbitmap empty; // bit count 0: nothing is allocated, and no row of it exists to be read
    TCVBitmap picture(3, 3, cv24RGB);
    picture.Fill(0x0000FF);
    picture.CopyFromTDibBitmap(&empty);
    picture.CopyFromTDibBitmap(nullptr);
    EXPECT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetPixels(2, 2).r, 255);
}

TEST(TCVBitmapDibCopies, MergeFromTDibBitmapPastesAtAPointClippedToThePicture)
{
    // A 1-bit DIB 3 wide, rows 101 and 011, pasted at x 5 of a 7-wide picture: only 2 columns fit.
    TCVDibbitmap bw;
    ASSERT_TRUE(bw.AllocateBits(3, 2, 1));
    bw.GetScanLine(0)[0] = 0xA0;
    bw.GetScanLine(1)[0] = 0x60;
    TCVBitmap mono(7, 4, cv1g);
    mono.Fill(0);
    mono.MergeFromTDibBitmap(&bw, 5, 1);
    EXPECT_EQ(mono.GetScanLine(0)[0], 0x00);
    EXPECT_EQ(mono.GetScanLine(1)[0], 0x04); // pixel 5
    EXPECT_EQ(mono.GetScanLine(2)[0], 0x02); // pixel 6
    EXPECT_EQ(mono.GetScanLine(3)[0], 0x00);

    TCVDibbitmap colour;
    ASSERT_TRUE(colour.AllocateBits(2, 2, 24));
    Pattern(colour);
    TCVBitmap picture(3, 2, cv24RGB);
    picture.Fill(0);
    picture.MergeFromTDibBitmap(&colour, 2, 1); // one column, one row fit
    EXPECT_EQ(picture.GetScanLine(1)[6], colour.GetScanLine(0)[0]);
    EXPECT_EQ(picture.GetScanLine(1)[8], colour.GetScanLine(0)[2]);
    EXPECT_EQ(picture.GetScanLine(0)[6], 0);
    EXPECT_EQ(picture.GetScanLine(1)[5], 0);
}

TEST(TCVBitmapDibCopies, CopyToTDibBitmapTakesARectangleAndReadsOnlyInsideThePicture)
{
    TCVBitmap picture(4, 3, cv24RGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            picture.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9});
    TCVDibbitmap dib;
    ASSERT_TRUE(dib.AllocateBits(5, 5, 24));
    // Asked for 10 x 10 from (2, 1): the picture has only 2 x 2 there.
    picture.CopyToTDibBitmap(&dib, 2, 1, 10, 10);
    auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = dib.GetScanLine(y) + 3 * x;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{2, 1, 9}));
    EXPECT_EQ(pixel(1, 1), (std::vector<int>{3, 2, 9}));
    EXPECT_EQ(pixel(2, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(0, 2), (std::vector<int>{0, 0, 0}));

    TCVBitmap mono(16, 2, cv1g);
    mono.Fill(0);
    mono.SetPixels_cv1g(9, 1, true);
    TCVDibbitmap bw;
    ASSERT_TRUE(bw.AllocateBits(8, 1, 1));
    mono.CopyToTDibBitmap(&bw, 8, 1, 8, 1);
    EXPECT_EQ(bw.GetScanLine(0)[0], 0x40);
}

TEST(TCVBitmapDibCopies, PicturesOfAnotherDepthAreNotPastedOrCopied)
{
    TCVDibbitmap colour;
    ASSERT_TRUE(colour.AllocateBits(4, 2, 24));
    Pattern(colour);
    TCVBitmap mono(4, 2, cv1g);
    mono.Fill(0);
    mono.MergeFromTDibBitmap(&colour, 0, 0);
    mono.MergeFromTDibBitmap(&colour, -1, 0);
    EXPECT_EQ(mono.GetScanLine(0)[0], 0);
    mono.CopyToTDibBitmap(&colour, 0, 0, 4, 2);
    EXPECT_EQ(colour.GetScanLine(0)[0], 1);
}
