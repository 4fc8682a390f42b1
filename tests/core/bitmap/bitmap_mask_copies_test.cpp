// TCVBitmap and masks: images from masks and back, copies through a mask, the cv32RGB alpha exchange, and the
// whole-image tests (all black, grey, darkest and lightest sample).
#include "mask_test_util.h"
#include "tests/core/bitmap_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace qm::test {
namespace {

// A 4 x 4 cv8g picture whose pixel (x, y) is 10 y + x + 11.
std::unique_ptr<TCVBitmap> Grid()
{
    // The rows read 11 to 14, 21 to 24, 31 to 34 and 41 to 44, so a value names its own place: 32
    // is row 2, column 1, counted from 0.
    auto b = std::make_unique<TCVBitmap>(4, 4, cv8g);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            b->GetScanLine(y)[x] = static_cast<uint8_t>(10 * y + x + 11);
    return b;
}

// Reads one byte per pixel, so it suits the 8-bit formats; going by width leaves the row padding
// out.
std::vector<int> Pixels(TCVBitmap& b)
{
    std::vector<int> out;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            out.push_back(b.GetScanLine(y)[x]);
    return out;
}

// The order is the same as in Pixels, row by row, so the two lists can be compared position by
// position.
std::vector<int> Alphas(TCVBitmap& b)
{
    std::vector<int> out;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            out.push_back(b.GetAlpha(x, y));
    return out;
}

using BitmapMasks = BitmapTest;

} // namespace

TEST_F(BitmapMasks, NoMaskFillsTheAlphaChannelOpaque)
{
    TCVBitmap b(2, 1, cv24RGB);
    TCVBitmap* alpha = b.GetAlphaChannel();
    // The channel is cleared first so that the 255 below can only come from the copy. The pointer
    // refers to the channel b itself uses, which is why b.GetAlpha sees the change.
    alpha->Fill(0);
    alpha->CopyFromTCVMask(nullptr);
    EXPECT_EQ(b.GetAlpha(1, 0), 255);
    EXPECT_TRUE(alpha->GetFull());
}

TEST_F(BitmapMasks, MasksBecomeImagesOfTheirDepthWithTheirFullFlag)
{
    for (int32_t depth : {1, 8}) {
        TCVMask mask;
        MakeMask(mask, {"#..#", ".##."}, depth, depth == 1 ? 1 : 200);
        mask.Full = depth == 8; // copied whatever the bits say
        // The old size and format differ from the mask's in both rounds and have to be replaced.
        TCVBitmap b(9, 9, cv24RGB);
        b.CopyFromTCVMask(&mask);
        ASSERT_EQ(b.GetPixelFormat(), depth == 1 ? cv1g : cv8g);
        EXPECT_EQ(b.GetWidth(), 4);
        EXPECT_EQ(b.GetHeight(), 2);
        EXPECT_EQ(b.GetFull(), depth == 8);
        if (depth == 1) {
            // Set mask pixels become bits from the top of the byte: "#..#" is 1001 or 0x90, ".##."
            // is 0110 or 0x60. The row is 4 pixels wide, so the low half of the byte belongs to no
            // pixel and is masked off.
            EXPECT_EQ(b.GetScanLine(0)[0] & 0xF0, 0x90);
            EXPECT_EQ(b.GetScanLine(1)[0] & 0xF0, 0x60);
        } else {
            EXPECT_EQ(Pixels(b), (std::vector<int>{200, 0, 0, 200, 0, 200, 200, 0}));
        }
    }
}

TEST_F(BitmapMasks, ImagesBecomeMasksWithABoxAroundTheirPixels)
{
    const struct
    {
        TCVPixelFormat format;
        int32_t depth;
        std::vector<int> levels; // of pixels (1, 1) and (2, 1)
    } cases[] = {
        {cv1g, 1, {1, 0}}, {cv8g, 8, {90, 0}}, {cv24RGB, 8, {53, 0}}, // the grey of (255, 0, 0)
    };
    for (const auto& c : cases) {
        TCVBitmap b(4, 3, c.format);
        b.Fill(0);
        if (c.format == cv1g)
            b.SetPixels_cv1g(1, 1, true);
        else if (c.format == cv8g)
            b.SetPixels_cv8(1, 1, 90);
        else
            b.SetPixels_cv24RGB(1, 1, TRGB{0, 0, 255});
        // One pixel of twelve is set, so a true flag in the mask must have been copied and not
        // worked out from the pixels.
        b.SetFull(true);
        TCVMask mask;
        b.CopyToTCVMask(mask);
        ASSERT_EQ(mask.GetBitsPerPixel(), c.depth) << FormatName(c.format);
        EXPECT_EQ(mask.GetWidth(), 4);
        EXPECT_EQ(mask.GetPixel(1, 1), c.levels[0]);
        EXPECT_EQ(mask.GetPixel(2, 1), c.levels[1]);
        // Both corners of the box are inclusive: the single pixel (1, 1) gives 1, 1, 1, 1.
        EXPECT_EQ(BoxOf(mask), (TBox{1, 1, 1, 1})) << FormatName(c.format);
        EXPECT_TRUE(mask.Full);
    }
    // A 16-bit grey image is not turned into a mask; the target keeps its 0 bits per pixel, the
    // state of a mask without storage.
    TCVBitmap other(2, 2, cv16g);
    TCVMask untouched;
    other.CopyToTCVMask(untouched);
    EXPECT_EQ(untouched.GetBitsPerPixel(), 0);
}

TEST_F(BitmapMasks, CopyWithMask1TakesTheBoxAndOnlySelectedPixelsOverTheBackground)
{
    const auto picture = Grid();
    TCVMask mask;
    // The selected pixels (1, 1) and (2, 2) span a box of 2 x 2, which decides the size of the
    // result. Without a background value the unselected 23 and 32 are copied too and are told
    // apart by alpha 0 alone.
    MakeMask(mask, {"....", ".#..", "..#.", "...."}, 1, 1);
    TCVBitmap box;
    picture->CopyWithMask1(box, mask);
    EXPECT_EQ(Pixels(box), (std::vector<int>{22, 23, 32, 33})) << "the box's own pixels under the selection";
    EXPECT_EQ(Alphas(box), (std::vector<int>{255, 0, 0, 255}));

    TCVBitmap filled;
    // With a background value the two unselected pixels of the box become 5 in place of 23 and 32.
    picture->CopyWithMask1(filled, mask, 5);
    EXPECT_EQ(Pixels(filled), (std::vector<int>{22, 5, 5, 33}));

    // A mask with storage but no selected pixel has no box, and the destination then keeps its old
    // size.
    TCVMask empty;
    empty.AllocateBits(4, 4, 1);
    TCVBitmap untouched(1, 1, cv8g);
    picture->CopyWithMask1(untouched, empty);
    EXPECT_EQ(untouched.GetWidth(), 1);
}

TEST_F(BitmapMasks, CopyWithMask1KeepsThePalette)
{
    TCVBitmap picture(2, 2, cv8p);
    picture.Fill(1);
    // Index 1 is the one the picture uses; its green value 20 must be found under the same index
    // in the result.
    picture.SetPalette(1, TRGB{10, 20, 30});
    TCVMask mask;
    MakeMask(mask, {"#.", ".."}, 1, 1);
    TCVBitmap box;
    picture.CopyWithMask1(box, mask);
    ASSERT_EQ(box.GetPixelFormat(), cv8p);
    EXPECT_EQ(box.GetPalette(1).g, 20);
}

TEST_F(BitmapMasks, CopyWithMask2PastesThroughTheMaskWithItsAlpha)
{
    TCVBitmap paste(2, 2, cv8g);
    paste.Fill(99);
    // The one translucent pixel sits at the corner of the pasted picture, so its place in the
    // destination shows how the two are lined up.
    paste.SetAlpha(0, 0, 40);
    const auto dest = Grid();
    TCVMask mask;
    // The box of the selection runs from (2, 1) to (3, 2), as large as the pasted picture, whose
    // pixel (0, 0) therefore lands on (2, 1). Pixel (3, 1) is in the box but not selected and
    // keeps its 24.
    MakeMask(mask, {"....", "..#.", "..##", "...."}, 1, 1);
    paste.CopyWithMask2(*dest, mask);
    EXPECT_EQ(Pixels(*dest), (std::vector<int>{11, 12, 13, 14, 21, 22, 99, 24, 31, 32, 99, 99, 41, 42, 43, 44}));
    // The alpha channel follows through the mask: box (2, 1)-(3, 2), alpha 40 at the box corner.
    EXPECT_EQ(dest->GetAlpha(2, 1), 40);
    EXPECT_EQ(dest->GetAlpha(3, 2), 255);
    EXPECT_EQ(dest->GetAlpha(3, 1), 255) << "unselected alpha stays";
    // The alpha of 40 that came in means the channel no longer counts as full.
    EXPECT_FALSE(dest->GetAlphaChannel()->GetFull());
}

TEST_F(BitmapMasks, SynchronizeRGBAMovesTheFourthByte)
{
    TCVBitmap b(2, 1, cv32RGB);
    const uint8_t row[8] = {1, 2, 3, 255, 5, 6, 7, 255};
    std::memcpy(b.GetScanLine(0), row, 8);
    // True carries the fourth bytes into the alpha channel, false carries the channel back into
    // the pixels.
    b.SynchronizeRGBA(true);
    EXPECT_EQ(Alphas(b), (std::vector<int>{255, 255}));
    EXPECT_TRUE(b.GetAlphaChannel()->GetFull());
    b.SetAlpha(1, 0, 17);
    b.SynchronizeRGBA(false);
    EXPECT_EQ(b.GetScanLine(0)[3], 255);
    // Pixel 1 starts at byte 4, so its alpha of 17 arrives in byte 7, while its colour byte 6
    // keeps the 7.
    EXPECT_EQ(b.GetScanLine(0)[7], 17);
    EXPECT_EQ(b.GetScanLine(0)[6], 7);

    TCVBitmap fresh(1, 1, cv32RGB);
    // A fourth byte of 0 makes the result visible: it must be overwritten with 255 from the new
    // channel.
    fresh.GetScanLine(0)[3] = 0;
    fresh.SynchronizeRGBA(false);
    EXPECT_EQ(fresh.GetScanLine(0)[3], 255) << "a missing channel is created opaque first";
}

// ---------------------------------------------------------------------------------------------------------------
// Whole-image tests.

TEST_F(BitmapMasks, IsAllBlackLooksAtPixelBytesOnly)
{
    TCVBitmap b(3, 2, cv8g); // rows of 4 bytes, the last one alignment
    b.Fill(0);
    b.GetScanLine(1)[3] = 9;
    EXPECT_TRUE(b.IsAllBlack());
    // Byte 2 is the last pixel of the row, right before the padding byte, which still holds its 9.
    b.GetScanLine(1)[2] = 1;
    EXPECT_FALSE(b.IsAllBlack());
}

TEST_F(BitmapMasks, IsGrayScaleByFormat)
{
    TCVBitmap grey16(2, 1, cv16g);
    grey16.GetScanLine(0)[0] = 0x12;
    EXPECT_TRUE(grey16.IsGrayScale()) << "whatever its content";

    // For a palette format the entries decide and not the pixels, so the single pixel is left
    // unset.
    TCVBitmap palette(1, 1, cv8p);
    for (int32_t i = 0; i < 256; ++i)
        palette.SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    EXPECT_TRUE(palette.IsGrayScale());
    palette.SetPalette(255, TRGB{0, 0, 1});
    EXPECT_FALSE(palette.IsGrayScale()) << "every entry counts, used or not";

    for (TCVPixelFormat f : {cv24RGB, cv32RGB, cv48RGB}) {
        TCVBitmap b(2, 2, f);
        // Equal channels are grey; 0x808081 differs by 1 in a single channel, which is enough to
        // make the image coloured.
        b.Fill(0x808080);
        EXPECT_TRUE(b.IsGrayScale()) << FormatName(f);
        b.Fill(0x808081);
        EXPECT_FALSE(b.IsGrayScale()) << FormatName(f);
    }
}

TEST_F(BitmapMasks, AutoCalcBWValuesFindsTheDarkestAndLightestSample)
{
    TCVBitmap grey(3, 1, cv8g);
    // Neither extreme comes first, so taking the first sample for the darkest or lightest would
    // fail.
    const uint8_t bytes[3] = {40, 7, 200};
    std::memcpy(grey.GetScanLine(0), bytes, 3);
    grey.AutoCalcBWValues();
    EXPECT_EQ(grey.GetRenderBlack(), 7);
    EXPECT_EQ(grey.GetRenderWhite(), 200);

    TCVBitmap floats(2, 1, cv32f);
    // A negative darkest value shows that the search does not start from 0. Both numbers are exact
    // in binary, so they can be compared for equality.
    const float samples[2] = {-2.5f, 3.0f};
    std::memcpy(floats.GetScanLine(0), samples, sizeof samples);
    floats.AutoCalcBWValues();
    EXPECT_EQ(floats.GetRenderBlack(), -2.5);
    EXPECT_EQ(floats.GetRenderWhite(), 3.0);

    TCVBitmap colour(1, 1, cv24RGB);
    // The values 1 and 2 are set beforehand so that a call which changed them would show.
    colour.SetRenderBlack(1);
    colour.SetRenderWhite(2);
    colour.AutoCalcBWValues();
    EXPECT_EQ(colour.GetRenderBlack(), 1) << "other formats keep their values";
    EXPECT_EQ(colour.GetRenderWhite(), 2);
}

} // namespace qm::test
