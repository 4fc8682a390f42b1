// Comparisons of two pictures: memory equality of class-library and library bitmaps, error statistics, grey
// similarity with its difference map, and the pattern search with its frames on the searched picture.
#include "processing/analysis/comparison.h"

#include "core/bitmap/bitmap.h"
#include "platform/gfx/bitmap.h"
#include "processing/component/corvane_proc.h"
#include "processing/noise_picture.h"
#include "processing/picture_test_support.h"
#include "processing/resample/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qm::test::NoisePicture;
using qm::test::TReportLog;

void CopyInto(TCVBitmap& Source, TCVBitmap& Dest, int32_t x0, int32_t y0)
{
    Source.CopyRectTo(Dest, 0, 0, x0, y0, Source.GetWidth(), Source.GetHeight());
}

void Cut(TCVBitmap& Source, TCVBitmap& Piece, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    ASSERT_TRUE(Piece.Allocate(w, h, cv24RGB));
    Source.CopyRectTo(Piece, x0, y0, 0, 0, w, h);
}

bool IsRed(const TRGB& c)
{
    return c.r == 255 && c.g == 0 && c.b == 0;
}

// The red pixels of a picture of greys: the outlines the search drew.
std::vector<TPoint> RedPixels(TCVBitmap& b)
{
    std::vector<TPoint> red;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            if (IsRed(b.GetPixels_cv24RGB(x, y)))
                red.push_back({x, y});
    return red;
}

// The outline pixels of a rectangle with exclusive right and bottom edges.
std::vector<TPoint> Outline(const TRect& r)
{
    std::vector<TPoint> points;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            if (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1)
                points.push_back({x, y});
    return points;
}

TEST(BitmapCompare, LibraryBitmapsCompareTheirPixelsFormatAndAlpha)
{
    TCVBitmap a;
    NoisePicture(a, 7, 5, 1, true);
    TCVBitmap same;
    same.Assign(&a);
    EXPECT_TRUE(_BitmapCompareXEx(a, a));
    EXPECT_TRUE(_BitmapCompareXEx(a, same));

    // Bytes that only pad a row are not part of the picture: 7 pixels of 3 bytes leave 3 padding bytes.
    same.GetScanLine(2)[21] = static_cast<uint8_t>(a.GetScanLine(2)[21] ^ 0xFF);
    EXPECT_TRUE(_BitmapCompareXEx(a, same));
    same.SetPixels_cv24RGB(6, 4, TRGB{1, 2, 3});
    EXPECT_FALSE(_BitmapCompareXEx(a, same));

    TCVBitmap alpha;
    alpha.Assign(&a);
    alpha.GetAlphaChannel();
    TCVBitmap otherAlpha;
    otherAlpha.Assign(&alpha);
    EXPECT_FALSE(_BitmapCompareXEx(a, alpha)) << "only one has an alpha channel";
    EXPECT_TRUE(_BitmapCompareXEx(alpha, otherAlpha));
    otherAlpha.SetAlpha(3, 3, 7);
    EXPECT_FALSE(_BitmapCompareXEx(alpha, otherAlpha)) << "only the alpha channels differ";
    // A channel smaller than the other, opaque as far as it goes: unequal, and never read past its rows.
    auto small = std::make_unique<TCVBitmap>(3, 2, cv8g);
    for (int32_t y = 0; y < 2; ++y)
        std::memset(small->GetScanLine(y), 255, 3);
    otherAlpha.SetAlphaChannel(std::move(small));
    EXPECT_FALSE(_BitmapCompareXEx(alpha, otherAlpha)) << "alpha channels of different sizes";
    EXPECT_FALSE(_BitmapCompareXEx(otherAlpha, alpha)) << "alpha channels of different sizes";

    // One size and the same bytes in another format are not the same picture.
    TCVBitmap grey(8, 4, cv8g);
    TCVBitmap paletted(8, 4, cv8p);
    for (int32_t y = 0; y < 4; ++y) {
        std::memset(grey.GetScanLine(y), 9, 8);
        std::memset(paletted.GetScanLine(y), 9, 8);
    }
    EXPECT_FALSE(_BitmapCompareXEx(grey, paletted));
    TCVBitmap narrower(7, 4, cv8g);
    EXPECT_FALSE(_BitmapCompareXEx(grey, narrower));

    // 1-bit rows: the bits after the last pixel are padding.
    TCVBitmap bits(5, 2, cv1g);
    TCVBitmap bits2(5, 2, cv1g);
    for (int32_t y = 0; y < 2; ++y) {
        std::memset(bits.GetScanLine(y), 0xA8, 1);  // pixels 10101, padding 000
        std::memset(bits2.GetScanLine(y), 0xAF, 1); // pixels 10101, padding 111
    }
    EXPECT_TRUE(_BitmapCompareXEx(bits, bits2));
    bits2.SetPixels_cv1g(4, 1, false);
    EXPECT_FALSE(_BitmapCompareXEx(bits, bits2));
}

TEST(BitmapCompare, ClassLibraryBitmapsCompareRowByRow)
{
    const auto make = [](TBitmap& b, TPixelFormat format) {
        b.SetPixelFormat(format);
        b.SetSize(5, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5 * TBitmapStorageBits(format) / 8; ++x)
                b.ScanLine(y)[x] = static_cast<uint8_t>(x + 10 * y);
    };
    TBitmap a;
    TBitmap b;
    make(a, pf24bit);
    make(b, pf24bit);
    EXPECT_TRUE(_BitmapCompareX(a, b));
    b.ScanLine(2)[14] ^= 1;
    EXPECT_FALSE(_BitmapCompareX(a, b));

    // A 32-bit bitmap whose first 15 bytes of each row match is still another picture.
    TBitmap wide;
    make(wide, pf32bit);
    for (int32_t y = 0; y < 3; ++y)
        std::memcpy(wide.ScanLine(y), a.ScanLine(y), 15);
    EXPECT_FALSE(_BitmapCompareX(a, wide));
    TBitmap taller;
    make(taller, pf24bit);
    taller.SetHeight(4);
    EXPECT_FALSE(_BitmapCompareX(a, taller));
}

struct TDiff
{
    double MinPSNR = -1, MaxPSNR = -1, MinMSE = -1, MaxMSE = -1, MinRMSE = -1, MaxRMSE = -1, MinPeak = -1, MaxPeak = -1,
           MinMAE = -1, MaxMAE = -1;
    bool Equal = true;
};

TDiff Diff(TCVBitmap& a, TCVBitmap& b)
{
    TDiff d;
    _CVComputeDiff(a, b, d.MinPSNR, d.MaxPSNR, d.MinMSE, d.MaxMSE, d.MinRMSE, d.MaxRMSE, d.MinPeak, d.MaxPeak, d.MinMAE,
                   d.MaxMAE, d.Equal);
    return d;
}

TEST(ComputeDiff, IdenticalPicturesHaveNoErrorAndAPsnrOf0)
{
    TCVBitmap a;
    NoisePicture(a, 6, 4, 3, true);
    const TDiff d = Diff(a, a);
    for (double v :
         {d.MinPSNR, d.MaxPSNR, d.MinMSE, d.MaxMSE, d.MinRMSE, d.MaxRMSE, d.MinPeak, d.MaxPeak, d.MinMAE, d.MaxMAE})
        EXPECT_EQ(v, 0);
    EXPECT_TRUE(d.Equal);
}

TEST(ComputeDiff, ADarkerSecondPictureGivesEachChannelsError)
{
    // Blue darker by 10 on every pixel, green by 20 on half of them, red by 30 on one pixel of four.
    TCVBitmap a(4, 2, cv24RGB);
    TCVBitmap b(4, 2, cv24RGB);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            a.SetPixels_cv24RGB(x, y, TRGB{200, 200, 200});
            const auto g = static_cast<uint8_t>(x % 2 == 0 ? 180 : 200);
            const auto r = static_cast<uint8_t>(x == 0 ? 170 : 200);
            b.SetPixels_cv24RGB(x, y, TRGB{190, g, r});
        }
    const TDiff d = Diff(a, b);
    // Per channel: mse 100, 200, 225; mae 10, 10, 7.5; peak 10, 20, 30.
    EXPECT_DOUBLE_EQ(d.MinMSE, 100);
    EXPECT_DOUBLE_EQ(d.MaxMSE, 225);
    EXPECT_DOUBLE_EQ(d.MinRMSE, 10);
    EXPECT_DOUBLE_EQ(d.MaxRMSE, 15);
    EXPECT_DOUBLE_EQ(d.MinPeak, 10);
    EXPECT_DOUBLE_EQ(d.MaxPeak, 30);
    EXPECT_DOUBLE_EQ(d.MinMAE, 7.5);
    EXPECT_DOUBLE_EQ(d.MaxMAE, 10);
    EXPECT_DOUBLE_EQ(d.MinPSNR, 20 * std::log10(255.0 / 15));
    EXPECT_DOUBLE_EQ(d.MaxPSNR, 20 * std::log10(255.0 / 10));
    EXPECT_FALSE(d.Equal);
}

TEST(ComputeDiff, PicturesThatCannotBeComparedLeaveTheFiguresAndAreNotEqual)
{
    TCVBitmap a(4, 2, cv24RGB);
    TCVBitmap wider(5, 2, cv24RGB);
    TCVBitmap grey(4, 2, cv8g);
    for (TCVBitmap* other : {&wider, &grey}) {
        const TDiff d = Diff(a, *other);
        EXPECT_EQ(d.MinPSNR, -1);
        EXPECT_EQ(d.MaxMAE, -1);
        EXPECT_FALSE(d.Equal);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
    log.Listen(*proc);
    proc->SetAttachedCVBitmap(&a);
    TDiff d;
    EXPECT_FALSE(proc->ComputeImageEquality(&wider, d.MinPSNR, d.MaxPSNR, d.MinMSE, d.MaxMSE, d.MinRMSE, d.MaxRMSE,
                                            d.MinPeak, d.MaxPeak, d.MinMAE, d.MaxMAE));
    EXPECT_EQ(d.MaxPeak, -1);
    EXPECT_EQ(log.Finished, 0);
    TCVBitmap copy;
    copy.Assign(&a);
    EXPECT_TRUE(proc->ComputeImageEquality(&copy, d.MinPSNR, d.MaxPSNR, d.MinMSE, d.MaxMSE, d.MinRMSE, d.MaxRMSE,
                                           d.MinPeak, d.MaxPeak, d.MinMAE, d.MaxMAE));
    EXPECT_EQ(d.MaxPeak, 0);
    EXPECT_EQ(log.Finished, 1);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

TEST(CompareImages, GreyDifferencesOverTheCommonArea)
{
    TCVBitmap a;
    NoisePicture(a, 6, 5, 4, true);
    TCVBitmap map(1, 1, cv8g);
    EXPECT_DOUBLE_EQ(CVCompareImages(a, a, &map), 1);
    ASSERT_EQ(map.GetWidth(), 6);
    ASSERT_EQ(map.GetHeight(), 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(map.GetPixels_cv8(x, y), 0);

    // The common 2 x 1 area: greys 0 and 255 against 0 and 0, one full difference in two pixels.
    TCVBitmap first(3, 1, cv24RGB);
    first.SetPixels_cv24RGB(0, 0, TRGB{0, 0, 0});
    first.SetPixels_cv24RGB(1, 0, TRGB{255, 255, 255});
    first.SetPixels_cv24RGB(2, 0, TRGB{255, 255, 255});
    TCVBitmap second(2, 2, cv24RGB);
    second.Fill(0);
    TCVBitmap paletted(1, 1, cv8p);
    EXPECT_DOUBLE_EQ(CVCompareImages(first, second, &paletted), 0.5);
    EXPECT_EQ(paletted.GetWidth(), 2);
    EXPECT_EQ(paletted.GetHeight(), 1);
    EXPECT_EQ(paletted.GetPixels_cv8(0, 0), 0);
    EXPECT_EQ(paletted.GetPixels_cv8(1, 0), 255);

    TCVBitmap colourMap(1, 1, cv24RGB);
    EXPECT_DOUBLE_EQ(CVCompareImages(first, second, &colourMap), 0.5);
    EXPECT_EQ(colourMap.GetWidth(), 1) << "a map of another format is ignored";
    TCVBitmap grey(3, 1, cv8g);
    EXPECT_EQ(CVCompareImages(first, grey, nullptr), 0);

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&first);
    EXPECT_DOUBLE_EQ(proc->CompareWith(&second, nullptr), 0.5);
    proc->SetAttachedCVBitmap(nullptr);
    EXPECT_EQ(proc->CompareWith(&second, nullptr), 0) << "no picture to compare";
}

TEST(PatternSearch, TheBestMatchOnlyIsFramedAndReturned)
{
    struct TCase
    {
        int32_t X;
        int32_t Y;
    };
    // Inside, against the right edge, against the bottom edge and in the bottom-right corner.
    const TCase cases[] = {{9, 7}, {32, 4}, {5, 24}, {32, 24}};
    for (const TCase& c : cases) {
        TCVBitmap searched;
        NoisePicture(searched, 40, 30, 7, true);
        TCVBitmap pattern;
        Cut(searched, pattern, c.X, c.Y, 8, 6);
        TRect out{-1, -1, -1, -1};
        CVPatternSearch(searched, pattern, out, -1, 0);
        const TRect expected{c.X, c.Y, c.X + 8, c.Y + 6};
        EXPECT_EQ(out, expected) << c.X << ", " << c.Y;
        EXPECT_EQ(RedPixels(searched), Outline(expected)) << "one red frame, " << c.X << ", " << c.Y;
    }
}

TEST(PatternSearch, AMinimumScoreFramesEveryPositionReachingIt)
{
    TCVBitmap searched;
    NoisePicture(searched, 30, 20, 9, true);
    TCVBitmap pattern;
    NoisePicture(pattern, 5, 4, 11, true);
    CopyInto(pattern, searched, 20, 3);
    CopyInto(pattern, searched, 4, 12);
    TRect out;
    CVPatternSearch(searched, pattern, out, 0.9, 0);
    // Both copies score 1; random greys elsewhere score about 2/3. Equal scores keep the scan order, x first.
    EXPECT_EQ(out, (TRect{4, 12, 9, 16}));
    std::vector<TPoint> frames = Outline(TRect{4, 12, 9, 16});
    for (const TPoint& p : Outline(TRect{20, 3, 25, 7}))
        frames.push_back(p);
    std::vector<TPoint> red = RedPixels(searched);
    const auto byRow = [](const TPoint& a, const TPoint& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; };
    std::sort(frames.begin(), frames.end(), byRow);
    std::sort(red.begin(), red.end(), byRow);
    EXPECT_EQ(red, frames);
}

TEST(PatternSearch, GrowsThePatternByAtLeastOnePixelAStep)
{
    TCVBitmap searched;
    NoisePicture(searched, 24, 20, 5, true);
    TCVBitmap pattern;
    NoisePicture(pattern, 6, 5, 13, true);
    TCVBitmap grown(8, 7, cv24RGB);
    _CVResampleCVBitmap(pattern, grown, rfNone);
    CopyInto(grown, searched, 11, 6);
    // Room to grow: 15 pixels; 40 steps would grow by 15 div 40 = 0 and never end.
    TRect out;
    CVPatternSearch(searched, pattern, out, -1, 40);
    EXPECT_EQ(out, (TRect{11, 6, 19, 13}));

    // Without steps only the pattern's own size is tried, and the grown copy is not matched exactly.
    TCVBitmap again;
    NoisePicture(again, 24, 20, 5, true);
    CopyInto(grown, again, 11, 6);
    CVPatternSearch(again, pattern, out, -1, 0);
    EXPECT_EQ(out.Right - out.Left, 6);
    EXPECT_EQ(out.Bottom - out.Top, 5);
}

TEST(PatternSearch, NothingKeptGivesAnEmptyRectangleAndDrawsNothing)
{
    TCVBitmap searched;
    NoisePicture(searched, 20, 16, 3, true);
    TCVBitmap before;
    before.Assign(&searched);
    TCVBitmap pattern;
    NoisePicture(pattern, 4, 4, 17, true);
    TRect out{1, 2, 3, 4};
    CVPatternSearch(searched, pattern, out, 1.5, 0);
    EXPECT_EQ(out, (TRect{0, 0, 0, 0}));
    EXPECT_EQ(qm::test::PixelBytesOf(searched), qm::test::PixelBytesOf(before));

    TCVBitmap tooLarge;
    NoisePicture(tooLarge, 30, 4, 1, true);
    out = TRect{1, 2, 3, 4};
    CVPatternSearch(searched, tooLarge, out, -1, 2);
    EXPECT_EQ(out, (TRect{0, 0, 0, 0}));
}

} // namespace
