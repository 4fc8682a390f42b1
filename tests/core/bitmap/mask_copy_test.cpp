// Copies through the selection mask between pictures, the alpha copy, and intersecting a mask with alpha.
#include "core/bitmap/mask.h"

#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"
#include "mask_test_util.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using qm::test::BoxOf;
using qm::test::MakeMask;
using qm::test::MaskRows;
using qm::test::TBox;

namespace {

using Rows = std::vector<std::string>;

// Every stored byte of the pixels (row padding left out) set from a seed; the inverted pattern differs from the
// plain one in every bit, so that a copied pixel is told from a kept one at any depth.
void Pattern(TCVBitmap& bitmap, uint8_t seed, bool inverted = false)
{
    // Rounding the row up to 8 bits gives the packed length without padding: 1 byte for four 1-bit
    // pixels, 12 for four 24-bit ones.
    const int64_t bytes = CVBitmapRowLen(bitmap.GetWidth(), bitmap.GetBitCount(), 8);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int64_t i = 0; i < bytes; ++i) {
            // The steps of 37 per row and 11 per byte make neighbouring bytes differ, so a pixel
            // copied from the wrong place is noticed. Sums above 255 wrap. Seed 9 gives 9 + 37 +
            // 11 = 57 at row 1, byte 1.
            const auto v = static_cast<uint8_t>(seed + 37 * y + 11 * i);
            bitmap.GetScanLine(y)[i] = inverted ? static_cast<uint8_t>(~v) : v;
        }
}

// The stored bytes of pixel (x, y); the bit as 0 or 1 for cv1g.
std::vector<uint8_t> PixelBytes(TCVBitmap& bitmap, int32_t x, int32_t y)
{
    const uint8_t* row = bitmap.GetScanLine(y);
    // One-bit rows keep the leftmost pixel in the highest bit, so x = 1 is shifted down by 6.
    if (bitmap.GetBitCount() == 1)
        return {static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1)};
    const int32_t n = bitmap.GetBitCount() / 8;
    return std::vector<uint8_t>(row + x * n, row + (x + 1) * n);
}

// 'S' where Dest holds the source's pixel, 'D' where it kept its own, '?' for anything else.
Rows Origins(TCVBitmap& result, TCVBitmap& source, TCVBitmap& dest)
{
    // The dest argument must be a copy made before the operation, not the result itself. The
    // source is compared first, so a pixel that is equal in both would read as 'S'; the inverted
    // pattern prevents that.
    Rows rows;
    for (int32_t y = 0; y < result.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < result.GetWidth(); ++x) {
            const auto r = PixelBytes(result, x, y);
            row += r == PixelBytes(source, x, y) ? 'S' : r == PixelBytes(dest, x, y) ? 'D' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The selected pixels are (1, 1), (2, 1) and (3, 2). The rectangle around them also holds
// unselected pixels such as (3, 1), so a copy of the whole rectangle would not pass.
const Rows kSelection{"....", ".##.", "...#"};

// The fixture has no state; it exists to give the parameterised test its pixel format.
class MaskCopyFormat : public testing::TestWithParam<TCVPixelFormat>
{
};

TEST_P(MaskCopyFormat, OneBitMaskCopiesTheSelectedPixelsOfTheListedFormats)
{
    const TCVPixelFormat format = GetParam();
    TCVMask mask;
    MakeMask(mask, kSelection, 1, 1);
    TCVBitmap source(4, 3, format);
    TCVBitmap before(4, 3, format);
    TCVBitmap dest(4, 3, format);
    Pattern(source, 1);
    // The bitmaps before and dest start with the same bytes. Only dest is passed to the copy,
    // which leaves before as the record of what dest held.
    Pattern(before, 1, true);
    Pattern(dest, 1, true);
    mask.CopyCVBitmap(dest, source, false, false, false);
    // cv32RGB is the one listed format that a one-bit mask leaves uncopied, even though source and
    // destination agree.
    const bool copies = format != cv32RGB;
    EXPECT_EQ(Origins(dest, source, before), copies ? (Rows{"DDDD", "DSSD", "DDDS"}) : (Rows{"DDDD", "DDDD", "DDDD"}));
    EXPECT_FALSE(dest.GetHasAlphaChannel());
}

// The format's number becomes the end of the test name, which must be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, MaskCopyFormat,
                         testing::Values(cv1g, cv8g, cv8p, cv16g, cv24RGB, cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB),
                         [](const auto& info) { return std::to_string(int(info.param)); });

TEST(MaskCopy, DifferentFormatsCopyNothing)
{
    TCVMask mask;
    MakeMask(mask, kSelection, 1, 1);
    TCVBitmap source(4, 3, cv24RGB);
    TCVBitmap dest(4, 3, cv8g);
    Pattern(source, 1);
    Pattern(dest, 9);
    mask.CopyCVBitmap(dest, source, false, false, false);
    // Pixel (1, 1) is selected, so it would be the first to change if the copy went ahead in spite
    // of the differing formats.
    EXPECT_EQ(dest.GetScanLine(1)[1], static_cast<uint8_t>(9 + 37 + 11));
    TCVBitmap grey(4, 3, cv8g);
    Pattern(grey, 9);
    mask.CopyCVBitmap(dest, grey, false, false, false);
    EXPECT_EQ(dest.GetScanLine(1)[1], static_cast<uint8_t>(9 + 37 + 11));
}

TEST(MaskCopy, EightBitMaskBlendsByTheWeightAndCopiesAFullySelectedPixelExactly)
{
    struct Row
    {
        uint8_t d, s, m, result;
    };
    // A weight m gives d + (s - d) * m / 256, rounded down. From 10 to 200 at 128 that is 10 + 95
    // = 105, and at 254 it is 10 + 188 = 198. Downwards, from 200 to 10 at 1, the step of -0.74
    // becomes -1 and gives 199. Weight 255 has to be a plain copy, as 190 * 255 / 256 is only 189.
    const Row rows[] = {
        {10, 200, 0, 10},    {10, 200, 1, 10},   {10, 200, 128, 105}, {10, 200, 254, 198},
        {10, 200, 255, 200}, // the weighted step alone would stop at 199
        {200, 10, 1, 199},   // the step rounds toward minus infinity
        {200, 10, 128, 105}, {200, 10, 254, 11}, {200, 10, 255, 10},  {77, 77, 130, 77},
    };
    for (const Row& row : rows) {
        for (TCVPixelFormat format : {cv8g, cv8p, cv24RGB}) {
            TCVMask mask;
            mask.AllocateBits(2, 1, 8);
            mask.SetPixel(1, 0, row.m);
            mask.X1 = 0; // the box takes in an unselected pixel too
            TCVBitmap source(2, 1, format);
            TCVBitmap dest(2, 1, format);
            // Each byte of a pixel is blended by the same weight, so a 24-bit pixel is checked in
            // three places. Pixel 0 has weight 0 and must keep d although the box covers it.
            const int32_t n = format == cv24RGB ? 3 : 1;
            std::memset(source.GetScanLine(0), row.s, static_cast<size_t>(2 * n));
            std::memset(dest.GetScanLine(0), row.d, static_cast<size_t>(2 * n));
            mask.CopyCVBitmap(dest, source, false, false, false);
            for (int32_t k = 0; k < n; ++k) {
                EXPECT_EQ(dest.GetScanLine(0)[k], row.d) << int(format);
                EXPECT_EQ(dest.GetScanLine(0)[n + k], row.result)
                    << int(row.d) << " " << int(row.s) << " " << int(row.m) << " format " << int(format);
            }
        }
    }
}

TEST(MaskCopy, EightBitMaskCopiesOneBitPicturesWhereSelectedAndNoOtherFormats)
{
    TCVMask mask;
    MakeMask(mask, kSelection, 8, 255);
    // One bit cannot be blended, so a weight of 1 counts the same as 255 here and the result
    // matches that of a one-bit mask.
    mask.SetPixel(1, 1, 1); // any weight selects a bit
    TCVBitmap source(4, 3, cv1g);
    TCVBitmap before(4, 3, cv1g);
    TCVBitmap dest(4, 3, cv1g);
    Pattern(source, 5);
    Pattern(before, 5, true);
    Pattern(dest, 5, true);
    mask.CopyCVBitmap(dest, source, false, false, false);
    EXPECT_EQ(Origins(dest, source, before), (Rows{"DDDD", "DSSD", "DDDS"}));

    // Several of these formats are copied through a one-bit mask, but an eight-bit mask has no
    // blend for them and leaves the destination untouched.
    for (TCVPixelFormat format : {cv16g, cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB}) {
        TCVBitmap s(4, 3, format);
        TCVBitmap b(4, 3, format);
        TCVBitmap d(4, 3, format);
        Pattern(s, 1);
        Pattern(b, 1, true);
        Pattern(d, 1, true);
        mask.CopyCVBitmap(d, s, false, false, false);
        EXPECT_EQ(Origins(d, s, b), (Rows{"DDDD", "DDDD", "DDDD"})) << int(format);
    }
}

TEST(MaskCopy, BoxSizedBitmapsAreAddressedFromTheBoxCorner)
{
    TCVMask mask;
    MakeMask(mask, {"......", "..#.#.", "...##.", "......"}, 1, 1);
    // The box corners are inclusive: columns 2 to 4 and rows 1 to 2, hence the 3 x 2 bitmap below.
    ASSERT_EQ(BoxOf(mask), (TBox{2, 1, 4, 2}));
    TCVBitmap picture(6, 4, cv8g);
    Pattern(picture, 0);
    // Out of the picture into a box-sized bitmap.
    TCVBitmap box(3, 2, cv8g);
    std::memset(box.GetScanLine(0), 0, 3);
    std::memset(box.GetScanLine(1), 0, 3);
    // The first flag says that the destination is box-sized, the second that the source is. A
    // box-sized bitmap is addressed less the box corner, so picture pixel (2, 1) lands at (0, 0)
    // and (3, 2) at (1, 1). The unselected (3, 1) leaves its place at 0.
    mask.CopyCVBitmap(box, picture, true, false, false);
    EXPECT_EQ(box.GetScanLine(0)[0], picture.GetScanLine(1)[2]);
    EXPECT_EQ(box.GetScanLine(0)[1], 0);
    EXPECT_EQ(box.GetScanLine(0)[2], picture.GetScanLine(1)[4]);
    EXPECT_EQ(box.GetScanLine(1)[1], picture.GetScanLine(2)[3]);

    // And back into a cleared picture at the box position.
    TCVBitmap back(6, 4, cv8g);
    back.Fill(0);
    Pattern(box, 100);
    // With the flags swapped the corner is added back: box pixel (2, 1) goes to (4, 2) in the
    // picture. Pixels that are not selected stay 0, inside the box as well as outside it.
    mask.CopyCVBitmap(back, box, false, true, false);
    EXPECT_EQ(back.GetScanLine(1)[2], box.GetScanLine(0)[0]);
    EXPECT_EQ(back.GetScanLine(1)[4], box.GetScanLine(0)[2]);
    EXPECT_EQ(back.GetScanLine(2)[3], box.GetScanLine(1)[1]);
    EXPECT_EQ(back.GetScanLine(2)[4], box.GetScanLine(1)[2]);
    EXPECT_EQ(back.GetScanLine(1)[3], 0);
    EXPECT_EQ(back.GetScanLine(0)[2], 0);
}

// The rectangle walked is the box cut to the mask and to both bitmaps. Missing any of these cuts
// would read or write outside a scan line.
TEST(MaskCopy, TheWalkStaysInsideTheMaskAndBothBitmaps)
{
    // A paste: the box of the pasted picture sticks out above and left of the mask.
    TCVMask mask;
    mask.AllocateBits(4, 4, 1);
    mask.Fill(255);
    mask.X1 = -1;
    mask.Y1 = -1;
    mask.X2 = 1;
    mask.Y2 = 1;
    TCVBitmap pasted(3, 3, cv24RGB);
    TCVBitmap picture(4, 4, cv24RGB);
    Pattern(pasted, 3);
    picture.Fill(0);
    mask.CopyCVBitmap(picture, pasted, false, true, false);
    // With the box corner at (-1, -1), picture pixel (0, 0) comes from pasted pixel (1, 1). That
    // is why the source is one row down and 3 bytes in, and why 6 bytes, two pixels, are compared.
    EXPECT_EQ(0, std::memcmp(picture.GetScanLine(0), pasted.GetScanLine(1) + 3, 6));
    EXPECT_EQ(0, std::memcmp(picture.GetScanLine(1), pasted.GetScanLine(2) + 3, 6));
    EXPECT_EQ(picture.GetScanLine(0)[6], 0);
    EXPECT_EQ(picture.GetScanLine(2)[0], 0);

    // A box larger than a box-sized destination, and a destination smaller than the picture.
    mask.X1 = 0;
    mask.Y1 = 0;
    mask.X2 = 3;
    mask.Y2 = 3;
    TCVBitmap small(2, 2, cv24RGB);
    small.Fill(0);
    // The box is 4 x 4 but the destination 2 x 2, so the walk must stop after two rows and
    // columns. As the box corner is now (0, 0), both calls address the same pixels with and
    // without the box flag.
    mask.CopyCVBitmap(small, picture, true, false, true);
    mask.CopyCVBitmap(small, picture, false, false, true);
    EXPECT_EQ(0, std::memcmp(small.GetScanLine(1), picture.GetScanLine(1), 6));
    // A box-sized source smaller than the box; the alpha copy walks the same cut rectangle.
    mask.CopyCVBitmap(picture, small, false, true, true);
    // Pixel (1, 1) is the last one inside the cut rectangle, and its alpha comes out opaque.
    EXPECT_EQ(picture.GetAlphaChannel()->GetScanLine(1)[1], 255);
    EXPECT_EQ(0, std::memcmp(small.GetScanLine(0), picture.GetScanLine(0), 6));
}

TEST(MaskCopy, AnEmptyMaskCopiesNothingAndMakesNoAlpha)
{
    TCVMask mask;
    mask.AllocateBits(4, 3, 1);
    mask.Fill(255); // bits without a box
    TCVBitmap source(4, 3, cv8g);
    TCVBitmap dest(4, 3, cv8g);
    Pattern(source, 1);
    dest.Fill(0);
    // The box decides what is walked, not the bits: each pixel is set, yet nothing is copied. The
    // alpha copy is asked for too, and must return before it creates a channel.
    mask.CopyCVBitmap(dest, source, false, false, true);
    EXPECT_EQ(dest.GetScanLine(1)[1], 0);
    EXPECT_FALSE(dest.GetHasAlphaChannel());
}

TEST(MaskCopyAlpha, TheSelectionBecomesTheDestinationsAlpha)
{
    for (int32_t bits : {1, 8}) {
        TCVMask mask;
        MakeMask(mask, {"....", ".##.", "...."}, bits, bits == 1 ? 1 : 255);
        if (bits == 8)
            mask.SetPixel(2, 1, 100);
        mask.X1 = 0; // the box covers an unselected pixel on each side
        mask.X2 = 3;
        TCVBitmap source(4, 3, cv24RGB);
        TCVBitmap dest(4, 3, cv24RGB);
        // Source alpha: 180 at (1, 1), 255 elsewhere.
        source.GetAlphaChannel()->GetScanLine(1)[1] = 180;
        // The channel is marked as full to begin with, so the copy has to clear the mark when it
        // writes lower values. Code relying on a stale mark would treat the picture as opaque.
        dest.GetAlphaChannel()->SetFull(true);
        mask.CopyCVBitmap(dest, source, false, false, true);
        TCVBitmap& alpha = *dest.GetAlphaChannel();
        // Inside the box an unselected pixel gets alpha 0, replacing the 255 it had. A selected
        // one combines mask and source alpha: fully selected over 180 gives 180, and weight 100
        // over an opaque source gives 100.
        EXPECT_EQ(alpha.GetScanLine(1)[0], 0) << bits;
        EXPECT_EQ(alpha.GetScanLine(1)[1], 180) << bits;
        EXPECT_EQ(alpha.GetScanLine(1)[2], bits == 1 ? 255 : 100) << bits;
        EXPECT_EQ(alpha.GetScanLine(1)[3], 0) << bits;
        EXPECT_EQ(alpha.GetScanLine(0)[1], 255) << "rows outside the box keep their alpha";
        EXPECT_FALSE(alpha.GetFull());
    }
}

TEST(MaskCopyAlpha, ASourceWithoutAlphaCountsAsOpaqueAndAMissingChannelIsCreated)
{
    TCVMask mask;
    MakeMask(mask, {"#."}, 8, 77);
    // The box is widened to the second pixel, which is not selected, so that its alpha is written
    // as 0 too.
    mask.X2 = 1;
    TCVBitmap source(2, 1, cv8g);
    TCVBitmap dest(2, 1, cv8g);
    mask.CopyCVBitmapAlpha(dest, source, false, false);
    // The question is put to GetHasAlphaChannel first, because GetAlphaChannel makes a channel
    // when there is none and would hide a missing one. The source must still be without a channel,
    // so the copy may not create one just to read it.
    ASSERT_TRUE(dest.GetHasAlphaChannel());
    EXPECT_FALSE(source.GetHasAlphaChannel());
    EXPECT_EQ(dest.GetAlphaChannel()->GetScanLine(0)[0], 77);
    EXPECT_EQ(dest.GetAlphaChannel()->GetScanLine(0)[1], 0);
}

// A 24-bit or 1-bit class-library bitmap with bytes from a seed.
void PatternTBitmap(TBitmap& bitmap, TPixelFormat format, uint8_t seed)
{
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(4, 3);
    // Four 1-bit pixels fit in one byte, and four 24-bit pixels take 12.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t i = 0; i < (format == pf1bit ? 1 : 12); ++i)
            bitmap.ScanLine(y)[i] = static_cast<uint8_t>(seed + 37 * y + 11 * i);
}

TEST(MaskCopyBitmap, ClassLibraryBitmapsCopyTwentyFourAndOneBitPixels)
{
    TCVMask mask;
    MakeMask(mask, kSelection, 1, 1);
    TBitmap source;
    TBitmap dest;
    PatternTBitmap(source, pf24bit, 1);
    PatternTBitmap(dest, pf24bit, 200);
    mask.CopyBitmap(dest, source, false, false);
    // At 3 bytes a pixel, offset 3 with length 6 covers pixels 1 and 2, the selected pair of row
    // 1. In row 2 the selected pixel 3 starts at offset 9.
    EXPECT_EQ(0, std::memcmp(dest.ScanLine(1) + 3, source.ScanLine(1) + 3, 6));
    EXPECT_EQ(dest.ScanLine(1)[0], static_cast<uint8_t>(200 + 37));
    EXPECT_EQ(0, std::memcmp(dest.ScanLine(2) + 9, source.ScanLine(2) + 9, 3));

    PatternTBitmap(source, pf1bit, 0xFF);
    PatternTBitmap(dest, pf1bit, 0x00);
    // The row step in the pattern gives row 1 mixed bits, so both rows are set to plain bytes
    // here. Starting from 0x00 and 0xFF, the result shows directly which bits were copied.
    dest.ScanLine(1)[0] = 0;
    source.ScanLine(1)[0] = 0xFF;
    mask.CopyBitmap(dest, source, false, false);
    EXPECT_EQ(dest.ScanLine(1)[0], 0x60); // pixels 1 and 2

    TBitmap other;
    PatternTBitmap(other, pf32bit, 5);
    PatternTBitmap(dest, pf24bit, 9);
    mask.CopyBitmap(dest, other, false, false);
    // The formats differ, so selected pixel 1 keeps its first byte: 9 + 37 + 3 * 11 = 79.
    EXPECT_EQ(dest.ScanLine(1)[3], static_cast<uint8_t>(9 + 37 + 33));
}

TEST(MaskCopyBitmap, EightBitMaskBlendsTwentyFourBitPixels)
{
    TCVMask mask;
    mask.AllocateBits(4, 3, 8);
    mask.SetPixel(1, 1, 128);
    mask.SetPixel(2, 1, 255);
    TBitmap source;
    TBitmap dest;
    PatternTBitmap(source, pf24bit, 0);
    PatternTBitmap(dest, pf24bit, 0);
    std::memset(source.ScanLine(1), 200, 12);
    std::memset(dest.ScanLine(1), 10, 12);
    mask.CopyBitmap(dest, source, false, false);
    // The blend is the same as for the other bitmap class: 10 + 190 * 128 / 256 = 105, and weight
    // 255 copies the 200 exactly.
    EXPECT_EQ(dest.ScanLine(1)[3], 105);
    EXPECT_EQ(dest.ScanLine(1)[6], 200);
    EXPECT_EQ(dest.ScanLine(1)[0], 10);
}

TEST(MaskCombineWithAlpha, OneBitMasksLoseThePixelsUnderTransparentAlpha)
{
    TCVMask mask;
    MakeMask(mask, {"#####", "#####", "#####"}, 1, 1);
    // Full is brought in line with the bits before the test starts; if it were false already, the
    // later check that it was cleared would prove nothing.
    mask.SyncFull();
    ASSERT_TRUE(mask.Full);
    TCVBitmap alpha(3, 2, cv8g);
    alpha.Fill(255);
    alpha.GetScanLine(0)[0] = 0;
    alpha.GetScanLine(1)[2] = 0;
    // The alpha's corner is placed at mask pixel (3, 1), so its first zero clears that pixel. The
    // second zero, at (2, 1), falls on column 5 of a mask 5 wide and has to be skipped.
    mask.CombineWithAlpha(alpha, 3, 1, true); // its right column lies outside the mask
    EXPECT_EQ(MaskRows(mask), (Rows{"#####", "###.#", "#####"}));
    EXPECT_FALSE(mask.Full);
    // At (-3, -1) the alpha covers columns -3 to -1, entirely left of the mask, so nothing
    // changes. The cleared pixel is not at an edge, and the box therefore keeps its size.
    mask.CombineWithAlpha(alpha, -3, -1, true);
    EXPECT_EQ(MaskRows(mask), (Rows{"#####", "###.#", "#####"}));
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 4, 2}));
}

TEST(MaskCombineWithAlpha, EightBitMasksTakeTheSmallerValueAndTheBoxOnlyWhenAsked)
{
    TCVMask mask;
    MakeMask(mask, {"###", "###"}, 8, 200);
    TCVBitmap alpha(3, 2, cv8p);
    alpha.Fill(0);
    alpha.GetScanLine(0)[1] = 90;
    alpha.GetScanLine(0)[2] = 250;
    // The results are min(200, 0) = 0, min(200, 90) = 90 and min(200, 250) = 200. With the last
    // argument false the box stays as it was, although row 1 is now empty.
    mask.CombineWithAlpha(alpha, 0, 0, false);
    EXPECT_EQ(mask.GetPixel(0, 0), 0);
    EXPECT_EQ(mask.GetPixel(1, 0), 90);
    EXPECT_EQ(mask.GetPixel(2, 0), 200);
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 2, 1}));
    // Taking the minimum with the same alpha again changes no pixel, so this call differs in the
    // box alone. It shrinks to the two pixels left, (1, 0) and (2, 0).
    mask.CombineWithAlpha(alpha, 0, 0, true);
    EXPECT_EQ(BoxOf(mask), (TBox{1, 0, 2, 0}));

    TCVBitmap colour(3, 2, cv24RGB);
    colour.Fill(0);
    // A 24-bit bitmap is not accepted as alpha. It is filled with 0, so using it would have
    // cleared the 90.
    mask.CombineWithAlpha(colour, 0, 0, true);
    EXPECT_EQ(mask.GetPixel(1, 0), 90);
}

} // namespace
