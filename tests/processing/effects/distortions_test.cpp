// Distortions and red-eye removal: the wave, the radial stretch, rounded corners, red eyes and the field warp,
// as free routines on small pictures and as processing-component methods in the operation frame.
#include "processing/effects/distortions.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "platform/base/lists.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using qm::test::TViewDouble;
using qm::test::TViewKind;

// A cv24RGB picture whose bytes tell the position: red = 3x, green = 5y, blue = x + y.
void FillPositions(TCVBitmap& b, int32_t w, int32_t h)
{
    ASSERT_TRUE(b.Allocate(w, h, cv24RGB));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.SetPixels_cv24RGB(
                x, y, CreateRGB(static_cast<uint8_t>(3 * x), static_cast<uint8_t>(5 * y), static_cast<uint8_t>(x + y)));
}

void FillColour(TCVBitmap& b, int32_t w, int32_t h, TRGB c)
{
    ASSERT_TRUE(b.Allocate(w, h, cv24RGB));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.SetPixels_cv24RGB(x, y, c);
}

bool operator==(TRGB a, TRGB b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class Distortions : public qm::test::BitmapTest
{
};

// Wave -------------------------------------------------------------------------------------------------------------

TEST_F(Distortions, WaveWithoutAmplitudeOrWaveLengthChangesNothing)
{
    for (auto [amplitude, waveLength] : {std::pair{0, 10}, std::pair{5, 0}}) {
        TCVBitmap b;
        FillPositions(b, 20, 12);
        const auto before = qm::test::PixelBytesOf(b);
        TProgressRec none;
        _wave(b, amplitude, waveLength, 30, false, none);
        EXPECT_EQ(qm::test::PixelBytesOf(b), before);
    }
}

TEST_F(Distortions, WaveMethodWithoutAmplitudeStillSavesUndoAndFinishes)
{
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    FillPositions(view->Picture(), 16, 10);
    const auto before = qm::test::PixelBytesOf(view->Picture());
    proc->SetAttachedCorvane(view.get());
    proc->SetAutoUndo(true);
    qm::test::TReportLog log;
    log.Listen(*proc);
    ASSERT_TRUE(proc->Wave(0, 10, 0, false));
    EXPECT_EQ(qm::test::PixelBytesOf(view->Picture()), before);
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Wave");
    EXPECT_EQ(log.Finished, 1);
}

// The wave is the same along both axes of a square (it shifts along the rising diagonal, rows counted from the
// bottom): a picture symmetric about that diagonal stays so.
TEST_F(Distortions, WaveFrontsOfASquarePictureAreCircles)
{
    for (bool reflect : {false, true}) {
        TCVBitmap b;
        ASSERT_TRUE(b.Allocate(24, 24, cv24RGB));
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                b.SetPixels_cv24RGB(
                    x, y, CreateRGB(static_cast<uint8_t>(x * (23 - y) / 3), static_cast<uint8_t>(x + 23 - y), 7));
        TProgressRec none;
        _wave(b, 3, 5, 20, reflect, none);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                ASSERT_TRUE(b.GetPixels_cv24RGB(x, y) == b.GetPixels_cv24RGB(23 - y, 23 - x)) << x << "," << y;
    }
}

// On a picture twice as wide as high, vertical distances count double: (cx + 0.5, cv + 2) and (cx + 3.5, cv + 1)
// lie on one front (0.5^2 + 4 x 2^2 = 3.5^2 + 4 x 1^2). With Reflect both offsets are scaled by the same factor,
// so on a picture whose level grows with that stretched radius both points come out alike.
TEST_F(Distortions, WaveFrontsOfAWidePictureCountVerticalDistancesDouble)
{
    TCVBitmap b;
    ASSERT_TRUE(b.Allocate(66, 33, cv24RGB));
    for (int32_t y = 0; y < 33; ++y)
        for (int32_t x = 0; x < 66; ++x) {
            const double dx = x - 32.5, dv = (32 - y) - 16.0; // rows count from the bottom
            const auto level = static_cast<uint8_t>(std::min(255.0, 4.0 * std::sqrt(dx * dx + 4 * dv * dv)));
            b.SetPixels_cv24RGB(x, y, CreateRGB(level, level, level));
        }
    TProgressRec none;
    _wave(b, 2, 7, 0, true, none);
    // (cx + 0.5, cv + 2) and (cx + 3.5, cv + 1): both at stretched radius sqrt(16.25); rows count from the bottom.
    const TRGB a = b.GetPixels_cv24RGB(33, 32 - 18);
    const TRGB c = b.GetPixels_cv24RGB(36, 32 - 17);
    EXPECT_GT(a.r, 20);
    EXPECT_NEAR(a.r, c.r, 3);
}

TEST_F(Distortions, WaveOnOnePixelWideOrHighPicturesAndLargeAmplitudesStaysInside)
{
    for (auto [w, h] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{1, 1}, std::pair{30, 20}}) {
        for (int32_t amplitude : {3, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
            TCVBitmap b;
            FillColour(b, w, h, CreateRGB(90, 80, 70));
            TProgressRec none;
            _wave(b, amplitude, 4, 0, false, none);
            // A uniform picture stays uniform wherever the samples fall, as they all fall inside it.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_TRUE(b.GetPixels_cv24RGB(x, y) == CreateRGB(90, 80, 70)) << w << "x" << h;
        }
    }
}

TEST_F(Distortions, WaveReportsEveryRowAndLeavesOtherFormatsAlone)
{
    TCVBitmap b;
    FillPositions(b, 10, 4);
    qm::test::TReportLog log;
    TProgressRec rec = log.Record(nullptr);
    _wave(b, 2, 3, 0, false, rec);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 25, 50, 75}));

    TCVBitmap grey(10, 4, cv8g);
    qm::test::WritePattern(grey, 5);
    TProgressRec none;
    _wave(grey, 2, 3, 0, false, none);
    EXPECT_TRUE(qm::test::HasPattern(grey, 5));
}

// Radial stretch ---------------------------------------------------------------------------------------------------

TEST_F(Distortions, RadialStretchWithIdentityCoefficientsChangesNothing)
{
    TCVBitmap b;
    FillPositions(b, 17, 12);
    const auto before = qm::test::PixelBytesOf(b);
    _CVRadialStretch(b, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(qm::test::PixelBytesOf(b), before);
}

// Red reaching twice as far leaves the picture near the corners: only red turns black there, a colour fringe.
TEST_F(Distortions, RadialStretchBlackensOnlyTheChannelWhoseSourceLeavesThePicture)
{
    TCVBitmap b;
    FillColour(b, 20, 20, CreateRGB(200, 150, 100));
    qm::test::TReportLog log;
    _CVRadialStretch(b, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, log.Event(), nullptr);
    EXPECT_TRUE(b.GetPixels_cv24RGB(0, 0) == CreateRGB(0, 150, 100));
    EXPECT_TRUE(b.GetPixels_cv24RGB(19, 19) == CreateRGB(0, 150, 100));
    EXPECT_TRUE(b.GetPixels_cv24RGB(10, 10) == CreateRGB(200, 150, 100));
    ASSERT_EQ(log.Values.size(), 60u);
    EXPECT_EQ(log.Values[21], 35); // pass 1, row 1: trunc(21 * 100 / 60)
}

TEST_F(Distortions, RadialStretchWithHugeCoefficientsGivesBlackOutsideTheCentre)
{
    TCVBitmap b;
    FillColour(b, 9, 7, CreateRGB(50, 60, 70));
    const double big = 1e300;
    _CVRadialStretch(b, big, big, big, big, big, big, big, big, -big, -big, -big, -big);
    EXPECT_TRUE(b.GetPixels_cv24RGB(0, 0) == CreateRGB(0, 0, 0));
    EXPECT_TRUE(b.GetPixels_cv24RGB(8, 6) == CreateRGB(0, 0, 0));
}

// Round image ------------------------------------------------------------------------------------------------------

TEST_F(Distortions, RoundImageMakesTheFourCornersTransparentAlongCurves)
{
    TCVBitmap b;
    FillColour(b, 100, 50, CreateRGB(1, 2, 3));
    _CVRoundImage(b, 20, 10);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 0}, std::pair{0, 49}, std::pair{99, 49}})
        EXPECT_EQ(b.GetAlpha(x, y), 0) << x << "," << y;
    // The curves are 20 wide and 10 high: the top row is clear only up to column 20, the rows between the
    // corners and the middle columns are untouched.
    for (int32_t x = 21; x < 79; ++x) {
        EXPECT_EQ(b.GetAlpha(x, 0), 255) << x;
        EXPECT_EQ(b.GetAlpha(x, 49), 255) << x;
    }
    for (int32_t y = 11; y < 39; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(b.GetAlpha(x, y), 255) << x << "," << y;
    EXPECT_EQ(b.GetAlpha(0, 9), 0);
    EXPECT_EQ(b.GetAlpha(10, 5), 255); // inside the curve's bend
    // Left and right corners mirror each other.
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(b.GetAlpha(x, y), b.GetAlpha(99 - x, y)) << x << "," << y;
}

TEST_F(Distortions, RoundImageWithoutRoundingOrOnAnEmptyPictureDoesNothing)
{
    for (auto [w, h] : {std::pair{0, -5}, std::pair{-3, 4}, std::pair{0, 0}}) {
        TCVBitmap b(12, 8, cv8g);
        _CVRoundImage(b, w, h);
        EXPECT_FALSE(b.GetHasAlphaChannel());
    }
    TCVBitmap empty;
    _CVRoundImage(empty, 3, 3);
    EXPECT_FALSE(empty.GetHasAlphaChannel());
    // Larger than the picture: limited to it, everything cleared near the corners, nothing outside touched.
    TCVBitmap small(4, 3, cv8g);
    _CVRoundImage(small, 50, 40);
    EXPECT_EQ(small.GetAlpha(0, 0), 0);
}

// Red eyes ---------------------------------------------------------------------------------------------------------

TEST_F(Distortions, RemoveRedEyesRecoloursOnlyStronglyRedPixels)
{
    struct Case
    {
        TRGB In;
        TRGB Out;
    };
    const Case cases[] = {
        {CreateRGB(200, 100, 100), CreateRGB(120, 90, 80)},
        {CreateRGB(100, 100, 100), CreateRGB(100, 100, 100)}, // grey: redness 0.5
        {CreateRGB(255, 40, 40), CreateRGB(0, 30, 20)},       // redness far above 1: l raised to 0
        {CreateRGB(0, 0, 0), CreateRGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        TCVBitmap b;
        FillColour(b, 3, 2, c.In);
        _CVRemoveRedEyes(b, 0, 0, 3, 2);
        const TRGB out = b.GetPixels_cv24RGB(1, 1);
        EXPECT_EQ((std::array{out.r, out.g, out.b}), (std::array{c.Out.r, c.Out.g, c.Out.b}));
    }
}

TEST_F(Distortions, RemoveRedEyesKeepsToTheRectangleAndReportsRows)
{
    TCVBitmap b;
    FillColour(b, 6, 5, CreateRGB(200, 100, 100));
    qm::test::TReportLog log;
    _CVRemoveRedEyes(b, -4, 1, 3, 99, log.Event(), nullptr);
    EXPECT_TRUE(b.GetPixels_cv24RGB(2, 1) == CreateRGB(120, 90, 80));
    EXPECT_TRUE(b.GetPixels_cv24RGB(3, 1) == CreateRGB(200, 100, 100));
    EXPECT_TRUE(b.GetPixels_cv24RGB(0, 0) == CreateRGB(200, 100, 100));
    EXPECT_EQ(log.Values, (std::vector<int32_t>{28, 57, 85, 114})); // trunc((y - 1 + 1) * 100 / 3.5)

    TCVBitmap grey(6, 5, cv8g);
    qm::test::WritePattern(grey, 3);
    _CVRemoveRedEyes(grey, 0, 0, 6, 5);
    EXPECT_TRUE(qm::test::HasPattern(grey, 3));
}

TEST_F(Distortions, MethodsRunInTheFrameWithTheirCaptions)
{
    struct Case
    {
        const char* Caption;
        bool (*Run)(TCorvaneProc&);
    };
    const Case cases[] = {
        {"Wave", [](TCorvaneProc& p) { return p.Wave(2, 5, 10, false); }},
        {"RadialStretch", [](TCorvaneProc& p) { return p.RadialStretch(0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1); }},
        {"RoundImage", [](TCorvaneProc& p) { return p.RoundImage(4, 3); }},
        {"RemoveRedEyes", [](TCorvaneProc& p) { return p.RemoveRedEyes(); }},
    };
    for (const Case& c : cases) {
        TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
        TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
        FillColour(view->Picture(), 16, 10, CreateRGB(200, 100, 100));
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
        ASSERT_TRUE(c.Run(*proc)) << c.Caption;
        EXPECT_EQ(proc->GetUndoCount(), 1) << c.Caption;
        EXPECT_EQ(proc->GetUndoCaptions(0), c.Caption);
    }
}

// Field warp -------------------------------------------------------------------------------------------------------

// Takes the frames the warp adds and frees them, as the list's owner does.
struct TFrames
{
    TList List;
    ~TFrames()
    {
        for (int32_t i = 0; i < List.GetCount(); ++i)
            delete static_cast<TCVBitmap*>(List.GetItems(i));
    }
    TCVBitmap& At(int32_t i) { return *static_cast<TCVBitmap*>(List.GetItems(i)); }
};

TEST_F(Distortions, FieldWarpWithEqualLinesCopiesThePictureIntoEachFrame)
{
    TCVBitmap b;
    FillPositions(b, 20, 15);
    const std::array<TCVLine, 2> lines{TCVLine{3, 2, 15, 4}, TCVLine{5, 12, 6, 3}};
    TFrames frames;
    CVFields_warp(b, lines, lines, 2, 4, frames.List);
    ASSERT_EQ(frames.List.GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(qm::test::PixelBytesOf(frames.At(i)), qm::test::PixelBytesOf(b));
}

// One line moved 4 pixels to the right: with two steps the single frame at t = 0.5 takes every pixel from
// 2 columns to its left.
TEST_F(Distortions, FieldWarpWithTwoStepsGivesTheHalfwayFrame)
{
    TCVBitmap b;
    FillPositions(b, 30, 10);
    const std::array<TCVLine, 1> src{TCVLine{10, 0, 10, 9}};
    const std::array<TCVLine, 1> dst{TCVLine{14, 0, 14, 9}};
    TFrames frames;
    CVFields_warp(b, src, dst, 1, 2, frames.List);
    ASSERT_EQ(frames.List.GetCount(), 1);
    TCVBitmap& f = frames.At(0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 2; x < 30; ++x)
            ASSERT_TRUE(f.GetPixels_cv24RGB(x, y) == b.GetPixels_cv24RGB(x - 2, y)) << x << "," << y;
    EXPECT_TRUE(f.GetPixels_cv24RGB(0, 4) == b.GetPixels_cv24RGB(0, 4)); // limited to the picture
}

TEST_F(Distortions, FieldWarpSkipsUnusableLinesAndManyLinesFitTheWorkingArea)
{
    TCVBitmap b;
    FillPositions(b, 12, 9);
    // Zero-length lines only: each frame is a copy.
    const std::array<TCVLine, 2> dots{TCVLine{3, 3, 3, 3}, TCVLine{5, 1, 5, 1}};
    TFrames copies;
    CVFields_warp(b, dots, dots, 2, 3, copies.List);
    ASSERT_EQ(copies.List.GetCount(), 2);
    EXPECT_EQ(qm::test::PixelBytesOf(copies.At(1)), qm::test::PixelBytesOf(b));
    // More than a hundred lines, and a count beyond the arrays, read only what the arrays hold.
    std::vector<TCVLine> many(300, TCVLine{1, 1, 8, 6});
    TFrames manyFrames;
    CVFields_warp(b, many, many, 100000, 2, manyFrames.List);
    ASSERT_EQ(manyFrames.List.GetCount(), 1);
    EXPECT_EQ(qm::test::PixelBytesOf(manyFrames.At(0)), qm::test::PixelBytesOf(b));
    // No frames for fewer than two steps or another format.
    TFrames none;
    CVFields_warp(b, many, many, 1, 1, none.List);
    TCVBitmap grey(12, 9, cv8g);
    CVFields_warp(grey, many, many, 1, 3, none.List);
    EXPECT_EQ(none.List.GetCount(), 0);
}

} // namespace
