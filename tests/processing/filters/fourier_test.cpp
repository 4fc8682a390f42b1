// The Fourier transform of pictures: against a direct discrete transform, the round trip, the square and its
// offsets, the filters and zones, the spectrum, progress and the component's three methods.
#include "processing/filters/fourier.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/pixel_format_names.h"
#include "processing/component/corvane_proc.h"
#include "processing/noise_picture.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using qm::test::NoiseLevel;
using qm::test::NoisePicture;
using qm::test::TReportLog;

// The unitary transform with the zero frequency moved to the centre, computed term by term:
// X[u, v] = 1/N sum f[x, y] (-1)^(x + y) exp(-2 pi i (u x + v y) / N), f the levels over the largest level.
std::vector<std::complex<double>> DirectTransform(const std::vector<double>& f, int32_t n)
{
    // Starting at 1 keeps a picture of zeros from dividing by zero below.
    double largest = 1;
    for (double v : f)
        largest = std::max(largest, v);
    std::vector<std::complex<double>> out(f.size());
    for (int32_t v = 0; v < n; ++v)
        for (int32_t u = 0; u < n; ++u) {
            std::complex<double> sum;
            for (int32_t y = 0; y < n; ++y)
                for (int32_t x = 0; x < n; ++x) {
                    // Alternating the sign moves each frequency by n / 2 on both axes, which puts
                    // the zero frequency at (n / 2, n / 2).
                    const double sign = (x + y) % 2 == 0 ? 1.0 : -1.0;
                    const double angle = -2 * std::numbers::pi * (double(u) * x + double(v) * y) / n;
                    sum += sign * f[static_cast<size_t>(y * n + x)] / largest * std::polar(1.0, angle);
                }
            // Dividing by n, not n * n, shares the scale evenly between the transform and its
            // inverse. A constant 1 therefore gives n at the centre.
            out[static_cast<size_t>(v * n + u)] = sum / double(n);
        }
    return out;
}

TEST(FourierTransform, MatchesADirectTransformOfRandomGreys)
{
    // Squares of side 1 and 2 too: the butterfly alone does not form a transform there.
    for (int32_t n : {1, 2, 4, 8, 16}) {
        TCVBitmap picture;
        ASSERT_TRUE(picture.Allocate(n, n, cv24RGB));
        std::vector<double> levels;
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                // The side serves as the seed, so each size gets its own noise.
                const uint8_t v = NoiseLevel(x, y, static_cast<uint32_t>(n));
                picture.SetPixels_cv24RGB(x, y, TRGB{v, v, v}); // grey = level
                levels.push_back(v);
            }
        TCVFtImage ft;
        ASSERT_TRUE(ft.BuildFT(picture, cvitGrayscale));
        // The side is already a power of two, so the picture fills its square and the indices of
        // the direct transform apply without an offset.
        ASSERT_EQ(ft.GetSide(), n);
        const std::vector<std::complex<double>> expected = DirectTransform(levels, n);
        for (int32_t v = 0; v < n; ++v)
            for (int32_t u = 0; u < n; ++u) {
                const TCVComplexColor c = ft.GetComplexImage(u, v);
                // The parts are pointers into the planes and are dereferenced below, so a missing
                // grey plane has to stop the test here.
                ASSERT_NE(c.GrayReal, nullptr);
                EXPECT_EQ(c.RedReal, nullptr);
                const std::complex<double> e = expected[static_cast<size_t>(v * n + u)];
                // Levels are scaled to at most 1, so a coefficient can reach n, and the tolerance
                // grows with it: 2e-5 * 16 = 0.00032 for the largest square.
                EXPECT_NEAR(*c.GrayReal, e.real(), 2e-5 * n) << n << ": " << u << ", " << v;
                EXPECT_NEAR(*c.GrayImag, e.imag(), 2e-5 * n) << n << ": " << u << ", " << v;
            }
    }
}

TEST(FourierTransform, ARoundTripReturnsThePictureWithinOneLevel)
{
    // Each channel holds 0 and 255, so the inverse's stretch maps them back to the ends.
    TCVBitmap picture;
    // Neither side is a power of two, so the way back also has to cut the picture out of its
    // larger square.
    ASSERT_TRUE(picture.Allocate(20, 12, cv24RGB));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x)
            picture.SetPixels_cv24RGB(x, y,
                                      TRGB{static_cast<uint8_t>(NoiseLevel(x, y, 1) & 0x80 ? 255 : 0),
                                           static_cast<uint8_t>(NoiseLevel(x, y, 2) & 0x80 ? 255 : 0),
                                           static_cast<uint8_t>(NoiseLevel(x, y, 3) & 0x80 ? 255 : 0)});
    for (TCVFtImageType type : {cvitRGB, cvitGrayscale}) {
        TCVFtImage ft;
        ASSERT_TRUE(ft.BuildFT(picture, type));
        TCVBitmap back;
        ft.BuildBitmap(back);
        ASSERT_EQ(back.GetWidth(), 20);
        ASSERT_EQ(back.GetHeight(), 12);
        ASSERT_EQ(back.GetPixelFormat(), cv24RGB);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                const TRGB a = picture.GetPixels_cv24RGB(x, y);
                const TRGB b = back.GetPixels_cv24RGB(x, y);
                if (type == cvitRGB) {
                    EXPECT_NEAR(a.r, b.r, 1) << x << ", " << y;
                    EXPECT_NEAR(a.g, b.g, 1) << x << ", " << y;
                    EXPECT_NEAR(a.b, b.b, 1) << x << ", " << y;
                } else {
                    // The grey plane, stretched to 0..255 over its own range, in all three bytes.
                    EXPECT_EQ(b.r, b.g);
                    // Only the equality of the three bytes is checked for grey, because the
                    // stretch may move the levels away from the source's grey.
                    EXPECT_EQ(b.g, b.b);
                }
            }
    }
}

TEST(FourierTransform, ThePictureSitsInTheMiddleOfItsSquare)
{
    TCVBitmap picture;
    NoisePicture(picture, 100, 60, 5, false);
    TCVFtImage ft;
    ASSERT_TRUE(ft.BuildFT(picture, cvitRGB));
    // 128 is the smallest power of two that holds 100 columns. The margins are halved: (128 - 100)
    // / 2 = 14 columns and (128 - 60) / 2 = 34 rows.
    EXPECT_EQ(ft.GetSide(), 128);
    EXPECT_EQ(ft.GetXOffset(), 14);
    EXPECT_EQ(ft.GetYOffset(), 34);
    EXPECT_EQ(ft.GetSourceWidth(), 100);
    EXPECT_EQ(ft.GetSourceHeight(), 60);
    // The last position inside the square; the loop below steps just past each of its four edges
    // and expects null pointers there.
    const TCVComplexColor c = ft.GetComplexImage(127, 127);
    EXPECT_NE(c.RedReal, nullptr);
    EXPECT_NE(c.GreenImag, nullptr);
    EXPECT_NE(c.BlueReal, nullptr);
    EXPECT_EQ(c.GrayReal, nullptr);
    for (TPoint outside : {TPoint{-1, 0}, TPoint{0, -1}, TPoint{128, 0}, TPoint{0, 128}}) {
        const TCVComplexColor none = ft.GetComplexImage(outside.X, outside.Y);
        EXPECT_EQ(none.RedReal, nullptr);
        EXPECT_EQ(none.BlueImag, nullptr);
    }
}

TEST(FourierTransform, AUniformPictureHasOnlyTheCentreCoefficient)
{
    // The picture fills the whole square. A black margin around it would spread the energy over
    // other coefficients.
    TCVBitmap picture(128, 128, cv24RGB);
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
            picture.SetPixels_cv24RGB(x, y, TRGB{64, 64, 64});
    TCVFtImage ft;
    ASSERT_TRUE(ft.BuildFT(picture, cvitGrayscale));
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            const TCVComplexColor c = ft.GetComplexImage(x, y);
            const double magnitude = std::hypot(*c.GrayReal, *c.GrayImag);
            // Each pixel becomes 64 / 64 = 1, so the centre holds 128 * 128 / 128 = 128, while
            // elsewhere the terms cancel up to rounding.
            if (x == 64 && y == 64)
                EXPECT_NEAR(magnitude, 128, 1e-3); // N times the normalised level 1
            else
                ASSERT_LT(magnitude, 1e-3) << x << ", " << y;
        }

    TCVBitmap spectrum;
    ft.GetFTImage(spectrum);
    ASSERT_EQ(spectrum.GetWidth(), 128);
    ASSERT_EQ(spectrum.GetPixelFormat(), cv24RGB);
    // The strongest coefficient is drawn white in the spectrum, at the same position as in the
    // transform.
    const TRGB centre = spectrum.GetPixels_cv24RGB(64, 64);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.g, 255);
    EXPECT_EQ(centre.b, 255);
    EXPECT_LT(spectrum.GetPixels_cv24RGB(10, 70).r, 255);
}

// The number of coefficients of a plane that are exactly zero, and whether the centre is.
struct TZeros
{
    int32_t Count = 0;
    bool Centre = false;
};

// Counts a coefficient only when both of its parts are exactly zero. The transform must have been
// built as grey, because the grey pointers are dereferenced unchecked.
TZeros GreyZeros(TCVFtImage& ft)
{
    TZeros z;
    const int32_t n = ft.GetSide();
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const TCVComplexColor c = ft.GetComplexImage(x, y);
            if (*c.GrayReal == 0 && *c.GrayImag == 0) {
                ++z.Count;
                if (x == n / 2 && y == n / 2)
                    z.Centre = true;
            }
        }
    return z;
}

TEST(FourierFilters, ClearByDistanceAndByZone)
{
    TCVBitmap picture;
    NoisePicture(picture, 16, 16, 9, false);
    TCVFtImage ft;
    ASSERT_TRUE(ft.BuildFT(picture, cvitGrayscale));
    // The noise leaves no coefficient at zero by itself, so the counts below are exactly what each
    // filter cleared.
    ASSERT_EQ(GreyZeros(ft).Count, 0);

    TCVFtImage hi;
    // Each filter works on its own copy. If the planes were shared, the zeros left by one filter
    // would add to the count of the next.
    hi.Assign(ft);
    // Radius 0 takes in the centre coefficient alone.
    hi.HiPass(0);
    EXPECT_EQ(GreyZeros(hi).Count, 1);
    EXPECT_TRUE(GreyZeros(hi).Centre);
    hi.HiPass(1); // distance trunc(sqrt 2) = 1 takes the diagonals too
    EXPECT_EQ(GreyZeros(hi).Count, 9);

    TCVFtImage lo;
    lo.Assign(ft);
    // The opposite of the high pass: only the centre stays, so 255 of the 256 coefficients are
    // cleared.
    lo.LoPass(0);
    EXPECT_EQ(GreyZeros(lo).Count, 16 * 16 - 1);
    EXPECT_FALSE(GreyZeros(lo).Centre);

    TCVFtImage zone;
    zone.Assign(ft);
    // Both corners belong to the rectangle, so equal corners clear a single coefficient.
    zone.ClearZone(10, 10, 10, 10, 0, 0);
    EXPECT_EQ(GreyZeros(zone).Count, 1);
    EXPECT_EQ(*zone.GetComplexImage(10, 10).GrayReal, 0);
    // A rectangle reaching past the square is cut to it.
    zone.ClearZone(-5, 14, 40, 99, 0, 0);
    // The cut leaves rows 14 and 15 over all 16 columns, which makes 32. The 1 is (10, 10) from
    // the call before, which lies outside these rows.
    EXPECT_EQ(GreyZeros(zone).Count, 1 + 2 * 16);
    zone.ClearZone(3, 2, 1, 2, 0, 0); // x1 > x2: nothing
    EXPECT_EQ(GreyZeros(zone).Count, 1 + 2 * 16);

    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(20, 20, 1));
    mask.SetPixel(2, 3, 1);
    mask.SetPixel(5, 3, 1);
    mask.SetPixel(19, 19, 1); // outside the square
    TCVFtImage masked;
    masked.Assign(ft);
    masked.ClearZone(mask, 0, 0);
    // Only the two set bits inside the 16 x 16 square clear anything; the one at (19, 19) must not
    // write past the planes.
    EXPECT_EQ(GreyZeros(masked).Count, 2);

    // Every plane of a colour transform; an empty transform has none to change.
    TCVFtImage colour;
    ASSERT_TRUE(colour.BuildFT(picture, cvitRGB));
    // 0.5 and -2 have exact float forms, so the planes can be compared for equality. The different
    // values also show that real and imaginary parts are not swapped.
    colour.ClearZone(10, 10, 10, 10, 0.5f, -2);
    const TCVComplexColor c = colour.GetComplexImage(10, 10);
    for (float* re : {c.RedReal, c.GreenReal, c.BlueReal})
        EXPECT_EQ(*re, 0.5f);
    for (float* im : {c.RedImag, c.GreenImag, c.BlueImag})
        EXPECT_EQ(*im, -2);
    TCVFtImage empty;
    // Nothing was built here, so the filters must return without touching a plane.
    empty.HiPass(3);
    empty.ClearZone(0, 0, 5, 5, 0, 0);
    EXPECT_EQ(empty.GetComplexImage(0, 0).GrayReal, nullptr);
}

TEST(FourierTransform, ProgressOfAColourTransformRisesTo99)
{
    TCVBitmap picture;
    NoisePicture(picture, 128, 128, 2, false);
    TCVFtImage ft;
    TReportLog log;
    ft.OnProgress = log.Event();
    ASSERT_TRUE(ft.BuildFT(picture, cvitRGB));
    // 128 reports for each of the three colour planes, on one scale that runs across all of them
    // and does not restart at a new plane.
    ASSERT_EQ(log.Values.size(), 3u * 128u);
    EXPECT_EQ(log.Values.front(), 0);
    EXPECT_EQ(log.Values.back(), 99);
    // 384 reports share at most 100 values, so neighbours may be equal but must not fall.
    for (size_t i = 1; i < log.Values.size(); ++i)
        EXPECT_LE(log.Values[i - 1], log.Values[i]);
    // Without a component in between, the transform itself is the sender.
    for (TObject* sender : log.Senders)
        EXPECT_EQ(sender, &ft);
}

TEST(FourierTransform, SquaresBeyondTheLargestAndOtherFormatsAreRefused)
{
    // One column more than 8192, so the next power of two would be a square of side 16384.
    TCVBitmap wide(8193, 1, cv24RGB);
    TCVFtImage ft;
    EXPECT_FALSE(ft.BuildFT(wide, cvitGrayscale));
    EXPECT_EQ(ft.GetComplexImage(0, 0).GrayReal, nullptr);
    TCVBitmap grey(4, 4, cv8g);
    EXPECT_FALSE(ft.BuildFT(grey, cvitGrayscale));
    TCVBitmap picture;
    NoisePicture(picture, 4, 4, 1, false);
    EXPECT_FALSE(ft.BuildFT(picture, cvitUnknown));
    // Without planes the inverse is a black picture of the source's size; no square was ever made for a
    // spectrum.
    TCVBitmap spectrum;
    ft.GetFTImage(spectrum);
    EXPECT_EQ(spectrum.GetWidth(), 0);
    TCVBitmap back;
    ft.BuildBitmap(back);
    EXPECT_EQ(back.GetWidth(), 4);
    EXPECT_TRUE(back.IsAllBlack());

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&wide);
    // The component passes the refusal on as a null pointer, so callers have to test the result
    // before using it.
    EXPECT_EQ(proc->FTCreateImage(cvitRGB, -1, -1), nullptr);
    proc->SetAttachedCVBitmap(nullptr);
}

TEST(FourierTransform, FtRealToLevelsGivesLevelsByRankAtEveryPosition)
{
    // 3, 1, 1, 2 with one value a level: the second 1 joins level 0, so level 1 takes nothing.
    std::unique_ptr<qm::TCVFtPlane> small = qm::TCVFtPlane::Create(2);
    ASSERT_NE(small, nullptr);
    // The -1 ties with the 1, which shows that values are ranked by magnitude and not by sign.
    const float values[] = {3, 1, -1, 2};
    for (int32_t i = 0; i < 4; ++i)
        *small->Real(i % 2, i / 2) = values[i];
    std::array<int32_t, 256> counts{};
    counts.fill(1);
    qm::FtRealToLevels(*small, counts);
    EXPECT_EQ(*small->Real(0, 0), 3);
    EXPECT_EQ(*small->Real(1, 0), 0);
    EXPECT_EQ(*small->Real(0, 1), 0);
    // The tied pair uses up the places of levels 0 and 1, so the next larger magnitude takes level
    // 2.
    EXPECT_EQ(*small->Real(1, 1), 2);

    // Positions beyond column 1023 keep their place.
    std::unique_ptr<qm::TCVFtPlane> wide = qm::TCVFtPlane::Create(2048);
    ASSERT_NE(wide, nullptr);
    // Each row holds two floats per coefficient. All are set first, because each real value takes
    // part in the ranking.
    for (int32_t y = 0; y < 2048; ++y)
        std::fill_n(wide->Row(y), 2 * 2048, 0.0f);
    *wide->Real(1500, 3) = 7;
    counts.fill(0);
    // The counts add up to the 2048 * 2048 positions: the zeros fill level 0 and the single 7,
    // being the largest, takes level 1.
    counts[0] = 2048 * 2048 - 1;
    counts[1] = 1;
    qm::FtRealToLevels(*wide, counts);
    EXPECT_EQ(*wide->Real(1500, 3), 1);
    // Column 476 of row 4 is where column 1500 of row 3 would land if columns wrapped at 1024:
    // 1500 - 1024 = 476, one row on.
    EXPECT_EQ(*wide->Real(476, 4), 0);
}

TEST(FourierMethods, CreateDisplayAndConvertThroughTheComponent)
{
    TCVBitmap picture;
    NoisePicture(picture, 512, 256, 3, false);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
    log.Listen(*proc);
    proc->SetAttachedCVBitmap(&picture);
    // A size of -1 follows the picture's proportions: 512 x 256 at width 256 gives height 128, and
    // the longer side sets the square.
    std::unique_ptr<TCVFtImage> ft = proc->FTCreateImage(cvitRGB, 256, -1);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->GetSide(), 256);
    EXPECT_EQ(ft->GetSourceWidth(), 256);
    EXPECT_EQ(ft->GetSourceHeight(), 128);
    EXPECT_EQ(log.Finished, 1);
    EXPECT_FALSE(log.Values.empty()) << "the transform reports through the component's OnProgress";
    EXPECT_EQ(picture.GetWidth(), 512) << "the picture itself is not changed";

    // Here the height is given, and the width follows as 8 * 512 / 256 = 16. This has to come
    // before the display call, which replaces the attached picture.
    std::unique_ptr<TCVFtImage> small = proc->FTCreateImage(cvitGrayscale, -1, 8);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetSourceWidth(), 16);

    // The spectrum shows the whole 16 x 16 square, margins included, while the conversion below
    // returns only the 16 x 8 source area.
    proc->FTDisplayFrom(*small);
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_EQ(picture.GetHeight(), 16);
    proc->FTConvertFrom(*small);
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_EQ(picture.GetHeight(), 8);
    // The two creations, the display and the conversion each finish once.
    EXPECT_EQ(log.Finished, 4);
    // Both replacements of the picture leave the undo list empty.
    EXPECT_EQ(proc->GetUndoCount(), 0);
    proc->SetAttachedCVBitmap(nullptr);
}

} // namespace
