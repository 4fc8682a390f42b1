// Drawing the mask over a view: the outline, the grey checkerboard outside the selection and the inverted selection.
#include "core/bitmap/mask.h"

#include "mask_test_util.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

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
    // All three channel bytes of each pixel are set, width * 3 per row. Calling this again on the
    // same bitmap wipes an earlier drawing, which lets one test draw several times.
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * 3; ++x)
            bitmap.ScanLine(y)[x] = 255;
}

// 'g' for the checkerboard grey (97, 97, 97), '.' for untouched white, '?' for anything else.
Rows Painted(TBitmap& bitmap)
{
    // Steps three bytes per pixel, so the bitmap must be 24-bit. Grey and white have equal
    // channels, so the byte order does not matter here.
    Rows rows;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            // A pixel with only some channels changed matches neither colour and becomes '?', so a
            // half-painted pixel fails the comparison instead of passing for white.
            row += p[0] == 97 && p[1] == 97 && p[2] == 97 ? 'g' : p[0] == 255 && p[1] == 255 && p[2] == 255 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The box, not the bits, decides whether a mask counts as empty. Fill(0) clears the bits but keeps
// the box, so everything is outside the selection and gets the pattern; Empty drops the box, and
// the same call then paints nothing.
TEST(MaskDrawOuter, ClearedBitsUnderABoxPaintEveryOtherPixelFromTheOriginAndAnEmptyMaskNothing)
{
    TCVMask mask;
    MakeMask(mask, {"######", "######", "######", "######"}, 8, 255);
    mask.Fill(0); // the box stays
    TBitmap bitmap;
    MakeWhite(bitmap, 6, 4);
    // The arguments are the destination's left, top, width and height, then the same four for the
    // source in mask pixels. Grey falls where x + y is even: (0, 0) and (1, 1) are painted, (1, 0)
    // is not.
    mask.DrawOuter(bitmap, 0, 0, 6, 4, 0, 0, 6, 4);
    EXPECT_EQ(Painted(bitmap), (Rows{"g.g.g.", ".g.g.g", "g.g.g.", ".g.g.g"}));

    MakeWhite(bitmap, 6, 4);
    mask.Empty();
    mask.DrawOuter(bitmap, 0, 0, 6, 4, 0, 0, 6, 4);
    EXPECT_EQ(Painted(bitmap), (Rows{"......", "......", "......", "......"}));
}

TEST(MaskDrawOuter, TheSelectionStaysClearAtEitherDepth)
{
    for (int32_t bits : {1, 8}) {
        TCVMask mask;
        // The selected value depends on the depth: 1 for a one-bit mask, 255 for an eight-bit one.
        MakeMask(mask, {"......", ".####.", ".####.", "......"}, bits, bits == 1 ? 1 : 255);
        TBitmap bitmap;
        MakeWhite(bitmap, 6, 4);
        mask.DrawOuter(bitmap, 0, 0, 6, 4, 0, 0, 6, 4);
        // Row 1 of the plain pattern is ".g.g.g"; the selection covers columns 1 to 4, so only the
        // grey at column 5 remains.
        EXPECT_EQ(Painted(bitmap), (Rows{"g.g.g.", ".....g", "g.....", ".g.g.g"})) << bits;
    }
}

TEST(MaskDrawOuter, ZoomedTwiceEachMaskPixelCoversTwoByTwo)
{
    TCVMask mask;
    MakeMask(mask, {"#..", "..."}, 1, 1);
    TBitmap bitmap;
    MakeWhite(bitmap, 6, 4);
    // Three by two mask pixels fill six by four bitmap pixels. Only the mask is zoomed: the
    // checkerboard still alternates at every bitmap pixel, and the selected mask pixel (0, 0)
    // keeps bitmap pixels (0, 0) to (1, 1) white.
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
    // Row 0 shows columns 2 to 5 of mask row 2, "##..", so the first two pixels stay clear and
    // column 2 is grey. If the destination were cut without moving the source, the selection would
    // appear in the wrong place.
    EXPECT_EQ(Painted(bitmap), (Rows{"..g.", "...g", "g.g."}));
}

TEST(MaskDrawOuter, StopsAtTheBitmapEdgesAndRefusesOtherFormatsAndEmptyAreas)
{
    TCVMask mask;
    MakeMask(mask, {"#....."}, 8, 255);
    TBitmap bitmap;
    MakeWhite(bitmap, 3, 2);
    mask.DrawOuter(bitmap, 0, 1, 6, 2, 0, 0, 6, 2); // reaches past the right and bottom edges
    // The pattern is counted from the destination's top, which is bitmap row 1 here. Pixel (2, 1)
    // is two right and none down, so it is grey; (1, 1) is one right and stays white; (0, 1) is
    // selected.
    EXPECT_EQ(Painted(bitmap), (Rows{"...", "..g"}));

    MakeWhite(bitmap, 3, 2);
    // First an empty destination, then an empty source width, for which no zoom can be worked out.
    // Both calls must return without painting.
    mask.DrawOuter(bitmap, 0, 0, 0, 2, 0, 0, 6, 1);
    mask.DrawOuter(bitmap, 0, 0, 3, 2, 0, 0, 0, 1);
    EXPECT_EQ(Painted(bitmap), (Rows{"...", "..."}));

    TBitmap other;
    other.SetPixelFormat(pf32bit);
    other.SetSize(3, 2);
    // Twelve bytes are the three 32-bit pixels of row 0, the row examined below.
    std::memset(other.ScanLine(0), 255, 12);
    mask.DrawOuter(other, 0, 0, 3, 2, 0, 0, 6, 1);
    // Pixel 2 shows mask column 4, which is unselected, and lies on an even position, so a
    // supported format would have turned it grey. Byte 8 is the first byte of that pixel at four
    // bytes per pixel and its last at three, so painting with either step would show here.
    EXPECT_EQ(other.ScanLine(0)[4 * 2], 255);
}

// A 24-bit bitmap of one colour.
void MakePlain(TBitmap& bitmap, int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r)
{
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The bytes of a 24-bit pixel lie in the order blue, green, red.
            uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
}

// '.' for white, 'a' for black (Color1 below), 'b' for red (Color2), '?' for anything else.
Rows Outline(TBitmap& bitmap)
{
    Rows rows;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            // Colours are told apart by byte position: red has 255 in the third byte only.
            // Anything blended or drawn in another pen mode falls through to '?'.
            row += p[0] == 255 && p[1] == 255 && p[2] == 255 ? '.'
                   : p[0] == 0 && p[1] == 0 && p[2] == 0     ? 'a'
                   : p[0] == 0 && p[1] == 0 && p[2] == 255   ? 'b'
                                                             : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

constexpr TColor kBlack = 0x000000;
// A TColor holds red in its lowest byte, the reverse of the bitmap's byte order, so 0x0000FF
// arrives in the pixel as 0, 0, 255.
constexpr TColor kMaskDrawRed = 0x0000FF;

// The line lies on the selected border pixels themselves, not around them. The colour follows (x +
// y + phase) / 4: an odd result gives Color1, an even one Color2. At phase 0 pixel (5, 2) has 7 /
// 4 = 1 and is 'a', while (5, 3) has 8 / 4 = 2 and is 'b'.
TEST(MaskDrawOutline, TheBorderOfTheSelectionIsDashedInRunsOfFourAlongXPlusYAndPhaseMovesThem)
{
    struct Case
    {
        int32_t phase;
        Rows rows;
    };
    // Phase 1 turns (5, 2) into 'b' because its sum becomes 8. Phase 4 moves every sum by a whole
    // run, so the two colours change places.
    const Case cases[] = {
        {0, {"........", "........", "..aaaa..", "..a..b..", "..a..b..", "..abbb..", "........", "........"}},
        {1, {"........", "........", "..aaab..", "..a..b..", "..a..b..", "..bbbb..", "........", "........"}},
        {4, {"........", "........", "..bbbb..", "..b..a..", "..b..a..", "..baaa..", "........", "........"}},
    };
    for (int32_t bits : {1, 8}) {
        TCVMask mask;
        MakeMask(mask, {"........", "........", "..####..", "..####..", "..####..", "..####..", "........", "........"},
                 bits, bits == 1 ? 1 : 255);
        for (const Case& c : cases) {
            // A fresh white bitmap for each phase keeps the previous outline from showing through.
            TBitmap bitmap;
            MakePlain(bitmap, 8, 8, 255, 255, 255);
            mask.DrawOutline(*bitmap.GetCanvas(), 0, 0, 8, 8, 0, 0, 8, 8, c.phase, kBlack, kMaskDrawRed);
            EXPECT_EQ(Outline(bitmap), c.rows) << "phase " << c.phase << ", " << bits << "-bit";
        }
    }
}

TEST(MaskDrawOutline, ASelectionRunningPastTheViewIsNotOutlinedAtTheViewsSides)
{
    TCVMask mask;
    MakeMask(mask, {"........", "########", "########", "........"}, 1, 1);
    TBitmap bitmap;
    MakePlain(bitmap, 4, 4, 255, 255, 255);
    // The view shows columns 2..5: the selection goes on to the left and right of it.
    mask.DrawOutline(*bitmap.GetCanvas(), 0, 0, 4, 4, 2, 0, 4, 4, 0, kBlack, kBlack);
    // The first and last columns of the view stay white even though the selection's top and bottom
    // edges pass through them.
    EXPECT_EQ(Outline(bitmap), (Rows{"....", ".aa.", ".aa.", "...."}));

    // Showing the whole width, the last column is a border again.
    MakePlain(bitmap, 8, 4, 255, 255, 255);
    mask.DrawOutline(*bitmap.GetCanvas(), 0, 0, 8, 4, 0, 0, 8, 4, 0, kBlack, kBlack);
    EXPECT_EQ(Outline(bitmap), (Rows{"........", "aaaaaaaa", "aaaaaaaa", "........"}));
}

TEST(MaskDrawOutline, ZoomedTwiceTheBorderIsTwoPixelsWideAndTheInsideStaysClear)
{
    TCVMask mask;
    MakeMask(mask, {"....", ".##.", ".##.", "...."}, 8, 255);
    TBitmap bitmap;
    MakePlain(bitmap, 8, 8, 255, 255, 255);
    // Four mask pixels a side become eight bitmap pixels, so the two by two selection covers
    // bitmap pixels 2 to 5 each way. The expected line is one bitmap pixel thick along the edge of
    // that block, with a white two by two middle.
    mask.DrawOutline(*bitmap.GetCanvas(), 0, 0, 8, 8, 0, 0, 4, 4, 0, kBlack, kBlack);
    EXPECT_EQ(Outline(bitmap),
              (Rows{"........", "........", "..aaaa..", "..a..a..", "..a..a..", "..aaaa..", "........", "........"}));
}

TEST(MaskDrawOutline, NothingForAnEmptyMaskOrAnEmptyViewAndThePenIsLeftSolidAndCopying)
{
    TCVMask mask;
    MakeMask(mask, {"....", ".##.", "...."}, 1, 1);
    TBitmap bitmap;
    MakePlain(bitmap, 4, 3, 255, 255, 255);
    TCanvas& canvas = *bitmap.GetCanvas();
    // Values that drawing would change, so that the pen's state afterwards shows whether
    // DrawOutline got as far as using it.
    canvas.GetPen()->SetMode(pmXor);
    canvas.GetPen()->SetStyle(psDot);
    mask.DrawOutline(canvas, 0, 0, 0, 3, 0, 0, 4, 3, 0, kBlack, kBlack);
    mask.DrawOutline(canvas, 0, 0, 4, 3, 0, 0, 0, 3, 0, kBlack, kBlack);
    // An empty destination or an empty source width returns before the pen is touched.
    EXPECT_EQ(canvas.GetPen()->GetMode(), pmXor);
    mask.Empty();
    mask.DrawOutline(canvas, 0, 0, 4, 3, 0, 0, 4, 3, 0, kBlack, kBlack);
    EXPECT_EQ(Outline(bitmap), (Rows{"....", "....", "...."}));

    MakeMask(mask, {"....", ".##.", "...."}, 1, 1);
    mask.DrawOutline(canvas, 0, 0, 4, 3, 0, 0, 4, 3, 0, kBlack, kBlack);
    // Black in xor mode would leave white pixels white, so the 'a's also show that the pen was set
    // to copy before the line was drawn.
    EXPECT_EQ(Outline(bitmap), (Rows{"....", ".aa.", "...."}));
    // The caller's pen mode and style are not put back. Code that draws with the same canvas after
    // an outline has to set its own.
    EXPECT_EQ(canvas.GetPen()->GetMode(), pmCopy);
    EXPECT_EQ(canvas.GetPen()->GetStyle(), psSolid);
}

// 'x' where the colour (10, 20, 30) was inverted, '.' where it was kept.
Rows Inverted(TBitmap& bitmap)
{
    Rows rows;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            // Inversion is 255 minus each channel: 10, 20, 30 become 245, 235, 225. The three
            // differ, so swapped channels would give '?'.
            row += p[0] == 245 && p[1] == 235 && p[2] == 225 ? 'x' : p[0] == 10 && p[1] == 20 && p[2] == 30 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(MaskInvertCanvas, SelectedPixelsInvertTheCanvasAtTheViewsZoom)
{
    TCVMask mask;
    MakeMask(mask, {"#...", ".#..", "..##"}, 1, 1);
    TBitmap bitmap;
    MakePlain(bitmap, 4, 3, 10, 20, 30);
    mask.InvertCanvas(*bitmap.GetCanvas(), 0, 0, 4, 3, 0, 0, 4, 3);
    EXPECT_EQ(Inverted(bitmap), (Rows{"x...", ".x..", "..xx"}));
    // Inverting twice restores the colours, so the same call with the same mask and view takes the
    // marking away again.
    mask.InvertCanvas(*bitmap.GetCanvas(), 0, 0, 4, 3, 0, 0, 4, 3);
    EXPECT_EQ(Inverted(bitmap), (Rows{"....", "....", "...."}));

    // Rows 1..2 of the mask, zoomed twice: the source rows are counted from the top of the mask.
    MakePlain(bitmap, 8, 4, 10, 20, 30);
    // Mask row 1, ".#..", covers bitmap columns 2 and 3 of the first two rows, and row 2, "..##",
    // covers columns 4 to 7 of the last two. Counting from the bottom of the mask would pick rows
    // 0 and 1 instead.
    mask.InvertCanvas(*bitmap.GetCanvas(), 0, 0, 8, 4, 0, 1, 4, 2);
    EXPECT_EQ(Inverted(bitmap), (Rows{"..xx....", "..xx....", "....xxxx", "....xxxx"}));
}

TEST(MaskInvertCanvas, OnlyANonEmptyOneBitMaskInverts)
{
    TCVMask grey;
    MakeMask(grey, {"##", "##"}, 8, 255);
    TBitmap bitmap;
    MakePlain(bitmap, 2, 2, 10, 20, 30);
    // An eight-bit mask is ignored even with a box and selected pixels.
    grey.InvertCanvas(*bitmap.GetCanvas(), 0, 0, 2, 2, 0, 0, 2, 2);
    TCVMask bw;
    bw.AllocateBits(2, 2, 1);
    // Fill leaves the box as it was, here empty, and an empty box makes InvertCanvas do nothing
    // although every bit is set.
    bw.Fill(255); // bits without a box
    bw.InvertCanvas(*bitmap.GetCanvas(), 0, 0, 2, 2, 0, 0, 2, 2);
    EXPECT_EQ(Inverted(bitmap), (Rows{"..", ".."}));
}

} // namespace
