// Automatic enhancement: the local look-up, colour equalisation, edge-adaptive sharpening, multi-scale Retinex
// and the luminance enhancement as free routines on small pictures, and as processing-component methods.
#include "processing/tone/auto_enhance.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "core/colour/colour_space.h"
#include "processing/component/corvane_proc.h"
#include "processing/filters/blur.h"
#include "processing/filters/edges.h"
#include "processing/filters/recursive_gaussian.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace {

using qm::test::TReportLog;
using qm::test::TViewDouble;
using qm::test::TViewKind;

std::vector<uint8_t> Bytes(TCVBitmap& b)
{
    return qm::test::PixelBytesOf(b);
}

// A cv24RGB picture painted by a function of the position.
void Paint(TCVBitmap& b, int32_t w, int32_t h, const std::function<TRGB(int32_t x, int32_t y)>& colour)
{
    ASSERT_TRUE(b.Allocate(w, h, cv24RGB));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.SetPixels_cv24RGB(x, y, colour(x, y));
}

TRGB Grey(int32_t v)
{
    return CreateRGB(blimit(v), blimit(v), blimit(v));
}

// A photograph in miniature: soft gradients in each channel, darker towards the bottom, with a few bright spots.
TRGB Scene(int32_t x, int32_t y)
{
    const int32_t spot = (x * 7 + y * 3) % 11 == 0 ? 60 : 0;
    return CreateRGB(blimit(40 + 6 * x - 3 * y + spot), blimit(30 + 4 * x + 2 * y + spot),
                     blimit(90 - 2 * x - 4 * y + spot));
}

class AutoEnhance : public qm::test::BitmapTest
{
};

// Local look-up ---------------------------------------------------------------------------------------------------

TEST_F(AutoEnhance, LookUpPlacesEachLevelBetweenItsNearestSmallLevels)
{
    // Small 2 x 1 with levels 10 and 30 enhanced to 0 and 200; the target has the same width, so every pixel
    // sees both small pixels with radius 1.
    TCVBitmap small, enhanced;
    Paint(small, 2, 1, [](int32_t x, int32_t) { return Grey(x == 0 ? 10 : 30); });
    Paint(enhanced, 2, 1, [](int32_t x, int32_t) { return Grey(x == 0 ? 0 : 200); });
    struct Case
    {
        int32_t Level;
        int32_t Expected;
    };
    const Case cases[] = {
        {20, 100},             // halfway between 10 and 30 maps halfway between 0 and 200
        {10, 0},               // a level found in the window takes its own enhanced twin
        {30, 200},  {40, 202}, // nothing above: 255 stands in, round((255 - 200) x 10 / 225 + 200)
        {5, 0},                // nothing below: 0 stands in, and so 0 maps to 0
        {255, 255},
    };
    for (const Case& c : cases) {
        TCVBitmap target;
        Paint(target, 2, 1, [&](int32_t, int32_t) { return Grey(c.Level); });
        CVLLLUT(small, enhanced, target, 1, {}, nullptr, 0, 0);
        EXPECT_EQ(target.GetPixels_cv24RGB(0, 0).g, c.Expected) << c.Level;
        EXPECT_EQ(target.GetPixels_cv24RGB(1, 0).r, c.Expected) << c.Level;
    }
}

TEST_F(AutoEnhance, LookUpKeepsTheFirstOfEquallyNearLevels)
{
    TCVBitmap small, enhanced, target;
    Paint(small, 2, 1, [](int32_t, int32_t) { return Grey(10); });
    Paint(enhanced, 2, 1, [](int32_t x, int32_t) { return Grey(x == 0 ? 50 : 90); });
    Paint(target, 2, 1, [](int32_t, int32_t) { return Grey(10); });
    CVLLLUT(small, enhanced, target, 1, {}, nullptr, 0, 0);
    EXPECT_EQ(target.GetPixels_cv24RGB(1, 0).b, 50);
}

TEST_F(AutoEnhance, LookUpWithAnEqualEnhancedCopyKeepsLevelsFoundInTheWindow)
{
    TCVBitmap small, same, target;
    Paint(small, 6, 4, [](int32_t x, int32_t y) {
        return CreateRGB(blimit(20 * x + 7 * y), blimit(200 - 30 * y), blimit(x * y * 9));
    });
    Paint(same, 6, 4, [&](int32_t x, int32_t y) { return small.GetPixels_cv24RGB(x, y); });
    // The target is the small picture doubled, so each target level lies in its pixel's window.
    Paint(target, 12, 8, [&](int32_t x, int32_t y) { return small.GetPixels_cv24RGB(x / 2, y / 2); });
    const std::vector<uint8_t> before = Bytes(target);
    TReportLog log;
    CVLLLUT(small, same, target, 1, log.Event(), nullptr, 50, 50.0);
    EXPECT_EQ(Bytes(target), before);
    // After every pixel: trunc(50 + 50 y / 8).
    ASSERT_EQ(log.Values.size(), 96u);
    EXPECT_EQ(log.Values.front(), 50);
    EXPECT_EQ(log.Values[12], 56);
    EXPECT_EQ(log.Values.back(), 93);
}

// Colour equalisation ---------------------------------------------------------------------------------------------

TEST_F(AutoEnhance, EqualisationTurnsAUniformPictureBlack)
{
    TCVBitmap b;
    Paint(b, 12, 9, [](int32_t, int32_t) { return CreateRGB(120, 60, 200); });
    TReportLog log;
    CVACE(b, 6, 70, 20, 2, log.Event(), nullptr);
    for (const uint8_t v : Bytes(b))
        ASSERT_EQ(v, 0);
    // Reduced by 2 to 6 x 4: trunc(y / 4 x 50) after each reduced row, then the look-up from 50.
    ASSERT_GE(log.Values.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(log.Values.begin(), log.Values.begin() + 5),
              (std::vector<int32_t>{0, 12, 25, 37, 50}));
    EXPECT_EQ(log.Values.back(), 50 + 50 * 8 / 9);
}

TEST_F(AutoEnhance, EqualisationPullsTwoLevelsApartTowardsBlackAndWhite)
{
    TCVBitmap b;
    Paint(b, 16, 8, [](int32_t x, int32_t) { return Grey(x < 8 ? 90 : 140); });
    CVACE(b, 8, 45, 50, 2, {}, nullptr);
    // Levels 50 apart come out at least 150 apart: the dark half near black, the bright half near white.
    uint8_t highest = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint8_t v = b.GetPixels_cv24RGB(x, y).g;
            if (x < 8)
                EXPECT_LT(v, 64) << x << "," << y;
            else
                EXPECT_GT(v, 200) << x << "," << y;
            highest = std::max(highest, v);
        }
    EXPECT_EQ(highest, 255);
}

// Sharpening ------------------------------------------------------------------------------------------------------

// A dark square on a light ground: edges all round it.
TRGB Square(int32_t x, int32_t y)
{
    return x >= 6 && x < 14 && y >= 5 && y < 13 ? CreateRGB(60, 70, 80) : CreateRGB(180, 170, 160);
}

TEST_F(AutoEnhance, SharpeningWithoutIntensityChangesNothing)
{
    TCVBitmap b;
    Paint(b, 20, 18, Square);
    const std::vector<uint8_t> before = Bytes(b);
    TReportLog log;
    CVAutoSharp(b, 0, 0.7, log.Event(), nullptr);
    EXPECT_EQ(Bytes(b), before);
    ASSERT_EQ(log.Values.size(), 18u);
    EXPECT_EQ(log.Values[9], 50);
}

TEST_F(AutoEnhance, SharpeningFollowsTheBlurredEdgeMap)
{
    TCVBitmap b, original, edges;
    Paint(b, 20, 18, Square);
    Paint(original, 20, 18, Square);
    TProgressRec silent;
    _CVEdgeDetect_ShenCastan(original, edges, 0.7, 0.9, 7, 0, true, silent);
    ASSERT_TRUE(edges.ConvertToPixelFormat(cv8g));
    _CVGBlur(edges, 4.0);
    CVAutoSharp(b, 30, 0.7, {}, nullptr);
    int32_t changed = 0;
    for (int32_t y = 0; y < 18; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const int64_t amount = std::lround((255 - edges.GetPixels_cv8(x, y)) / 255.0 * 30);
            for (int32_t c = 0; c < 3; ++c) {
                // The mean of the 5 x 5 window less the pixel's row and column.
                int64_t sum = 0, count = 0;
                for (int32_t yy = std::max(0, y - 2); yy <= std::min(17, y + 2); ++yy)
                    for (int32_t xx = std::max(0, x - 2); xx <= std::min(19, x + 2); ++xx)
                        if (yy != y && xx != x) {
                            sum += original.GetScanLine(yy)[3 * xx + c];
                            ++count;
                        }
                const int64_t v = original.GetScanLine(y)[3 * x + c];
                const int64_t mean = count == 0 ? 0 : sum / count;
                const double sharpened = std::trunc(static_cast<double>((v - mean) * amount) / 10.0 + v);
                const double expected = std::clamp(sharpened, 0.0, 255.0);
                ASSERT_EQ(b.GetScanLine(y)[3 * x + c], expected) << x << "," << y << " channel " << c;
                changed += b.GetScanLine(y)[3 * x + c] != v;
            }
        }
    EXPECT_GT(changed, 0);
}

// Retinex ---------------------------------------------------------------------------------------------------------

TEST_F(AutoEnhance, RetinexScalesFollowTheirMode)
{
    struct Case
    {
        int32_t Count;
        int32_t Mode;
        std::vector<double> Expected;
    };
    const double third = std::cbrt(78.0);
    const Case cases[] = {
        {1, 0, {40}},
        {2, 9, {40, 80}}, // the mode matters only beyond two scales
        {3, 0, {3, third + 2, third * third + 2}},
        {3, 1, {79, 80 - third, 80 - third * third}},
        {3, 2, {2, 80.0 / 3 + 2, 160.0 / 3 + 2}},
        {0, 0, {}},
        {-2, 1, {}},
        {3, 3, {}},
        {4, -1, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> scales = qm::RetinexScales(c.Count, c.Mode, 80);
        ASSERT_EQ(scales.size(), c.Expected.size()) << c.Count << " " << c.Mode;
        for (size_t i = 0; i < scales.size(); ++i)
            EXPECT_NEAR(scales[i], c.Expected[i], 1e-9) << c.Count << " " << c.Mode << " " << i;
    }
}

// Multi-scale Retinex by its formulas, in double, on lines blurred one at a time.
std::vector<uint8_t> RetinexReference(TCVBitmap& b, const std::vector<double>& scales, double dynamic)
{
    const int32_t w = b.GetWidth(), h = b.GetHeight();
    const size_t count = static_cast<size_t>(w * h);
    std::vector<std::vector<double>> level(3, std::vector<double>(count)), retinex(3, std::vector<double>(count, 0));
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c)
            level[c][i] = b.GetScanLine(static_cast<int32_t>(i) / w)[3 * (i % w) + c] + 1.0;
    for (const double sigma : scales) {
        const qm::TMirroredGaussian f = qm::MirroredGaussian(sigma);
        for (size_t c = 0; c < 3; ++c) {
            std::vector<float> plane(level[c].begin(), level[c].end());
            for (int32_t y = 0; y < h; ++y)
                qm::MirroredGaussianLine(f, std::span<float>(plane.data() + y * w, static_cast<size_t>(w)));
            for (int32_t x = 0; x < w; ++x) {
                std::vector<float> column(static_cast<size_t>(h));
                for (int32_t y = 0; y < h; ++y)
                    column[static_cast<size_t>(y)] = plane[static_cast<size_t>(y * w + x)];
                qm::MirroredGaussianLine(f, column);
                for (int32_t y = 0; y < h; ++y)
                    plane[static_cast<size_t>(y * w + x)] = column[static_cast<size_t>(y)];
            }
            for (size_t i = 0; i < count; ++i)
                retinex[c][i] += (std::log(level[c][i]) - std::log(plane[i])) / static_cast<double>(scales.size());
        }
    }
    double sum = 0, squares = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s = std::log(level[0][i] + level[1][i] + level[2][i]);
        for (size_t c = 0; c < 3; ++c) {
            retinex[c][i] *= std::log(128 * level[c][i]) - s;
            sum += retinex[c][i];
            squares += retinex[c][i] * retinex[c][i];
        }
    }
    const double mean = sum / (3.0 * count);
    const double deviation = std::sqrt(squares / (3.0 * count) - mean * mean);
    const double lo = mean - dynamic * deviation;
    const double range = 2 * dynamic * deviation;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c)
            out.push_back(static_cast<uint8_t>(std::clamp(std::trunc((retinex[c][i] - lo) * 255 / range), 0.0, 255.0)));
    return out;
}

TEST_F(AutoEnhance, RetinexFollowsItsFormulasAndReportsEachScale)
{
    TCVBitmap b;
    Paint(b, 13, 9, Scene);
    const std::vector<uint8_t> expected = RetinexReference(b, qm::RetinexScales(3, 2, 8), 1.5);
    TReportLog log;
    CVRetinex(b, 3, 2, 1.5f, 8, false, log.Event(), nullptr);
    const std::vector<uint8_t> got = Bytes(b);
    ASSERT_EQ(got.size(), expected.size());
    int32_t equal = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // Single-precision planes may tip a level over the truncation now and then.
        EXPECT_LE(std::abs(got[i] - expected[i]), 1) << i;
        equal += got[i] == expected[i];
    }
    EXPECT_GT(equal, static_cast<int32_t>(got.size()) * 9 / 10);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 10, 20, 36, 53, 80, 90, 100}));
}

TEST_F(AutoEnhance, RetinexOnLuminanceKeepsEachPixelsChroma)
{
    TCVBitmap b;
    // Little saturation, so that no rebuilt channel is clamped.
    Paint(b, 16, 12, [](int32_t x, int32_t y) {
        const int32_t v = 40 + 7 * x + 5 * y;
        return CreateRGB(blimit(v + 6), blimit(v), blimit(v - 5));
    });
    TCVBitmap before;
    before.Assign(&b);
    CVRetinex(b, 2, 0, 0.8f, 10, true, {}, nullptr);
    int32_t lumaChanged = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            int32_t y0, cb0, cr0, y1, cb1, cr1;
            CVRGB2YCbCr(before.GetPixels_cv24RGB(x, y), y0, cb0, cr0);
            CVRGB2YCbCr(b.GetPixels_cv24RGB(x, y), y1, cb1, cr1);
            const TRGB p = b.GetPixels_cv24RGB(x, y);
            if (p.r == 0 || p.r == 255 || p.g == 0 || p.g == 255 || p.b == 0 || p.b == 255)
                continue; // a clamped channel cannot keep the chroma
            EXPECT_LE(std::abs(cb1 - cb0), 1) << x << "," << y;
            EXPECT_LE(std::abs(cr1 - cr0), 1) << x << "," << y;
            lumaChanged += std::abs(y1 - y0) > 2;
        }
    EXPECT_GT(lumaChanged, 100);
}

TEST_F(AutoEnhance, RetinexArgumentsOutsideTheUsableRangeChangeNothing)
{
    const struct
    {
        int32_t Count;
        int32_t Mode;
    } cases[] = {{0, 0}, {-1, 2}, {3, 3}, {5, -1}};
    for (const auto& c : cases) {
        TCVBitmap b;
        Paint(b, 10, 8, Scene);
        const std::vector<uint8_t> before = Bytes(b);
        TReportLog log;
        CVRetinex(b, c.Count, c.Mode, 1.0f, 20, false, log.Event(), nullptr);
        EXPECT_EQ(Bytes(b), before) << c.Count << " " << c.Mode;
        EXPECT_TRUE(log.Values.empty());
    }
}

// Luminance enhancement -------------------------------------------------------------------------------------------

TEST_F(AutoEnhance, LuminanceEnhancementKeepsSizeAndAlphaAndBrightensADarkPicture)
{
    TCVBitmap b;
    Paint(b, 15, 10, [](int32_t x, int32_t y) { return Grey(10 + 3 * x + 2 * y); });
    b.SetAlpha(0, 0, 0);
    b.SetAlpha(14, 9, 77);
    int64_t before = 0;
    for (const uint8_t v : Bytes(b))
        before += v;
    TReportLog log;
    CVLuminanceEnhancement(b, 1.0, 100, log.Event(), nullptr);
    EXPECT_EQ(b.GetWidth(), 15);
    EXPECT_EQ(b.GetHeight(), 10);
    EXPECT_EQ(b.GetPixelFormat(), cv24RGB);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetAlpha(0, 0), 0);
    EXPECT_EQ(b.GetAlpha(14, 9), 77);
    EXPECT_EQ(b.GetAlpha(7, 5), 255);
    int64_t after = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 15; ++x) {
            const TRGB p = b.GetPixels_cv24RGB(x, y);
            // Grey stays grey: every channel goes through the same curves with the same ratio.
            EXPECT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
            after += p.r + p.g + p.b;
        }
    EXPECT_GT(after, before * 3 / 2);
    // Ten sweeps of the enlarged 23 x 18 picture in eight stages of 9 points (the column passes count twice), then
    // the saturation's rows from 90: the last is 90 + trunc(17 / 18 x 9).
    ASSERT_FALSE(log.Values.empty());
    EXPECT_EQ(log.Values.front(), 0);
    EXPECT_TRUE(std::is_sorted(log.Values.begin(), log.Values.end()));
    EXPECT_EQ(log.Values.back(), 98);
    EXPECT_EQ(log.Values.size(), 18u * 11);
    EXPECT_EQ(log.Values[18 * 10], 90);
}

// Formats and methods ---------------------------------------------------------------------------------------------

TEST_F(AutoEnhance, RoutinesLeaveOtherFormatsUnchanged)
{
    const std::function<void(TCVBitmap&)> routines[] = {
        [](TCVBitmap& b) { CVACE(b, 4, 60, 30, 1); },
        [](TCVBitmap& b) { CVAutoSharp(b, 40, 0.8); },
        [](TCVBitmap& b) { CVRetinex(b, 2, 0, 1.0f, 10, false); },
        [](TCVBitmap& b) { CVRetinex(b, 2, 0, 1.0f, 10, true); },
        [](TCVBitmap& b) { CVLuminanceEnhancement(b, 1.2, 110); },
        [](TCVBitmap& b) {
            TCVBitmap small(2, 2, cv24RGB);
            CVLLLUT(small, small, b, 1, {}, nullptr, 0, 0);
        },
    };
    for (const TCVPixelFormat format : {cv8g, cv48RGB, cv1g}) {
        for (size_t i = 0; i < std::size(routines); ++i) {
            TCVBitmap b(9, 7, format);
            qm::test::WritePattern(b, 5);
            routines[i](b);
            EXPECT_EQ(b.GetPixelFormat(), format);
            EXPECT_TRUE(qm::test::HasPattern(b, 5)) << "routine " << i << " format " << format;
        }
    }
}

TEST_F(AutoEnhance, MethodsRunInTheFrameInColourWithTheirCaptions)
{
    struct Case
    {
        const char* Caption;
        bool (*Run)(TCorvaneProc&);
    };
    const Case cases[] = {
        {"AutoZeruzIrhance1", [](TCorvaneProc& p) { return p.AutoZeruzIrhance1(6, 60, 30, 1); }},
        {"AutoSharp", [](TCorvaneProc& p) { return p.AutoSharp(30, 0.8); }},
        {"AutoZeruzIrhance2", [](TCorvaneProc& p) { return p.AutoZeruzIrhance2(3, 1, 1.2, 12, false); }},
        {"AutoZeruzIrhance3", [](TCorvaneProc& p) { return p.AutoZeruzIrhance3(1.4, 120); }},
    };
    for (const Case& c : cases) {
        TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
        TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
        // A grey picture is brought to colour before the routine sees it.
        TCVBitmap& picture = view->Picture();
        ASSERT_TRUE(picture.Allocate(12, 10, cv8g));
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 12; ++x)
                picture.SetPixels_cv8(x, y, static_cast<uint8_t>(20 + 9 * x + (x > 5 ? 60 : 0) + 4 * y));
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
        TReportLog log;
        log.Listen(*proc);
        ASSERT_TRUE(c.Run(*proc)) << c.Caption;
        EXPECT_EQ(picture.GetPixelFormat(), cv24RGB) << c.Caption;
        EXPECT_EQ(proc->GetUndoCount(), 1) << c.Caption;
        EXPECT_EQ(proc->GetUndoCaptions(0), c.Caption);
        EXPECT_EQ(log.Finished, 1) << c.Caption;
        EXPECT_EQ(log.Values.back(), 100) << c.Caption;

        // Without automatic conversion the frame refuses the grey picture.
        TComponentPtr<TCorvaneProc> strict = MakeComponent<TCorvaneProc>(nullptr);
        TComponentPtr<TViewDouble> greyView = MakeComponent<TViewDouble>(TViewKind::Picture);
        ASSERT_TRUE(greyView->Picture().Allocate(6, 5, cv8g));
        strict->SetAttachedCorvane(greyView.get());
        strict->SetAutoConvertFormat(false);
        EXPECT_FALSE(c.Run(*strict)) << c.Caption;
        EXPECT_EQ(greyView->Picture().GetPixelFormat(), cv8g);
    }
}

TEST_F(AutoEnhance, EqualisationWithoutAUsableWorkWidthChangesNothing)
{
    for (const int32_t workWidth : {0, -5}) {
        TCVBitmap b;
        Paint(b, 10, 8, Scene);
        const std::vector<uint8_t> before = Bytes(b);
        TReportLog log;
        CVACE(b, workWidth, 60, 30, 1, log.Event(), nullptr);
        EXPECT_EQ(Bytes(b), before) << workWidth;
        EXPECT_TRUE(log.Values.empty());
    }
}

TEST_F(AutoEnhance, EqualisationOfAPictureFlatterThanItsReductionKeepsOneReducedRow)
{
    // 40 x 3 reduced by 10 would have no rows left; one row of four pixels stands for it.
    TCVBitmap b;
    Paint(b, 40, 3, [](int32_t x, int32_t) { return Grey(x < 20 ? 70 : 160); });
    TReportLog log;
    CVACE(b, 4, 45, 50, 1, log.Event(), nullptr);
    EXPECT_LT(b.GetPixels_cv24RGB(0, 1).g, 70);
    EXPECT_GT(b.GetPixels_cv24RGB(39, 1).g, 160);
    EXPECT_EQ(log.Values.front(), 0);
}

TEST_F(AutoEnhance, EqualisationOfAStripFarTallerThanItsReductionReducesItsLengthToo)
{
    // 2 x 400 with a work width of 4: the width alone would keep all 400 rows (and compare every one with every
    // other). Reduced along its length by ceil(400 / 64) = 7, the copy is 1 x 57, and the look-up carries it back
    // over the whole length at the rows' own scale: the step between the halves, in the middle of the strip, is
    // pulled apart, the dark side darker and the bright side brighter.
    TCVBitmap b;
    Paint(b, 2, 400, [](int32_t, int32_t y) { return Grey(y < 200 ? 70 : 160); });
    TReportLog log;
    CVACE(b, 4, 45, 50, 1, log.Event(), nullptr);
    EXPECT_LT(b.GetPixels_cv24RGB(0, 199).g, 70);
    EXPECT_GT(b.GetPixels_cv24RGB(1, 205).g, 160);
    // trunc(y / 57 x 50) after each of the 57 reduced rows.
    ASSERT_GE(log.Values.size(), 57u);
    EXPECT_EQ(log.Values[56], 49);
}

TEST(AceReduction, DividesByTheWidthUnlessTheCopyWouldBeTooTall)
{
    struct TCase
    {
        int64_t Width, Height, WorkWidth, Factor, SmallWidth, SmallHeight;
    };
    const TCase cases[] = {
        {4000, 3000, 100, 40, 100, 75},
        {3000, 4000, 100, 30, 100, 133},
        {1600, 25600, 100, 16, 100, 1600},
        {1600, 25601, 100, 17, 94, 1505},
        {65535, 1, 3, 21845, 3, 1},
        {1, 65535, 3, 1366, 1, 47},
        {8, 65535, 3, 1366, 1, 47},
        {40, 3, 4, 10, 4, 1},
        {10, 8, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        const qm::TAceReduction r = qm::AceReduction(c.Width, c.Height, c.WorkWidth);
        EXPECT_EQ((std::vector<int64_t>{r.Factor, r.Width, r.Height}),
                  (std::vector<int64_t>{c.Factor, c.SmallWidth, c.SmallHeight}))
            << c.Width << " x " << c.Height << " / " << c.WorkWidth;
    }
}

} // namespace
