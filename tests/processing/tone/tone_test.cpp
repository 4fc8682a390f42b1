// The tone routines on small pictures: byte runs and 1-bit negatives, colour-model shifts, contrast variants,
// grey, offsets, gamma, brightness with contrast and saturation, saturation, the intensity tent and pivoted
// contrast, each against the levels its definition gives.
#include "processing/tone/tone.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap_test_util.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace {

using qm::test::kMaxInt;
using qm::test::kMinInt;

struct TRgbValue
{
    int32_t r, g, b;
    bool operator==(const TRgbValue&) const = default;
};

void PrintTo(const TRgbValue& c, std::ostream* os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

using Rgbs = std::vector<TRgbValue>;

// One row of colours, or Rows copies of it.
void MakePicture(TCVBitmap& b, const Rgbs& colours, int32_t Rows = 1)
{
    ASSERT_TRUE(b.Allocate(static_cast<int32_t>(colours.size()), Rows, cv24RGB));
    for (int32_t y = 0; y < Rows; ++y)
        for (size_t x = 0; x < colours.size(); ++x)
            b.SetPixels_cv24RGB(static_cast<int32_t>(x), y, CreateRGBFromInt(colours[x].r, colours[x].g, colours[x].b));
}

Rgbs RowOf(TCVBitmap& b, int32_t y = 0)
{
    Rgbs row;
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
        const TRGB c = b.GetPixels_cv24RGB(x, y);
        row.push_back({c.r, c.g, c.b});
    }
    return row;
}

// Every level once in red and blue, falling in green.
Rgbs AllLevels()
{
    Rgbs row;
    for (int32_t i = 0; i < 256; ++i)
        row.push_back({i, 255 - i, i});
    return row;
}

// Byte runs and 1-bit pictures --------------------------------------------------------------------------------------

TEST(Tone, NegativeBufferComplementsEachByte)
{
    std::vector<uint8_t> bytes{0, 1, 0x80, 0xFF, 0x5A};
    _NegativeBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFE, 0x7F, 0, 0xA5}));
}

TEST(Tone, Negative1BitExInvertsEveryBitOfEveryRow)
{
    // An 8-bit row alignment gives rows of an odd byte count: their last byte is inverted too.
    for (const int32_t alignment : {32, 8}) {
        TCVBitmap b;
        b.SetBitAlignment(alignment);
        ASSERT_TRUE(b.Allocate(20, 3, cv1g));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 20; ++x)
                b.SetPixels_cv1g(x, y, (x + y) % 3 == 0);
        _Negative1BitEx(b);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 20; ++x)
                ASSERT_EQ(b.GetPixels_cv1g(x, y), (x + y) % 3 != 0) << alignment << ": " << x << ", " << y;
    }
}

TEST(Tone, Negative1BitExLeavesOtherFormatsAlone)
{
    TCVBitmap b(4, 2, cv8g);
    b.Fill(10);
    _Negative1BitEx(b);
    EXPECT_EQ(b.GetPixels_cv8(3, 1), 10);
}

// Routines that act on cv24RGB only ------------------------------------------------------------------------------

TEST(Tone, RgbOnlyRoutinesLeaveOtherFormatsUnchanged)
{
    TProgressRec rec;
    const std::vector<void (*)(TCVBitmap&)> routines = {
        [](TCVBitmap& b) { _HSLvar(b, 30, 10, 10, 0, 0, 8, 3, nullptr, nullptr); },
        [](TCVBitmap& b) { _HSVvar(b, 30, 10, 10, 0, 0, 8, 3, nullptr, nullptr); },
        [](TCVBitmap& b) { _ContrastRGB(b, 50, 10, 10, 10, 0, 0, 8, 3, nullptr, nullptr); },
        [](TCVBitmap& b) { _ConvertToGray(b, 0, 0, 8, 3, nullptr, nullptr); },
        [](TCVBitmap& b) { _IntensityRGBall(b, 9, 9, 9, 0, 0, 8, 3, nullptr, nullptr); },
        [](TCVBitmap& b) {
            _CVGammaCorrect_RGB8(b, 2.0, {cvcRed, cvcGreen, cvcBlue}, nullptr, nullptr);
        },
        [](TCVBitmap& b) { CVAdjustBrightnessContrastSaturation(b, 300, 20, 100, nullptr, nullptr); },
        [](TCVBitmap& b) { CVContrast2(b, 0.5f, nullptr, nullptr); },
        [](TCVBitmap& b) {
            TProgressRec progress;
            CVAdjustSaturation(b, 30, progress);
        },
        [](TCVBitmap& b) { qm::IntensityTent(b, 10, 100, 40, false, true, true, true, nullptr, nullptr); },
        [](TCVBitmap& b) { qm::PivotedContrast(b, 50, 0, true, true, true, nullptr, nullptr); },
    };
    for (const TCVPixelFormat format : {cv8g, cv16g, cv32RGB, cv48RGB, cvCMYK}) {
        for (size_t i = 0; i < routines.size(); ++i) {
            TCVBitmap b(8, 3, format);
            qm::test::WritePattern(b, 5);
            const std::vector<uint8_t> before = qm::test::PixelBytesOf(b);
            routines[i](b);
            EXPECT_EQ(qm::test::PixelBytesOf(b), before) << "routine " << i << ", format " << int{format};
        }
    }
    // The 48-bit gamma takes cv48RGB only.
    TCVBitmap b(8, 3, cv24RGB);
    qm::test::WritePattern(b, 5);
    const std::vector<uint8_t> before = qm::test::PixelBytesOf(b);
    _CVGammaCorrect_RGB48(b, 2.0, {cvcRed}, nullptr, nullptr);
    EXPECT_EQ(qm::test::PixelBytesOf(b), before);
}

// Colour-model shifts ----------------------------------------------------------------------------------------------

TEST(Tone, HslAndHsvShiftsTurnHueAndDrainSaturationInsideTheRectangle)
{
    struct Case
    {
        bool Hsl;
        int32_t Hue, Saturation, Third;
        TRgbValue In, Out;
    } const cases[] = {
        {true, 120, 0, 0, {255, 0, 0}, {0, 255, 0}},        // red turned a third
        {true, -120, 0, 0, {255, 0, 0}, {0, 0, 255}},       // and back the other way
        {true, 0, -100, 0, {200, 40, 40}, {120, 120, 120}}, // no saturation: the HSL lightness
        {true, 0, 0, 100, {10, 20, 30}, {255, 255, 255}},   // lightness clamped to white
        {false, 120, 0, 0, {255, 0, 0}, {0, 255, 0}},        {false, 360 * 5 + 240, 0, 0, {255, 0, 0}, {0, 0, 255}},
        {false, 0, -200, 0, {200, 40, 40}, {201, 201, 201}}, // no saturation: the value, on its 0..99 scale
        {false, 0, 0, kMinInt, {200, 40, 40}, {0, 0, 0}},    // a far shift only clamps
    };
    for (const Case& c : cases) {
        TCVBitmap b;
        MakePicture(b, {c.In, c.In, c.In}, 2);
        if (c.Hsl)
            _HSLvar(b, c.Hue, c.Saturation, c.Third, 1, 1, 2, 5, nullptr, nullptr);
        else
            _HSVvar(b, c.Hue, c.Saturation, c.Third, 1, 1, 2, 5, nullptr, nullptr);
        EXPECT_EQ(RowOf(b, 1), (Rgbs{c.In, c.Out, c.In})) << c.Hsl << " " << c.Hue << " " << c.Saturation;
        EXPECT_EQ(RowOf(b, 0), (Rgbs{c.In, c.In, c.In}));
    }
}

// Contrast about pivots --------------------------------------------------------------------------------------------

// The table of one channel: ((i - pivot) x F) / 65536 + pivot, clamped, with F from the contrast; exact in 128
// bits, so that no factor or product is cut short.
int32_t ContrastLevel(int32_t i, int32_t contrast, int32_t pivot)
{
    const double c = contrast;
    const auto f = static_cast<__int128>(contrast >= 0 ? (c / 10 + 1) * 65536 : (1 - std::sqrt(-c) / 10) * 65536);
    const __int128 v = (static_cast<__int128>(i) - pivot) * f / 65536 + pivot;
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v);
}

TEST(Tone, ContrastZeroKeepsEveryLevelAndMinus100FlattensToThePivots)
{
    TCVBitmap b;
    MakePicture(b, AllLevels());
    _ContrastRGB(b, 0, 0, 255, 77, 0, 0, 256, 1, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), AllLevels());

    _ContrastRGB(b, -100, 40, 128, 250, 0, 0, 256, 1, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), Rgbs(256, TRgbValue{40, 128, 250}));
}

TEST(Tone, ContrastFollowsTheFixedPointTableAndNeverWraps)
{
    struct Case
    {
        int32_t Contrast, Pivot;
    } const cases[] = {{50, 128},          {-36, 90},      {7, 0},         {kMaxInt, 128},
                       {kMaxInt, kMinInt}, {kMinInt, 128}, {400, kMaxInt}, {-1000, -5000}};
    for (const Case& c : cases) {
        TCVBitmap b;
        MakePicture(b, AllLevels());
        _ContrastRGB(b, c.Contrast, c.Pivot, c.Pivot, c.Pivot, 0, 0, 256, 1, nullptr, nullptr);
        const Rgbs row = RowOf(b);
        for (int32_t i = 0; i < 256; ++i)
            ASSERT_EQ(row[static_cast<size_t>(i)].r, ContrastLevel(i, c.Contrast, c.Pivot))
                << c.Contrast << " about " << c.Pivot << ", level " << i;
    }
}

// Grey and offsets -------------------------------------------------------------------------------------------------

TEST(Tone, GreyUsesTheLibraryWeightsAndClampsWeightsBeyond100)
{
    TCVBitmap b;
    MakePicture(b, {{200, 100, 50}, {0, 0, 255}});
    _ConvertToGray(b, 0, 0, 2, 1, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), (Rgbs{{117, 117, 117}, {20, 20, 20}})); // (r x 21 + g x 71 + b x 8) div 100

    const int32_t saved = gRedToGrayCoef;
    gRedToGrayCoef = 300;
    MakePicture(b, {{200, 100, 50}});
    _ConvertToGray(b, 0, 0, 1, 1, nullptr, nullptr);
    gRedToGrayCoef = saved;
    EXPECT_EQ(RowOf(b), (Rgbs{{255, 255, 255}}));
}

TEST(Tone, ChannelOffsetsClampAtBothEndsEvenForExtremeOffsets)
{
    TCVBitmap b;
    MakePicture(b, {{0, 128, 255}, {10, 20, 30}});
    _IntensityRGBall(b, 10, -300, kMaxInt, 0, 0, 1, 1, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), (Rgbs{{10, 0, 255}, {10, 20, 30}}));
    _IntensityRGBall(b, kMinInt, 5, -5, 0, 0, 2, 1, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), (Rgbs{{0, 5, 250}, {0, 25, 25}}));
}

// Gamma ------------------------------------------------------------------------------------------------------------

TEST(Tone, GammaOneKeepsEightAndSixteenBitPixels)
{
    TCVBitmap rgb;
    MakePicture(rgb, AllLevels(), 2);
    _CVGammaCorrect_RGB8(rgb, 1.0, {cvcRed, cvcGreen, cvcBlue}, nullptr, nullptr);
    EXPECT_EQ(RowOf(rgb, 1), AllLevels());

    TCVBitmap deep(300, 2, cv48RGB);
    for (int32_t x = 0; x < 300; ++x)
        deep.SetPixels_cv48RGB(
            x, 1,
            TRGB48{static_cast<uint16_t>(x * 218), static_cast<uint16_t>(65535 - x * 7), static_cast<uint16_t>(x)});
    const std::vector<uint8_t> before = qm::test::PixelBytesOf(deep);
    _CVGammaCorrect_RGB48(deep, 1.0, {cvcRed, cvcGreen, cvcBlue}, nullptr, nullptr);
    EXPECT_EQ(qm::test::PixelBytesOf(deep), before);
}

TEST(Tone, GammaMapsOnlyTheChosenChannelsThroughTheRoundedPower)
{
    TCVBitmap b;
    MakePicture(b, AllLevels());
    _CVGammaCorrect_RGB8(b, 2.2, {cvcRed}, nullptr, nullptr);
    const Rgbs row = RowOf(b);
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t expected = qm::RoundToInt32(CVPower(i / 255.0, 1 / 2.2) * 255);
        ASSERT_EQ(row[static_cast<size_t>(i)], (TRgbValue{expected, 255 - i, i})) << i;
    }
    EXPECT_EQ(row[64].r, 136); // a brighter middle

    TCVBitmap deep(1, 1, cv48RGB);
    deep.SetPixels_cv48RGB(0, 0, TRGB48{16384, 16384, 16384});
    _CVGammaCorrect_RGB48(deep, 0.5, {cvcGreen, cvcBlue}, nullptr, nullptr);
    const TRGB48 p = deep.GetPixels_cv48RGB(0, 0);
    EXPECT_EQ(p.r, 16384);
    EXPECT_EQ(p.g, qm::RoundToInt32(CVPower(16384 / 65535.0, 2.0) * 65535)); // 4096, darker
    EXPECT_EQ(p.b, p.g);
}

TEST(Tone, GammaReportsRowStepsAndLeavesAnEmptyPictureAlone)
{
    TCVBitmap b;
    MakePicture(b, {{1, 2, 3}}, 3);
    qm::test::TReportLog log;
    _CVGammaCorrect_RGB8(b, 1.5, {cvcRed}, log.Event(), nullptr);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 33, 66})); // trunc(r x (100 / 3))

    TCVBitmap empty;
    log.Values.clear();
    _CVGammaCorrect_RGB8(empty, 1.5, {cvcRed}, log.Event(), nullptr);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(log.Values.empty());
}

// Brightness, contrast and saturation --------------------------------------------------------------------------------

TEST(Tone, BrightnessContrastSaturationCases)
{
    const Rgbs colours = {{0, 0, 0}, {200, 100, 50}, {10, 250, 130}, {255, 255, 255}};
    struct Case
    {
        const char* Name;
        int32_t Brightness, Contrast, Saturation;
        Rgbs Out;
    } const cases[] = {
        {"all neutral", 256, 0, 256, colours},
        {"no saturation: the channel mean", 256, 0, 0, {{0, 0, 0}, {116, 116, 116}, {130, 130, 130}, {255, 255, 255}}},
        {"a negative saturation counts as 0",
         256,
         0,
         -77,
         {{0, 0, 0}, {116, 116, 116}, {130, 130, 130}, {255, 255, 255}}},
        {"brightness beyond 32-bit products",
         kMaxInt,
         0,
         256,
         {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
        // Level 0 reads the contrast table at (B x -1 + 256) / 256: a negative B sends it to the top.
        {"darkest brightness", kMinInt, 0, 256, {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // cos(-100 x 0.015708) is 0: every level goes to the pivot 170.
        {"contrast -100 flattens to 170", 256, -100, 256, Rgbs(4, TRgbValue{170, 170, 170})},
    };
    for (const Case& c : cases) {
        TCVBitmap b;
        MakePicture(b, colours);
        CVAdjustBrightnessContrastSaturation(b, c.Brightness, c.Contrast, c.Saturation, nullptr, nullptr);
        EXPECT_EQ(RowOf(b), c.Out) << c.Name;
    }
}

TEST(Tone, BrightnessContrastSaturationPivotsAt170AndTakes100As99)
{
    // Contrast 50: k = 1 / cos(50 pi / 200) = sqrt 2, about level 170.
    TCVBitmap b;
    MakePicture(b, AllLevels());
    CVAdjustBrightnessContrastSaturation(b, 256, 50, 256, nullptr, nullptr);
    const Rgbs row = RowOf(b);
    const double k = 1 / std::cos(50 * 0.015707963267948967);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(row[static_cast<size_t>(i)].r, std::clamp(qm::RoundToInt32((i - 170) * k + 170), 0, 255)) << i;
    EXPECT_EQ(row[170].r, 170);

    TCVBitmap a;
    TCVBitmap c;
    MakePicture(a, AllLevels());
    MakePicture(c, AllLevels());
    CVAdjustBrightnessContrastSaturation(a, 256, 100, 256, nullptr, nullptr);
    CVAdjustBrightnessContrastSaturation(c, 256, 99, 256, nullptr, nullptr);
    EXPECT_EQ(RowOf(a), RowOf(c));
}

TEST(Tone, WholePictureRoutinesReportByTheWholePictureRule)
{
    TCVBitmap b;
    MakePicture(b, {{1, 2, 3}}, 4);
    qm::test::TReportLog log;
    CVAdjustBrightnessContrastSaturation(b, 256, 0, 256, log.Event(), nullptr);
    qm::PivotedContrast(b, 10, 0, true, false, false, log.Event(), nullptr);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 25, 50, 75, 0, 25, 50, 75}));
}

// Histogram-driven contrast ------------------------------------------------------------------------------------------

TEST(Tone, HistogramContrastStretchesByTheCumulativePowers)
{
    // Exponent 1 on one colour: its level holds every pixel, so it goes to full brightness.
    TCVBitmap b;
    MakePicture(b, {{100, 100, 100}, {100, 100, 100}});
    CVContrast2(b, 1.0f, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), (Rgbs{{255, 255, 255}, {255, 255, 255}}));

    // Exponent 0 counts each level once, empty or not: level v becomes trunc(255 / 256 x (v + 1)).
    MakePicture(b, {{100, 100, 100}, {10, 10, 10}, {0, 0, 0}});
    CVContrast2(b, 0.0f, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), (Rgbs{{100, 100, 100}, {10, 10, 10}, {0, 0, 0}}));
}

TEST(Tone, HistogramContrastWithAnInfiniteTotalGivesBlackNotUndefinedLevels)
{
    // Empty levels to a negative power are infinite, so the total is; each level becomes 0.
    TCVBitmap b;
    MakePicture(b, {{100, 100, 100}, {10, 200, 30}});
    CVContrast2(b, -1.0f, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), (Rgbs{{0, 0, 0}, {0, 0, 0}}));
}

// Saturation -------------------------------------------------------------------------------------------------------

TEST(Tone, SaturationKeeps100GreysAt0AndDoublesAt200)
{
    const Rgbs colours = {{200, 100, 50}, {0, 255, 0}, {17, 17, 17}};
    const auto saturated = [&](int32_t percent) {
        TCVBitmap b;
        MakePicture(b, colours);
        TProgressRec progress;
        CVAdjustSaturation(b, percent, progress);
        return RowOf(b);
    };
    EXPECT_EQ(saturated(100), colours);
    // Y = 0.3 r + 0.59 g + 0.11 b, rounded half to even: 124.5 gives 124.
    EXPECT_EQ(saturated(0), (Rgbs{{124, 124, 124}, {150, 150, 150}, {17, 17, 17}}));
    // Twice the difference from Y, clamped: red 275.5, green 75.5, blue -24.5.
    EXPECT_EQ(saturated(200), (Rgbs{{255, 76, 0}, {0, 255, 0}, {17, 17, 17}}));
}

TEST(Tone, SaturationReportsPassesPlusTheScaledRowShare)
{
    TCVBitmap b;
    MakePicture(b, {{1, 2, 3}}, 4);
    qm::test::TReportLog log;
    TProgressRec progress = log.Record(nullptr);
    progress.Passes = 10;
    progress.PercentFactor = 0.5;
    CVAdjustSaturation(b, 50, progress);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{10, 22, 35, 47}));
}

// The intensity tent -----------------------------------------------------------------------------------------------

Rgbs Greys(int32_t from, int32_t to)
{
    Rgbs row;
    for (int32_t i = from; i <= to; ++i)
        row.push_back({i, i, i});
    return row;
}

TEST(Tone, IntensityTentDoesNothingForDegenerateRangesOrNoAmount)
{
    struct Case
    {
        int32_t Lowest, Highest, Amount;
    } const cases[] = {{255, 300, 50}, {-40, 0, 50}, {100, 100, 50}, {120, 100, 50}, {10, 200, 0},
                       {10, 11, 50},   {-60, 1, 50}, {254, 900, 50}}; // the last two narrow to one step on clamping
    for (const Case& c : cases) {
        TCVBitmap b;
        MakePicture(b, Greys(0, 255));
        qm::IntensityTent(b, c.Lowest, c.Highest, c.Amount, false, true, true, true, nullptr, nullptr);
        EXPECT_EQ(RowOf(b), Greys(0, 255)) << c.Lowest << ".." << c.Highest << " by " << c.Amount;
    }
}

TEST(Tone, IntensityTentRisesToTheMiddleAndFallsBack)
{
    // Levels 0..10 by 60: mid 5, step 12; up six steps, down five.
    const Rgbs tent = {{12, 12, 12}, {25, 25, 25}, {38, 38, 38}, {51, 51, 51}, {64, 64, 64}, {77, 77, 77},
                       {66, 66, 66}, {55, 55, 55}, {44, 44, 44}, {33, 33, 33}, {22, 22, 22}, {11, 11, 11}};
    TCVBitmap b;
    MakePicture(b, Greys(0, 11));
    qm::IntensityTent(b, 0, 10, 60, false, true, true, true, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), tent);

    // Chosen channels only. A highest level beyond 255 is clamped to it before the tent is built, rather than
    // writing levels that do not exist: 246..255 by -100 has mid 250 and step -25.
    MakePicture(b, Greys(250, 255));
    qm::IntensityTent(b, 246, 400, -100, false, true, false, false, nullptr, nullptr);
    EXPECT_EQ(
        RowOf(b),
        (Rgbs{{125, 250, 250}, {151, 251, 251}, {177, 252, 252}, {203, 253, 253}, {229, 254, 254}, {255, 255, 255}}));

    // Luminosity mode adds the offset of the pixel's mean level to each chosen channel.
    MakePicture(b, {{0, 6, 9}, {200, 0, 1}});
    qm::IntensityTent(b, 0, 10, 60, true, true, false, true, nullptr, nullptr);
    EXPECT_EQ(RowOf(b), (Rgbs{{72, 6, 81}, {200, 0, 1}})); // mean 5 has offset 72; mean 67 none
}

// Pivoted contrast -------------------------------------------------------------------------------------------------

TEST(Tone, PivotedContrastCases)
{
    struct Case
    {
        int32_t Amount, Midpoint;
        Rgbs Out;
    } const cases[] = {
        {0, 0, {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}}},               // nothing done
        {-100, 0, {{80, 0, 0}, {100, 100, 100}, {120, 200, 200}}},           // a fifth of the distance from 100
        {100, 0, {{0, 0, 0}, {100, 100, 100}, {255, 200, 200}}},             // three times
        {kMinInt, kMaxInt, {{182, 0, 0}, {191, 100, 100}, {200, 200, 200}}}, // -255 about 200: f = 1 / 11.2
    };
    for (const Case& c : cases) {
        TCVBitmap b;
        MakePicture(b, {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}});
        qm::PivotedContrast(b, c.Amount, c.Midpoint, true, false, false, nullptr, nullptr);
        EXPECT_EQ(RowOf(b), c.Out) << c.Amount << " " << c.Midpoint;
    }
}

} // namespace
