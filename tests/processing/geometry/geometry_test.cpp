// Flips, quarter turns, crops, automatic crops, canvas size and tiles.
#include "processing/geometry/geometry.h"

#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace {

using qm::test::TPlace;

// Every pixel of Flipped is the pixel of Original mirrored as Dir says.
testing::AssertionResult IsMirrorOf(TCVBitmap& flipped, TCVBitmap& original, TFlipDir dir)
{
    const int32_t w = original.GetWidth();
    const int32_t h = original.GetHeight();
    // The size test comes first because the loops below run over the original's width and height
    // and would otherwise address pixels a smaller result does not have.
    if (flipped.GetWidth() != w || flipped.GetHeight() != h)
        return testing::AssertionFailure() << "size changed";
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Only the axis named by dir is reversed. With width 13 a horizontal flip reads column
            // 12 for x = 0 and column 6 for x = 6, while y passes through, so a flip that touches
            // both axes fails here.
            const int32_t sx = dir == fdHorizontal ? w - 1 - x : x;
            const int32_t sy = dir == fdVertical ? h - 1 - y : y;
            if (qm::test::PixelAt(flipped, x, y) != qm::test::PixelAt(original, sx, sy))
                return testing::AssertionFailure() << "pixel " << x << "," << y;
        }
    return testing::AssertionSuccess();
}

// GoogleTest builds a new fixture object for each test, so undo counts start from a fresh proc.
// Automatic undo is on throughout, which gives the tests that expect a count of 0 their meaning:
// the operation itself must have skipped the entry.
class GeometryTest : public qm::test::BitmapTest
{
protected:
    GeometryTest() { proc->SetAutoUndo(true); }
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
};

// Flips ------------------------------------------------------------------------------------------------------------

class FlipTest : public GeometryTest, public testing::WithParamInterface<std::tuple<TCVPixelFormat, TPlace, TFlipDir>>
{
};

// Works in two stages: one flip is compared pixel by pixel with a copy, then a second flip must
// bring back the patterns written at the start, in the picture and in its alpha channel alike.
TEST_P(FlipTest, MirrorsPixelsAndAlphaAndTwiceRestoresEveryByte)
{
    const auto [format, place, dir] = GetParam();
    TCVBitmap picture;
    qm::test::AllocateIn(picture, place, 13, 5, format); // 13: a 1-bit row with filler bits
    // Picture and alpha get different pattern arguments (3 and 9), so the two channels can be
    // checked apart.
    qm::test::WritePattern(picture, 3);
    qm::test::WritePattern(*picture.GetAlphaChannel(), 9);
    // The flip works in place, so the copy to compare with has to be taken before it.
    TCVBitmap original;
    original.Assign(&picture);

    _FlipEx(picture, dir);
    EXPECT_TRUE(IsMirrorOf(picture, original, dir));
    EXPECT_TRUE(IsMirrorOf(*picture.GetAlphaChannel(), *original.GetAlphaChannel(), dir));
    _FlipEx(picture, dir);
    EXPECT_TRUE(qm::test::HasPattern(picture, 3));
    EXPECT_TRUE(qm::test::HasPattern(*picture.GetAlphaChannel(), 9));
}

// Crosses the formats with both storage places and both directions, four instances for each
// format.
INSTANTIATE_TEST_SUITE_P(EveryFormat, FlipTest,
                         testing::Combine(testing::ValuesIn(qm::test::kAllFormats),
                                          testing::Values(TPlace::Memory, TPlace::File),
                                          testing::Values(fdHorizontal, fdVertical)));

TEST_F(GeometryTest, HorizontalFlipMirrorsRowsOfEveryWidth)
{
    // Rows are mirrored in groups of pixels from both ends: every width meets another rest in the middle.
    for (const TCVPixelFormat format : {cv24RGB, cv48RGB, cv8g}) {
        // Width 1 is the smallest case, where the mirrored row equals the original. The two rows
        // also show whether a flip runs over from one row into the next.
        for (int32_t width = 1; width <= 19; ++width) {
            TCVBitmap picture;
            ASSERT_TRUE(picture.Allocate(width, 2, format));
            qm::test::WritePattern(picture, 7);
            TCVBitmap original;
            original.Assign(&picture);
            _FlipEx(picture, fdHorizontal);
            EXPECT_TRUE(IsMirrorOf(picture, original, fdHorizontal)) << qm::test::FormatName(format) << " " << width;
        }
    }
}

TEST_F(GeometryTest, FlipMethodSavesItsUndoEntry)
{
    TCVBitmap picture;
    qm::test::FillGreys(picture, 3, {1, 2, 3, 4, 5, 6});
    proc->SetAttachedCVBitmap(&picture);
    proc->Flip(fdVertical);
    // Rows 1 2 3 and 4 5 6 change places while the order inside a row stays. Each grey level
    // appears three times because the picture stores three equal bytes per pixel.
    EXPECT_EQ(qm::test::PixelBytesOf(picture),
              (std::vector<uint8_t>{4, 4, 4, 5, 5, 5, 6, 6, 6, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Flip");
    // proc is a fixture member and outlives the local picture, so it is detached before the
    // picture is destroyed.
    proc->SetAttachedCVBitmap(nullptr);
}

// Quarter turns ----------------------------------------------------------------------------------------------------

TEST_F(GeometryTest, QuarterTurnsPlaceEachPixel)
{
    // 3 x 2:  1 2 3 / 4 5 6
    TCVBitmap grey;
    ASSERT_TRUE(grey.Allocate(3, 2, cv8g));
    // i / 3 is the row and i % 3 the column: i = 4 puts the value 5 in row 1, column 1. Going
    // through GetScanLine for each row avoids assuming that rows follow each other without
    // padding.
    for (int32_t i = 0; i < 6; ++i)
        grey.GetScanLine(i / 3)[i % 3] = static_cast<uint8_t>(i + 1);
    TCVBitmap ccw;
    TCVBitmap cw;
    ASSERT_TRUE(_Rot90Ex8(grey, ccw));
    ASSERT_TRUE(_Rot90oEx8(grey, cw));
    ASSERT_EQ(ccw.GetWidth(), 2);
    ASSERT_EQ(ccw.GetHeight(), 3);
    // Counter-clockwise, the right column read downwards (3, 6) becomes the top row; the left
    // column (1, 4) ends up at the bottom.
    EXPECT_EQ(qm::test::PixelBytesOf(ccw), (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));
    // Clockwise, the left column read upwards (4, 1) becomes the top row.
    EXPECT_EQ(qm::test::PixelBytesOf(cw), (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));

    TCVBitmap colour;
    qm::test::FillGreys(colour, 3, {1, 2, 3, 4, 5, 6});
    TCVBitmap colourCw;
    ASSERT_TRUE(_Rot90oEx(colour, colourCw));
    EXPECT_EQ(qm::test::PixelBytesOf(colourCw),
              (std::vector<uint8_t>{4, 4, 4, 1, 1, 1, 5, 5, 5, 2, 2, 2, 6, 6, 6, 3, 3, 3}));
}

TEST_F(GeometryTest, FourQuarterTurnsRestoreThePicture)
{
    TCVBitmap picture;
    ASSERT_TRUE(picture.Allocate(7, 4, cv24RGB));
    qm::test::WritePattern(picture, 5);
    const std::vector<uint8_t> original = qm::test::PixelBytesOf(picture);
    TCVBitmap a;
    TCVBitmap b;
    // The turns alternate between a and b, so the last two write into bitmaps that still hold an
    // earlier turn. The size goes 4 x 7, 7 x 4, 4 x 7 and back to 7 x 4, so a destination must
    // take the new size as well as the new pixels.
    ASSERT_TRUE(_Rot90Ex(picture, a));
    ASSERT_TRUE(_Rot90Ex(a, b));
    ASSERT_TRUE(_Rot90Ex(b, a));
    ASSERT_TRUE(_Rot90Ex(a, b));
    EXPECT_EQ(qm::test::PixelBytesOf(b), original);
    EXPECT_EQ(qm::test::PixelBytesOf(picture), original); // the source is not changed
}

TEST_F(GeometryTest, QuarterTurnsRefuseOtherPixelSizes)
{
    for (const TCVPixelFormat format : {cv1g, cv16g, cv48RGB, cv32RGB, cv8g}) {
        TCVBitmap source;
        ASSERT_TRUE(source.Allocate(4, 3, format));
        TCVBitmap dest;
        EXPECT_FALSE(_Rot90Ex(source, dest)) << int{format};
        EXPECT_FALSE(_Rot90oEx(source, dest)) << int{format};
        // A refused turn must leave the destination unallocated, not merely return false.
        EXPECT_TRUE(dest.IsEmpty());
    }
    TCVBitmap colour;
    ASSERT_TRUE(colour.Allocate(4, 3, cv24RGB));
    TCVBitmap dest;
    // The 8-bit turns are the counterpart: they refuse the 24-bit format that the other pair
    // takes.
    EXPECT_FALSE(_Rot90Ex8(colour, dest));
    EXPECT_FALSE(_Rot90oEx8(colour, dest));
}

// Crops ------------------------------------------------------------------------------------------------------------

TEST_F(GeometryTest, CropKeepsTheInclusiveRectangleWithItsAlpha)
{
    TCVBitmap picture;
    ASSERT_TRUE(picture.Allocate(40, 50, cv8g));
    qm::test::WritePattern(picture, 1);
    qm::test::WritePattern(*picture.GetAlphaChannel(), 2);
    TCVBitmap original;
    original.Assign(&picture);
    proc->SetAttachedCVBitmap(&picture);

    // Both corners are inclusive, so 0,0 to 39,49 is the whole 40 x 50 picture. Nothing is cut,
    // and no undo entry may appear.
    proc->Crop(0, 0, 39, 49);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    // The inclusive corners give 19 - 10 + 1 = 10 columns and 39 - 20 + 1 = 20 rows.
    proc->Crop(10, 20, 19, 39);
    ASSERT_EQ(picture.GetWidth(), 10);
    ASSERT_EQ(picture.GetHeight(), 20);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Crop");
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // Result pixel (0, 0) comes from (10, 20), and alpha must move by the same offset as
            // the pixels.
            ASSERT_EQ(picture.GetPixels_cv8(x, y), original.GetPixels_cv8(x + 10, y + 20));
            ASSERT_EQ(picture.GetAlpha(x, y), original.GetAlpha(x + 10, y + 20));
        }
    proc->SetAttachedCVBitmap(nullptr);
}

TEST_F(GeometryTest, CropOfAnEmptyOrInvertedRectangleKeepsThePicture)
{
    TCVBitmap picture;
    ASSERT_TRUE(picture.Allocate(8, 6, cv24RGB));
    proc->SetAttachedCVBitmap(&picture);
    // Right is one less than Left, so the inclusive width is 4 - 5 + 1 = 0.
    proc->Crop(TRect{5, 0, 4, 5});
    // Here both extents are negative, the shape CVGetVisibleArea returns when no pixel is visible.
    proc->Crop(TRect{8, 6, -1, -1});
    EXPECT_EQ(picture.GetWidth(), 8);
    EXPECT_EQ(picture.GetHeight(), 6);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

// A 10 x 8 white picture with a dark block at columns 3 .. 6, rows 2 .. 4 and one pixel of 250 at (8, 6).
void BlockPicture(TCVBitmap& b)
{
    std::vector<uint8_t> levels(80, 255);
    for (int32_t y = 2; y <= 4; ++y)
        for (int32_t x = 3; x <= 6; ++x)
            levels[static_cast<size_t>(y * 10 + x)] = 20;
    // The level 250 lies exactly 5 below the white background, which makes it content or
    // background depending on the tolerance.
    levels[6 * 10 + 8] = 250;
    qm::test::FillGreys(b, 10, levels);
}

TEST_F(GeometryTest, AutoCropFindsTheContentWithinTheTolerance)
{
    struct TCase
    {
        int32_t Tolerance;
        TRect Expected;
    };
    // At tolerance 0 the pixel of 250 counts as content and stretches the rectangle to (8, 6). At
    // tolerance 5 its difference of 5 is still within the limit, so only the dark block remains.
    for (const TCase c : {TCase{0, {3, 2, 8, 6}}, TCase{5, {3, 2, 6, 4}}}) {
        TCVBitmap picture;
        BlockPicture(picture);
        proc->SetAttachedCVBitmap(&picture);
        // With false the rectangle is only reported. The unchanged width checks this, and it lets
        // the next call search the same picture through the TColor overload, this time cropping
        // it.
        EXPECT_EQ(proc->AutoCrop(c.Tolerance, TRGB{255, 255, 255}, false), c.Expected) << c.Tolerance;
        EXPECT_EQ(picture.GetWidth(), 10);
        EXPECT_EQ(proc->AutoCrop(c.Tolerance, TColor(0xFFFFFF), true), c.Expected);
        EXPECT_EQ(picture.GetWidth(), c.Expected.Right - c.Expected.Left + 1);
        EXPECT_EQ(picture.GetHeight(), c.Expected.Bottom - c.Expected.Top + 1);
        proc->SetAttachedCVBitmap(nullptr);
    }
}

TEST_F(GeometryTest, AutoCropOfAllBackgroundKeepsTheFirstColumn)
{
    TCVBitmap picture;
    qm::test::FillGreys(picture, 4, std::vector<uint8_t>(12, 255));
    proc->SetAttachedCVBitmap(&picture);
    // With no content to find, the rectangle is column 0 over the full height, so the crop leaves
    // a 1 x 3 picture instead of an empty one.
    EXPECT_EQ(proc->AutoCrop(0, TRGB{255, 255, 255}, true), (TRect{0, 0, 0, 2}));
    EXPECT_EQ(picture.GetWidth(), 1);
    EXPECT_EQ(picture.GetHeight(), 3);
    proc->SetAttachedCVBitmap(nullptr);
}

// A 12 x 10 picture: a black frame two pixels wide around bright content.
void FramedPicture(TCVBitmap& b)
{
    std::vector<uint8_t> levels(120, 0);
    for (int32_t y = 2; y < 8; ++y)
        for (int32_t x = 2; x < 10; ++x)
            levels[static_cast<size_t>(y * 12 + x)] = 200;
    qm::test::FillGreys(b, 12, levels);
}

TEST_F(GeometryTest, AutoCrop2StopsAtTheFirstPairNearTheMean)
{
    TCVBitmap picture;
    FramedPicture(picture);
    // Column sums: 0 for the frame, 1200 inside; mean 800. Row sums 0 / 1600, mean 960.
    EXPECT_EQ(CVAutoCrop2(picture, 1), (TRect{2, 2, 9, 7}));
    // Tolerance 3: the band is 266 / 320 wide, the content columns (off by 400) and rows (off by 640) miss it.
    EXPECT_EQ(CVAutoCrop2(picture, 3), (TRect{11, 9, 0, 0}));
    // A tolerance of zero or below yields the whole 12 x 10 picture, unlike the inverted rectangle
    // above, which means that no edge was found.
    EXPECT_EQ(CVAutoCrop2(picture, 0), (TRect{0, 0, 11, 9}));
    EXPECT_EQ(CVAutoCrop2(picture, -4), (TRect{0, 0, 11, 9}));

    TCVBitmap thin;
    qm::test::FillGreys(thin, 1, {1, 2, 3});
    // A picture one column wide has no pair of neighbouring columns to compare, and the whole
    // picture comes back.
    EXPECT_EQ(CVAutoCrop2(thin, 2), (TRect{0, 0, 0, 2}));

    proc->SetAttachedCVBitmap(&picture);
    EXPECT_EQ(proc->AutoCrop2(1, true), (TRect{2, 2, 9, 7}));
    EXPECT_EQ(picture.GetWidth(), 8);
    EXPECT_EQ(picture.GetHeight(), 6);
    // The method answers tolerance 0 with a default TRect, where CVAutoCrop2 itself gives the full
    // rectangle; callers cannot treat the two results alike.
    EXPECT_EQ(proc->AutoCrop2(0, true), TRect{});
    proc->SetAttachedCVBitmap(nullptr);
}

TEST_F(GeometryTest, AutoCrop2OfABlackPictureKeepsIt)
{
    TCVBitmap picture;
    qm::test::FillGreys(picture, 5, std::vector<uint8_t>(20, 0));
    proc->SetAttachedCVBitmap(&picture);
    // The search finds no edge and returns the inverted rectangle: last column and row first, then
    // zeros. Although cropping is requested, such a rectangle must leave the 5 x 4 picture and the
    // undo list untouched.
    EXPECT_EQ(proc->AutoCrop2(2, true), (TRect{4, 3, 0, 0}));
    EXPECT_EQ(picture.GetWidth(), 5);
    EXPECT_EQ(picture.GetHeight(), 4);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

TEST_F(GeometryTest, CutTransparentBorderCutsWithoutUndo)
{
    TCVBitmap picture;
    ASSERT_TRUE(picture.Allocate(6, 5, cv24RGB));
    TCVBitmap* alpha = picture.GetAlphaChannel();
    alpha->Fill(0);
    // Two pixels with non-zero alpha span columns 1 to 3 and rows 2 to 3. The faint 7 counts as
    // visible just like 255.
    alpha->SetPixels_cv8(1, 2, 7);
    alpha->SetPixels_cv8(3, 3, 255);
    EXPECT_EQ(CVGetVisibleArea(picture), (TRect{1, 2, 3, 3}));
    proc->SetAttachedCVBitmap(&picture);
    proc->CutTransparentBorder();
    EXPECT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetHeight(), 2);
    // The cut moves (1, 2) to (0, 0) and (3, 3) to (2, 1).
    EXPECT_EQ(picture.GetAlpha(0, 0), 7);
    EXPECT_EQ(picture.GetAlpha(2, 1), 255);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    // The cut records no undo entry, yet the automatic undo setting must still be on afterwards.
    EXPECT_TRUE(proc->GetAutoUndo());

    // The channel is fetched again because the cut has changed the picture, so the pointer taken
    // earlier is not relied on.
    picture.GetAlphaChannel()->Fill(0);
    // With nothing visible, Left and Top equal the width and height (3 and 2) and Right and Bottom
    // are -1.
    EXPECT_EQ(CVGetVisibleArea(picture), (TRect{3, 2, -1, -1}));
    proc->CutTransparentBorder();
    EXPECT_EQ(picture.GetWidth(), 3); // a fully transparent picture is kept
    proc->SetAttachedCVBitmap(nullptr);

    TCVBitmap opaque;
    ASSERT_TRUE(opaque.Allocate(6, 5, cv8g));
    EXPECT_EQ(CVGetVisibleArea(opaque), (TRect{0, 0, 5, 4}));
}

// Canvas size and tiles --------------------------------------------------------------------------------------------

TEST_F(GeometryTest, ImageResizeCentresOnATransparentCanvas)
{
    TCVBitmap picture;
    qm::test::FillGreys(picture, 100, std::vector<uint8_t>(10000, 77));
    proc->SetAttachedCVBitmap(&picture);
    proc->SetReBackground(TColor(0x0000FF)); // red
    // Asking for the present size is no change, so it must leave no undo entry.
    proc->ImageResize(100, 100, cvhCenter, cvvCenter, 0);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    // Centring leaves (300 - 100) / 2 = 100 columns on the left and (200 - 100) / 2 = 50 rows
    // above, so the old picture covers (100, 50) to (199, 149).
    proc->ImageResize(300, 200, cvhCenter, cvvCenter, 0);
    ASSERT_EQ(picture.GetWidth(), 300);
    ASSERT_EQ(picture.GetHeight(), 200);
    EXPECT_EQ(proc->GetUndoCaptions(0), "ImageResize 300,200");
    const TRGB inside = picture.GetPixels(100, 50);
    EXPECT_EQ(inside.g, 77);
    EXPECT_EQ(picture.GetAlpha(100, 50), 255);
    EXPECT_EQ(picture.GetAlpha(199, 149), 255);
    // One step diagonally outside the old picture the canvas has the background colour but alpha
    // 0. Testing both sides of two opposite corners catches an offset that is wrong by one.
    const TRGB outside = picture.GetPixels(99, 49);
    EXPECT_EQ(outside.r, 255);
    EXPECT_EQ(outside.g, 0);
    EXPECT_EQ(picture.GetAlpha(99, 49), 0);
    EXPECT_EQ(picture.GetAlpha(200, 150), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

TEST_F(GeometryTest, MakeTileRepeatsThePictureWithoutUndo)
{
    TCVBitmap picture;
    ASSERT_TRUE(picture.Allocate(100, 50, cv8g));
    qm::test::WritePattern(picture, 4);
    qm::test::WritePattern(*picture.GetAlphaChannel(), 6);
    TCVBitmap original;
    original.Assign(&picture);
    proc->SetAttachedCVBitmap(&picture);
    // A count of zero or below on either axis must leave the picture as it is.
    proc->MakeTile(0, 3);
    proc->MakeTile(2, -1);
    EXPECT_EQ(picture.GetWidth(), 100);
    proc->MakeTile(2, 3);
    ASSERT_EQ(picture.GetWidth(), 200);
    ASSERT_EQ(picture.GetHeight(), 150);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            // The remainder maps a tiled position back to its source: (150, 120) reads (50, 20).
            // Unequal sides and unequal counts make swapped axes show.
            ASSERT_EQ(picture.GetPixels_cv8(x, y), original.GetPixels_cv8(x % 100, y % 50)) << x << "," << y;
            ASSERT_EQ(picture.GetAlpha(x, y), original.GetAlpha(x % 100, y % 50)) << x << "," << y;
        }
    EXPECT_EQ(proc->GetUndoCount(), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

} // namespace
