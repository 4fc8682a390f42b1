// Colour balance: coefficients, white balances, gain and offset, histogram matching, YCbCr weights, colorising,
// histogram-driven saturation and brightness, channel order; and the methods that run them in the frame.
#include "processing/tone/colour_balance.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/component/corvane_proc.h"
#include "tests/processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using qm::test::PixelBytesOf;
using qm::test::TReportLog;

TRGB Rgb(int32_t r, int32_t g, int32_t b)
{
    return TRGB{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

// A cv24RGB picture of one row per entry of Rows, each a list of colours.
void Paint(TCVBitmap& b, const std::vector<std::vector<TRGB>>& rows)
{
    ASSERT_TRUE(b.Allocate(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), cv24RGB));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            b.SetPixels_cv24RGB(static_cast<int32_t>(x), static_cast<int32_t>(y), rows[y][x]);
}

// A picture of varied colours, width x height.
void Pattern(TCVBitmap& b, int32_t width, int32_t height)
{
    ASSERT_TRUE(b.Allocate(width, height, cv24RGB));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.SetPixels_cv24RGB(x, y, Rgb((x * 37 + y * 11) % 256, (x * 5 + y * 23 + 40) % 256, (x * y * 3 + 7) % 256));
}

TEST(ApplyCoefficients, OneKeepsThePictureAboveOneSaturates)
{
    TCVBitmap b;
    Pattern(b, 9, 4);
    const std::vector<uint8_t> before = PixelBytesOf(b);
    CVApplyCoefficients(b, {1.0, 1.0, 1.0});
    EXPECT_EQ(PixelBytesOf(b), before);

    Paint(b, {{Rgb(200, 100, 10), Rgb(0, 255, 128)}});
    CVApplyCoefficients(b, {2.0, 0.5, 1.5}); // blue, green, red
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(255, 50, 20)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 0), Rgb(0, 127, 255)));

    // Coefficients that are not numbers, infinite or negative stay within the byte.
    CVApplyCoefficients(b, {std::nan(""), -3.0, std::numeric_limits<double>::infinity()});
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(255, 0, 0)));
}

TEST(WhiteBalances, WorkedCases)
{
    TCVBitmap b;
    // No nearly white pixel: the automatic white divides 255 by 255.
    Paint(b, {{Rgb(200, 10, 10), Rgb(10, 200, 10)}, {Rgb(0, 0, 0), Rgb(90, 90, 200)}});
    const std::vector<uint8_t> before = PixelBytesOf(b);
    CVWhiteBalance_2(b, {}, nullptr);
    EXPECT_EQ(PixelBytesOf(b), before);

    // Two nearly white pixels average (240, 240, 236); (230, 230, 255) is too saturated to count.
    Paint(b, {{Rgb(240, 240, 240), Rgb(240, 240, 232), Rgb(100, 110, 120), Rgb(230, 230, 255)}});
    CVWhiteBalance_2(b, {}, nullptr);
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(255, 255, 255)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(2, 0), Rgb(106, 116, 129)));

    // White at a black pixel: every coefficient is the channel's maximum.
    Paint(b, {{Rgb(0, 0, 0), Rgb(1, 1, 0)}, {Rgb(0, 2, 1), Rgb(1, 0, 0)}});
    CVWhiteBalance_3(b, 0, 0, {}, nullptr);
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 0), Rgb(1, 2, 0)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 1), Rgb(0, 4, 1)));

    // White at (1, 0) of (100, 200, 50) with maxima (200, 200, 100).
    Paint(b, {{Rgb(200, 100, 100), Rgb(100, 200, 50)}});
    CVWhiteBalance_3(b, 1, 0, {}, nullptr);
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 0), Rgb(200, 200, 100)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(255, 100, 200)));

    // Grey world: means of the non-zero bytes (red 100, green 50, blue 25) meet at 100.
    Paint(b, {{Rgb(100, 50, 25), Rgb(0, 0, 0)}, {Rgb(100, 40, 20), Rgb(100, 60, 30)}});
    CVWhiteBalance_grayworld(b, {}, nullptr);
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(100, 100, 100)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 1), Rgb(100, 80, 80)));
}

TEST(WhiteBalances, DivisionsByZeroAndOtherFormatsLeavePicturesAlone)
{
    TCVBitmap b;
    // A channel without a non-zero byte keeps its bytes; the others still meet the largest mean.
    Paint(b, {{Rgb(100, 50, 0), Rgb(100, 25, 0)}});
    TCVChannelValues averages{};
    CVGetAverageValues(b, averages);
    EXPECT_EQ(averages, (TCVChannelValues{0.0, 37.5, 100.0}));
    CVWhiteBalance_grayworld(b, {}, nullptr);
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(100, 133, 0)));
    Paint(b, {{Rgb(0, 0, 0)}});
    CVWhiteBalance_grayworld(b, {}, nullptr);
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(0, 0, 0)));

    // A point outside the picture changes nothing.
    Pattern(b, 4, 3);
    const std::vector<uint8_t> before = PixelBytesOf(b);
    for (const TPoint p : {TPoint{-1, 0}, TPoint{4, 0}, TPoint{0, 3}, TPoint{0, -5}})
        CVWhiteBalance_3(b, p.X, p.Y, {}, nullptr);
    EXPECT_EQ(PixelBytesOf(b), before);

    // Routines made for cv24RGB leave other formats and empty pictures alone.
    TCVBitmap grey(3, 2, cv8g);
    grey.Fill(90);
    const std::vector<std::function<void(TCVBitmap&)>> routines{
        [](TCVBitmap& p) {
            CVApplyCoefficients(p, {2, 2, 2});
        },
        [](TCVBitmap& p) { CVWhiteBalance_grayworld(p); },
        [](TCVBitmap& p) { CVWhiteBalance_2(p); },
        [](TCVBitmap& p) { CVWhiteBalance_3(p, 0, 0); },
        [](TCVBitmap& p) { CVChangeYCbCrCoefficients(p, 0.3, 0.6, 0.1, 0.2, 0.7, 0.1); },
        [](TCVBitmap& p) { CVColorize(p, 120, 50, 1.0); },
        [](TCVBitmap& p) { CVAutoSBHist(p, 0.5F, 0.5F); },
        [](TCVBitmap& p) { CVDisposeChannels(p, "RGB"); },
        [](TCVBitmap& p) {
            CVCastColor(p, 0, 0, TRGB{1, 2, 3}, 10);
        },
    };
    TCVBitmap empty;
    for (const auto& routine : routines) {
        routine(grey);
        routine(empty);
    }
    EXPECT_EQ(PixelBytesOf(grey), std::vector<uint8_t>(6, 90));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(AdjustGainOffset, StretchesEachChannelOrLeavesItAlone)
{
    TCVBitmap b;
    Paint(b, {{Rgb(0, 50, 7), Rgb(255, 150, 7)}, {Rgb(128, 100, 7), Rgb(3, 60, 7)}});
    CVAdjustGainOffset(b);
    // Red spans 0..255 already; green 50..150 stretches by 2.55 (truncated: 100 x 2.55 is just below 255);
    // blue has no spread and stays.
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(0, 0, 7)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 0), Rgb(255, 254, 7)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 1), Rgb(128, 127, 7)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 1), Rgb(3, 25, 7)));

    TCVBitmap wide(2, 1, cv48RGB);
    wide.SetPixels_cv48RGB(0, 0, TRGB48{1000, 0, 9});
    wide.SetPixels_cv48RGB(1, 0, TRGB48{1255, 65535, 9});
    CVAdjustGainOffset(wide);
    EXPECT_EQ(wide.GetPixels_cv48RGB(0, 0).r, 0);
    EXPECT_EQ(wide.GetPixels_cv48RGB(1, 0).r, 65535);
    EXPECT_EQ(wide.GetPixels_cv48RGB(1, 0).g, 65535);
    EXPECT_EQ(wide.GetPixels_cv48RGB(1, 0).b, 9);

    TCVBitmap grey(2, 1, cv8g);
    grey.SetPixels_cv8(1, 0, 100);
    CVAdjustGainOffset(grey);
    EXPECT_EQ(grey.GetPixels_cv8(1, 0), 100);
}

// Histogram matching written straight from its steps, on byte levels (Level) and back (Store).
template <typename T>
void MatchReference(std::vector<T>& channel, const std::vector<uint8_t>& reference, int32_t shift, int32_t scale)
{
    std::vector<int64_t> th(256, 0), rh(256, 0);
    for (T v : channel)
        ++th[static_cast<size_t>(v >> shift)];
    for (uint8_t v : reference)
        ++rh[v];
    std::vector<double> cdf(256), ref(256);
    double t = 0, r = 0;
    for (size_t i = 0; i < 256; ++i) {
        t += static_cast<double>(th[i]);
        r += static_cast<double>(rh[i]);
        cdf[i] = t * (255.0 / static_cast<double>(channel.size()));
        ref[i] = (255.0 / static_cast<double>(reference.size())) * r;
    }
    for (T& v : channel)
        v = static_cast<T>(static_cast<int32_t>(std::trunc(cdf[static_cast<size_t>(v >> shift)])) * scale);
    for (T& v : channel) {
        const double level = static_cast<double>(v >> shift);
        size_t best = 0;
        for (size_t j = 0; j < 256; ++j)
            if (std::fabs(level - ref[j]) < std::fabs(level - ref[best]))
                best = j;
        v = static_cast<T>(static_cast<int32_t>(best) * scale);
    }
}

TEST(AdjustColors, MatchesEachChannelToTheReference)
{
    TCVBitmap reference;
    Pattern(reference, 7, 5);
    std::vector<std::vector<uint8_t>> refChannels(3);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const TRGB c = reference.GetPixels_cv24RGB(x, y);
            refChannels[0].push_back(c.b);
            refChannels[1].push_back(c.g);
            refChannels[2].push_back(c.r);
        }

    TCVBitmap target(6, 4, cv24RGB);
    TCVBitmap wide(6, 4, cv48RGB);
    std::vector<std::vector<uint8_t>> bytes(3);
    std::vector<std::vector<uint16_t>> words(3);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const TRGB c = Rgb(x * 40, y * 60 + x, 255 - x * y * 9);
            target.SetPixels_cv24RGB(x, y, c);
            const TRGB48 w{static_cast<uint16_t>(c.r * 257 + x), static_cast<uint16_t>(c.g * 256),
                           static_cast<uint16_t>(c.b * 257)};
            wide.SetPixels_cv48RGB(x, y, w);
            bytes[0].push_back(c.b);
            bytes[1].push_back(c.g);
            bytes[2].push_back(c.r);
            words[0].push_back(w.b);
            words[1].push_back(w.g);
            words[2].push_back(w.r);
        }
    for (size_t k = 0; k < 3; ++k) {
        MatchReference<uint8_t>(bytes[k], refChannels[k], 0, 1);
        MatchReference<uint16_t>(words[k], refChannels[k], 8, 257);
    }
    CVAdjustColors(reference, target);
    CVAdjustColors(reference, wide);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const auto i = static_cast<size_t>(y * 6 + x);
            const TRGB c = target.GetPixels_cv24RGB(x, y);
            EXPECT_EQ((std::vector<int32_t>{c.b, c.g, c.r}),
                      (std::vector<int32_t>{bytes[0][i], bytes[1][i], bytes[2][i]}));
            const TRGB48 w = wide.GetPixels_cv48RGB(x, y);
            EXPECT_EQ((std::vector<int32_t>{w.b, w.g, w.r}),
                      (std::vector<int32_t>{words[0][i], words[1][i], words[2][i]}));
        }

    // A reference of another format or an empty picture changes nothing.
    const std::vector<uint8_t> before = PixelBytesOf(target);
    TCVBitmap greyReference(3, 3, cv8g);
    TCVBitmap empty;
    CVAdjustColors(greyReference, target);
    CVAdjustColors(empty, target);
    CVAdjustColors(reference, empty);
    EXPECT_EQ(PixelBytesOf(target), before);
}

TEST(YCbCrCoefficients, EqualWeightsKeepPixelsAndZeroTermsStayInRange)
{
    TCVBitmap b;
    Pattern(b, 16, 16);
    const std::vector<uint8_t> before = PixelBytesOf(b);
    CVChangeYCbCrCoefficients(b, 0.299, 0.587, 0.114, 0.299, 0.587, 0.114);
    const std::vector<uint8_t> after = PixelBytesOf(b);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_LE(std::abs(before[i] - after[i]), 1) << i;

    // Weights of 1 make the colour-difference divisors zero, a green weight of 0 the last one; NaN counts as 0.
    CVChangeYCbCrCoefficients(b, 0.0, 0.0, 1.0, 1.0, 0.0, std::nan(""));
    CVChangeYCbCrCoefficients(b, 1.0, 0.0, 0.0, 0.5, 0.0, 0.5);
    EXPECT_EQ(PixelBytesOf(b).size(), before.size());
}

TEST(Colorize, TakesTheGreyAsTheValue)
{
    TCVBitmap b;
    Paint(b, {{Rgb(255, 255, 255), Rgb(0, 0, 0)}});
    CVColorize(b, 0, 99, 1.0);
    // White: grey sum 25,500 shr 8 = 99, so full red; black stays black.
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(255, 0, 0)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 0), Rgb(0, 0, 0)));
    for (const double factor : {std::nan(""), 1e300, -1e300}) {
        Paint(b, {{Rgb(255, 255, 255)}});
        CVColorize(b, 0, 0, factor);
        const TRGB c = b.GetPixels_cv24RGB(0, 0);
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.g, c.b);
    }
}

TEST(AutoSBHist, ExponentOneEqualisesAndAnyExponentStaysInRange)
{
    TCVBitmap b;
    Paint(b, {{Rgb(0, 0, 0), Rgb(255, 255, 255)}});
    CVAutoSBHist(b, 1.0F, 1.0F);
    // Brightness: half the pixels at 0, half at 255, so 127 and 255; every pixel has saturation 0, whose
    // cumulative share is the whole picture, so saturation becomes 255 and the hue 0 shows: red.
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), Rgb(127, 0, 0)));
    EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 0), Rgb(255, 0, 0)));
    Pattern(b, 8, 8);
    for (const float exponent : {0.0F, 40.0F, std::numeric_limits<float>::infinity(), std::nanf("")})
        CVAutoSBHist(b, exponent, exponent);
    EXPECT_EQ(b.GetWidth(), 8);
}

TEST(DisposeChannels, OrderStrings)
{
    struct Case
    {
        std::string order;
        TRGB expected;
    };
    const TRGB source = Rgb(30, 20, 10);
    const Case cases[] = {
        {"bgr", Rgb(30, 20, 10)}, {"RGB", Rgb(10, 20, 30)},
        {"BBB", Rgb(10, 10, 10)}, {"gR", Rgb(30, 30, 20)}, // the missing third letter keeps red
        {"RXB", Rgb(10, 20, 30)},                          // another letter keeps its byte
        {"", Rgb(30, 20, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        TCVBitmap b;
        Paint(b, {{source}});
        CVDisposeChannels(b, c.order);
        EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), c.expected));
    }
}

TEST(ColourBalanceProgress, WholePictureRoutinesReportAfterEachRow)
{
    // With 100 rows the two rules part at row 29: trunc(29 x (100 / 100)) = 29, trunc(29 / 100 x 100) = 28.
    TCVBitmap b;
    Pattern(b, 1, 100);
    TReportLog coefficients;
    CVApplyCoefficients(b, {1, 1, 1}, coefficients.Event(), &b);
    ASSERT_EQ(coefficients.Values.size(), 100u);
    EXPECT_EQ(coefficients.Values[29], 29);
    EXPECT_EQ(coefficients.Senders[0], &b);
    TReportLog order;
    CVDisposeChannels(b, "BGR", order.Event(), nullptr);
    ASSERT_EQ(order.Values.size(), 100u);
    EXPECT_EQ(order.Values[29], 28);
    TReportLog histogram;
    CVAutoSBHist(b, 1, 1, histogram.Event(), nullptr);
    EXPECT_EQ(histogram.Values, order.Values);
}

} // namespace
