// Colour boxes, two-sided thresholds, the level curve, levels between two colours and the smoothed automatic
// equalisation on small cv24RGB pictures.
#include "processing/tone/thresholds.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap_test_util.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using qm::test::FillGreys;

TRGB C(int32_t r, int32_t g, int32_t b)
{
    return CreateRGBFromInt(r, g, b);
}

std::vector<uint8_t> Reds(TCVBitmap& b)
{
    std::vector<uint8_t> reds;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            reds.push_back(b.GetPixels_cv24RGB(x, y).r);
    return reds;
}

// Every level once, as greys in one row.
void AllGreys(TCVBitmap& b)
{
    std::vector<uint8_t> levels(256);
    for (size_t i = 0; i < 256; ++i)
        levels[i] = static_cast<uint8_t>(i);
    FillGreys(b, 256, levels);
}

TEST(Thresholds, EveryRoutineLeavesOtherFormatsUnchanged)
{
    for (const TCVPixelFormat format : {cv8g, cv32RGB, cv48RGB}) {
        TCVBitmap b(6, 3, format);
        qm::test::WritePattern(b, 3);
        const std::vector<uint8_t> before = qm::test::PixelBytesOf(b);
        _CastColorRange(b, C(0, 0, 0), C(255, 255, 255), C(1, 2, 3), 0, 0, 6, 3, nullptr, nullptr);
        _Threshold(b, C(100, 100, 100), C(200, 200, 200), C(0, 0, 0), C(255, 255, 255), 0, 0, 6, 3, nullptr, nullptr);
        _Threshold2(b, 255, 0, true, true, true, 0, 0, 6, 3, nullptr, nullptr);
        _HistEqualize(b, C(0, 0, 0), C(0, 0, 0), 0, 0, 6, 3, nullptr, nullptr);
        _HistAutoEqualize(b, 0, 0, 6, 3, nullptr, nullptr);
        EXPECT_EQ(qm::test::PixelBytesOf(b), before) << int{format};
    }
}

TEST(Thresholds, ColourBoxReplacesPixelsWithEveryChannelInsideInclusiveBounds)
{
    TCVBitmap b(5, 2, cv24RGB);
    const TRGB row[] = {C(10, 20, 30), C(9, 20, 30), C(50, 60, 70), C(51, 60, 70), C(30, 40, 50)};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            b.SetPixels_cv24RGB(x, y, row[x]);
    _CastColorRange(b, C(10, 20, 30), C(50, 60, 70), C(1, 2, 3), 0, 1, 5, 2, nullptr, nullptr);
    EXPECT_EQ(Reds(b), (std::vector<uint8_t>{10, 9, 50, 51, 30, 1, 9, 1, 51, 1}));
}

TEST(Thresholds, TwoSidedThresholdCases)
{
    struct Case
    {
        const char* Name;
        TRGB LowLimit, HighLimit, LowValue, HighValue;
        TRGB In, Out;
    } const cases[] = {
        {"limits black and white change nothing", C(0, 0, 0), C(255, 255, 255), C(77, 77, 77), C(1, 1, 1), C(0, 255, 9),
         C(0, 255, 9)},
        {"per channel, each side", C(50, 50, 50), C(200, 200, 200), C(5, 6, 7), C(250, 251, 252), C(50, 201, 120),
         C(5, 251, 120)},
        {"a low value above the high limit ends high", C(50, 50, 50), C(200, 200, 200), C(220, 0, 0), C(240, 241, 242),
         C(40, 40, 40), C(240, 0, 0)},
    };
    for (const Case& c : cases) {
        TCVBitmap b(2, 1, cv24RGB);
        b.SetPixels_cv24RGB(0, 0, c.In);
        b.SetPixels_cv24RGB(1, 0, c.In);
        _Threshold(b, c.LowLimit, c.HighLimit, c.LowValue, c.HighValue, 0, 0, 1, 1, nullptr, nullptr);
        EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(0, 0), c.Out)) << c.Name;
        EXPECT_TRUE(EqualRGB(b.GetPixels_cv24RGB(1, 0), c.In)) << c.Name << ": outside the rectangle";
    }
}

TEST(Thresholds, ThresholdReportsByTheRectangleRule)
{
    TCVBitmap b(3, 8, cv24RGB);
    qm::test::TReportLog log;
    _Threshold(b, C(9, 9, 9), C(200, 200, 200), C(1, 1, 1), C(2, 2, 2), 0, 2, 3, 12, log.Event(), nullptr);
    // Rows 2..7 (the bottom clipped): 100 / 5.5 per row.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{18, 36, 54, 72, 90, 109}));
}

TEST(Thresholds, LevelCurve)
{
    TCVBitmap b;
    AllGreys(b);
    _Threshold2(b, 255, 0, true, true, true, 0, 0, 256, 1, nullptr, nullptr);
    EXPECT_EQ(Reds(b), std::vector<uint8_t>(256, 255)); // first level 255: every level to 255

    // 100 and 200: v = trunc((255 - i) / 2.55 + i); above 100, v / 1.275. Green is not chosen.
    AllGreys(b);
    _Threshold2(b, 100, 200, true, false, true, 0, 0, 256, 1, nullptr, nullptr);
    const std::vector<uint8_t> reds = Reds(b);
    EXPECT_EQ(reds[0], 100);
    EXPECT_EQ(reds[200], 173); // 221 / 1.275
    EXPECT_EQ(reds[255], 200);
    EXPECT_EQ(b.GetPixels_cv24RGB(200, 0).g, 200);
    EXPECT_EQ(b.GetPixels_cv24RGB(200, 0).b, 173);
}

TEST(Thresholds, LevelsBetweenTwoColours)
{
    std::vector<uint8_t> identity(256);
    for (size_t i = 0; i < 256; ++i)
        identity[i] = static_cast<uint8_t>(i);
    TCVBitmap b;
    AllGreys(b);
    _HistEqualize(b, C(0, 0, 0), C(255, 255, 255), 0, 0, 256, 1, nullptr, nullptr);
    EXPECT_EQ(Reds(b), identity);

    // Black to black: the high colour is raised to (1, 1, 1), so every level from 1 up becomes 255.
    _HistEqualize(b, C(0, 0, 0), C(0, 0, 0), 0, 0, 256, 1, nullptr, nullptr);
    std::vector<uint8_t> expected(256, 255);
    expected[0] = 0;
    EXPECT_EQ(Reds(b), expected);

    // Low 50, high 200: Round(Round((i - 50) / 205 x 255) / 200 x 255), clamped.
    AllGreys(b);
    _HistEqualize(b, C(50, 50, 50), C(200, 200, 200), 0, 0, 256, 1, nullptr, nullptr);
    EXPECT_EQ(Reds(b)[150], 158); // 124.39 -> 124, 158.1 -> 158
    EXPECT_EQ(Reds(b)[40], 0);
    EXPECT_EQ(Reds(b)[230], 255);
}

TEST(Thresholds, AutoEqualizeLeavesAOneColourPictureUnchanged)
{
    for (const uint8_t level : {0, 90, 255}) {
        TCVBitmap b;
        FillGreys(b, 5, std::vector<uint8_t>(15, level));
        _HistAutoEqualize(b, 0, 0, 5, 3, nullptr, nullptr);
        EXPECT_EQ(Reds(b), std::vector<uint8_t>(15, level)) << int{level};
    }
}

// The 3 x 3 mean of a grey level picture with rows and columns clamped to the picture.
int32_t ClampedMean(const std::vector<uint8_t>& levels, int32_t width, int32_t height, int32_t x, int32_t y)
{
    int32_t sum = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            sum += levels[static_cast<size_t>(std::clamp(y + dy, 0, height - 1) * width +
                                              std::clamp(x + dx, 0, width - 1))];
    return sum / 9;
}

class AutoEqualize : public qm::test::BitmapTest, public testing::WithParamInterface<qm::test::TPlace>
{
};

TEST_P(AutoEqualize, SmoothsByTheEdgeClampedMeanAndSpreadsTheLevels)
{
    // Half the pixels at 100, half at 120: level 100 spans outputs 0..127, level 120 spans 127..255. A 100 pixel
    // has a mean between 100 and 120, inside its span, so it takes the mean; a 120 pixel's mean is below 127, so
    // it takes 127.
    const std::vector<uint8_t> levels = {100, 100, 120, 120, //
                                         120, 100, 100, 120};
    TCVBitmap b;
    FillGreys(b, 4, levels);
    qm::test::MoveTo(b, GetParam()); // rows kept in a file are read through the row access as well
    ASSERT_TRUE(qm::test::IsIn(b, GetParam()));
    _HistAutoEqualize(b, 0, 0, 4, 2, nullptr, nullptr);
    std::vector<uint8_t> expected;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            expected.push_back(levels[static_cast<size_t>(y * 4 + x)] == 100
                                   ? static_cast<uint8_t>(ClampedMean(levels, 4, 2, x, y))
                                   : 127);
    EXPECT_EQ(expected[0], 104); // the corner: (4 x 100 + 2 x 100 + 2 x 120 + 100) / 9, the edges counted again
    EXPECT_EQ(Reds(b), expected);

    // Only the rectangle changes; its neighbourhoods still read the unchanged pixels beside it.
    FillGreys(b, 4, levels);
    _HistAutoEqualize(b, 1, 0, 2, 5, nullptr, nullptr);
    std::vector<uint8_t> column = levels;
    column[1] = expected[1];
    column[5] = expected[5];
    EXPECT_EQ(Reds(b), column);
}

INSTANTIATE_TEST_SUITE_P(Places, AutoEqualize, testing::Values(qm::test::TPlace::Memory, qm::test::TPlace::File),
                         [](const auto& info) { return std::string(qm::test::PlaceName(info.param)); });

} // namespace
