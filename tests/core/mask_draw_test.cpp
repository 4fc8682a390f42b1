// Drawing the mask over a view: the grey checkerboard outside the selection, zoomed and clipped.
#include "core/mask.h"

#include "mask_test_util.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using qm::test::MakeMask;

namespace {

using Rows = std::vector<std::string>;

// A white 24-bit bitmap.
void MakeWhite(TBitmap& bitmap, int32_t width, int32_t height)
{
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    // Filling goes through ScanLine row by row, so nothing here assumes that rows are contiguous
    // in memory.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * 3; ++x)
            bitmap.ScanLine(y)[x] = 255;
}

// 'g' for the checkerboard grey (97, 97, 97), '.' for untouched white, '?' for anything else.
Rows Painted(TBitmap& bitmap)
{
    Rows rows;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            // All three channels must match, so a partly written or blended pixel shows up as '?'
            // and fails the comparison.
            row += p[0] == 97 && p[1] == 97 && p[2] == 97 ? 'g' : p[0] == 255 && p[1] == 255 && p[2] == 255 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(MaskDrawOuter, ClearedBitsUnderABoxPaintEveryOtherPixelFromTheOriginAndAnEmptyMaskNothing)
{
    TCVMask mask;
    MakeMask(mask, {"######", "######", "######", "######"}, 8, 255);
    mask.Fill(0);  // the box stays
    TBitmap bitmap;
    MakeWhite(bitmap, 6, 4);
    mask.DrawOuter(bitmap, 0, 0, 6, 4, 0, 0, 6, 4);
    EXPECT_EQ(Painted(bitmap), (Rows{"g.g.g.", ".g.g.g", "g.g.g.", ".g.g.g"}));

    // DrawOuter paints in place, so the bitmap has to be whitened again or the grey from the first
    // half would remain.
    MakeWhite(bitmap, 6, 4);
    mask.Empty();
    mask.DrawOuter(bitmap, 0, 0, 6, 4, 0, 0, 6, 4);
    EXPECT_EQ(Painted(bitmap), (Rows{"......", "......", "......", "......"}));
}

TEST(MaskDrawOuter, TheSelectionStaysClearAtEitherDepth)
{
    for (int32_t bits : {1, 8}) {
        TCVMask mask;
        MakeMask(mask, {"......", ".####.", ".####.", "......"}, bits, bits == 1 ? 1 : 255);
        TBitmap bitmap;
        MakeWhite(bitmap, 6, 4);
        mask.DrawOuter(bitmap, 0, 0, 6, 4, 0, 0, 6, 4);
        // Skipping selected pixels does not shift the pattern: in row 1, x = 5 is still grey
        // because 5 + 1 is even, and in row 2, x = 0 is.
        EXPECT_EQ(Painted(bitmap), (Rows{"g.g.g.", ".....g", "g.....", ".g.g.g"})) << bits;
    }
}

TEST(MaskDrawOuter, ZoomedTwiceEachMaskPixelCoversTwoByTwo)
{
    TCVMask mask;
    MakeMask(mask, {"#..", "..."}, 1, 1);
    TBitmap bitmap;
    MakeWhite(bitmap, 6, 4);
    // A 3x2 source stretched to 6x4 makes '#' clear bitmap pixels (0..1, 0..1), while the grey
    // still alternates by single bitmap pixels, not by 2x2 blocks.
    mask.DrawOuter(bitmap, 0, 0, 6, 4, 0, 0, 3, 2);
    EXPECT_EQ(Painted(bitmap), (Rows{"..g.g.", "...g.g", "g.g.g.", ".g.g.g"}));
}

TEST(MaskDrawOuter, ADestinationAboveAndLeftOfTheBitmapIsCutWithItsSource)
{
    TCVMask mask;
    MakeMask(mask, {"......", "......", "..##..", "..##..", "......"}, 8, 255);
    TBitmap bitmap;
    MakeWhite(bitmap, 4, 3);
    // Bitmap pixel (0, 0) shows mask pixel (2, 2).
    mask.DrawOuter(bitmap, -2, -2, 6, 5, 0, 0, 6, 5);
    EXPECT_EQ(Painted(bitmap), (Rows{"..g.", "...g", "g.g."}));
}

TEST(MaskDrawOuter, StopsAtTheBitmapEdgesAndRefusesOtherFormatsAndEmptyAreas)
{
    TCVMask mask;
    MakeMask(mask, {"#....."}, 8, 255);
    TBitmap bitmap;
    MakeWhite(bitmap, 3, 2);
    // The pattern counts from the destination corner, not the bitmap's: at bitmap (2, 1) the
    // offset is (2, 0), an even sum, so it is grey, while (1, 1) stays white.
    mask.DrawOuter(bitmap, 0, 1, 6, 2, 0, 0, 6, 2);  // reaches past the right and bottom edges
    EXPECT_EQ(Painted(bitmap), (Rows{"...", "..g"}));

    MakeWhite(bitmap, 3, 2);
    // First an empty destination width, then an empty source width, which would leave no usable
    // scale.
    mask.DrawOuter(bitmap, 0, 0, 0, 2, 0, 0, 6, 1);
    mask.DrawOuter(bitmap, 0, 0, 3, 2, 0, 0, 0, 1);
    EXPECT_EQ(Painted(bitmap), (Rows{"...", "..."}));

    TBitmap other;
    other.SetPixelFormat(pf32bit);
    other.SetSize(3, 2);
    std::memset(other.ScanLine(0), 255, 12);
    mask.DrawOuter(other, 0, 0, 3, 2, 0, 0, 6, 1);
    // Pixel 2 is the telling one in this row: pixel 0 falls on the selected mask column and pixel
    // 1 on a white square, but pixel 2 maps to unselected column 4 and would turn grey if drawn.
    EXPECT_EQ(other.ScanLine(0)[4 * 2], 255);
}

} // namespace
