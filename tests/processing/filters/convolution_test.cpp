// The 3x3 convolution of colour and grey pictures against a scalar reference, the worked cases of the presets,
// the divisor rules, and the filter methods in the operation frame.
#include "processing/filters/convolution.h"

#include "platform/base/exceptions.h"
#include "processing/component/corvane_proc.h"
#include "processing/filter_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using qm::test::Bytes;
using qm::test::ChannelsOf;
using qm::test::Scattered;

// The convolution written out plainly: every sum from the untouched input, 64-bit throughout.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& in, int32_t w, int32_t h, int32_t channels,
                               const TGraphFilter& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Starting from a copy keeps every byte outside the rectangle. The sums below read the input
    // and never this copy, so pixels already written do not feed into later ones.
    std::vector<uint8_t> out = in;
    const int64_t d = f.Divisor == 0 ? 1 : f.Divisor;
    // The far corner is exclusive and is limited to the picture size. The near corner is used as
    // given, so it must not be negative.
    for (int32_t y = y1; y < std::min(y2, h); ++y)
        for (int32_t x = x1; x < std::min(x2, w); ++x)
            for (int32_t c = 0; c < channels; ++c) {
                int64_t s = 0;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i) {
                        // Neighbours are clamped to the picture and not to the rectangle: a pixel
                        // on the edge of an inner rectangle still reads the real pixels outside
                        // it. At x = 0 the left neighbour is the pixel itself.
                        const int32_t sx = std::clamp(x + i, 0, w - 1);
                        const int32_t sy = std::clamp(y + j, 0, h - 1);
                        // The weight is widened before the multiplication; a 32-bit product could
                        // overflow with large weights. The first index of the weights is the row,
                        // the second the column.
                        s += int64_t{f.Values[j + 1][i + 1]} * in[static_cast<size_t>((sy * w + sx) * channels + c)];
                    }
                // The absolute value is taken before the division, so the divisor's sign survives:
                // a sum of -90 gives 45 with divisor 2, but -45, limited to 0, with divisor -2.
                out[static_cast<size_t>((y * w + x) * channels + c)] =
                    static_cast<uint8_t>(std::clamp<int64_t>(std::llabs(s) / d, 0, 255));
            }
    return out;
}

// Picks the function by format because each of the two ignores pictures of the other's format; the
// wrong one would leave the bytes as they were.
void Filter(TCVBitmap& b, const TGraphFilter& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (b.GetPixelFormat() == cv8g) {
        _ApplyFilter8(b, f, x1, y1, x2, y2);
    } else {
        TProgressRec progress;
        _ApplyFilter(b, f, x1, y1, x2, y2, progress);
    }
}

class ConvolutionMatrix : public qm::test::PlacedFormatTest
{
};

// Every preset and a few own kernels, over the whole picture and over an inner rectangle, in every place a
// picture can live.
TEST_P(ConvolutionMatrix, MatchesTheScalarReference)
{
    const auto [format, place] = GetParam();
    const int32_t w = 11, h = 9;
    std::vector<TGraphFilter> filters;
    for (int32_t i = 0; i < CVGetFiltersCount(); ++i)
        filters.push_back(*CVGetFilter(i));
    // Besides the presets, one kernel has mixed signs and a negative divisor, so its results are
    // limited to 0, and one has all weights and the divisor at 0, which must not divide by zero.
    filters.push_back({{{3, -7, 2}, {0, 12, -1}, {5, 1, -9}}, -3});
    filters.push_back({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0});
    // Corners are given as x1, y1, x2, y2 with the far one exclusive: the whole picture, an inner
    // part, one running far past the picture, and the single pixel at the top right, where
    // clamping acts on two sides.
    const int32_t rects[][4] = {{0, 0, w, h}, {2, 3, 7, 8}, {0, 0, 100, 100}, {w - 1, 0, w, 1}};
    for (size_t n = 0; n < filters.size(); ++n)
        for (const auto& r : rects) {
            // Each combination gets a new picture, so no filter works on the output of an earlier
            // one.
            TCVBitmap b;
            qm::test::AllocateIn(b, place, w, h, format);
            qm::test::PaintBytes(b, Scattered);
            // The expected bytes must be taken before the filter runs, because it changes the
            // picture in place.
            const std::vector<uint8_t> expected =
                Reference(Bytes(b), w, h, ChannelsOf(format), filters[n], r[0], r[1], r[2], r[3]);
            Filter(b, filters[n], r[0], r[1], r[2], r[3]);
            ASSERT_EQ(Bytes(b), expected)
                << "filter " << n << " rectangle " << r[0] << "," << r[1] << "-" << r[2] << "," << r[3];
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvolutionMatrix, testing::ValuesIn(qm::test::kFilterPlaces),
                         qm::test::PlacedFormatName);

TEST(ApplyFilter, PresetsOnUniformAndSinglePixelPictures)
{
    TCVBitmap uniform(6, 5, cv24RGB);
    uniform.Fill(0x605040); // red 0x40, green 0x50
    // The presets run one after another on the same picture. This works because the first two
    // leave it uniform, so each one starts from the same levels.
    Filter(uniform, *CVGetFilter(0), 0, 0, 6, 5);
    EXPECT_EQ(uniform.GetPixels_cv24RGB(3, 2).r, 0x40) << "None changes nothing";
    Filter(uniform, *CVGetFilter(1), 0, 0, 6, 5);
    EXPECT_EQ(uniform.GetPixels_cv24RGB(0, 0).g, 0x50) << "Blur keeps a uniform picture";
    Filter(uniform, *CVGetFilter(2), 0, 0, 6, 5);
    EXPECT_TRUE(uniform.IsAllBlack()) << "Edges of a uniform picture sum to 0";

    // One pixel of level 20 on black: its eight neighbours take |S| = 20, the pixel itself 8 x 20 = 160; a pixel
    // of 100 is limited to 255.
    for (const int32_t v : {20, 100}) {
        TCVBitmap dot(5, 5, cv8g);
        dot.Fill(0);
        dot.GetScanLine(2)[2] = static_cast<uint8_t>(v);
        Filter(dot, *CVGetFilter(2), 0, 0, 5, 5);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                // The larger of the two distances numbers the square rings around the dot: 0 is
                // the dot, 1 its eight neighbours, and from 2 on the 3x3 window no longer touches
                // it. At level 100 the centre would be 800 and is limited to 255.
                const int32_t ring = std::max(std::abs(x - 2), std::abs(y - 2));
                const int32_t expected = ring == 0 ? std::min(8 * v, 255) : ring == 1 ? v : 0;
                EXPECT_EQ(dot.GetScanLine(y)[x], expected) << v << " at " << x << "," << y;
            }
    }

    TCVBitmap single(1, 1, cv24RGB);
    single.Fill(0x808080);
    // All nine samples clamp to the one pixel, so the edge weights, which sum to 0, cancel out.
    Filter(single, *CVGetFilter(2), 0, 0, 1, 1);
    EXPECT_TRUE(single.IsAllBlack()) << "a lone pixel is its own neighbourhood";
}

TEST(ApplyFilter, DivisorRules)
{
    struct Case
    {
        int32_t Divisor;
        uint8_t Expected;
        const char* Why;
    };
    const Case cases[] = {
        {0, 90, "a divisor of 0 acts as 1"},
        {1, 90, "the sum itself"},
        {2, 45, "integer division"},
        {-1, 0, "a negative divisor never gives a positive quotient"},
        {-4, 0, "a negative divisor never gives a positive quotient"},
    };
    for (const Case& c : cases) {
        TCVBitmap b(3, 3, cv24RGB);
        b.Fill(0x0A0A0A);
        // Nine weights of 1 over a uniform level of 10 sum to 90 in every pixel, corners included,
        // so the divisor alone decides the result.
        const TGraphFilter f{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, c.Divisor};
        Filter(b, f, 0, 0, 3, 3);
        EXPECT_EQ(b.GetPixels_cv24RGB(1, 1).b, c.Expected) << c.Why;
    }
}

// Weights from a filter file are not checked: products and sums that pass 32 bits must not wrap.
TEST(ApplyFilter, LargeWeightsDoNotOverflow)
{
    constexpr int32_t big = std::numeric_limits<int32_t>::max();
    TCVBitmap b(3, 3, cv8g);
    b.Fill(200);
    // The product 200 x 2147483647 is about 4.3 x 10^11 and needs 64 bits. Every pixel comes back
    // as 200, so the next call again starts from a uniform 200.
    Filter(b, TGraphFilter{{{0, 0, 0}, {0, big, 0}, {0, 0, 0}}, big}, 0, 0, 3, 3);
    EXPECT_EQ(b.GetScanLine(1)[1], 200) << "200 x max / max";
    Filter(b, TGraphFilter{{{big, big, big}, {big, big, big}, {big, big, big}}, big}, 0, 0, 3, 3);
    EXPECT_EQ(b.GetScanLine(1)[1], 255) << "nine large products sum to 1800 x max";
    constexpr int32_t low = std::numeric_limits<int32_t>::min();
    // The last filter left 255 in the picture. Level 1 makes the sum equal to the lowest weight
    // itself, -2^31, whose absolute value does not fit in 32 bits.
    b.Fill(1);
    Filter(b, TGraphFilter{{{low, 0, 0}, {0, 0, 0}, {0, 0, 0}}, low}, 0, 0, 3, 3);
    // 2^31 / -2^31 is -1, limited to 0. Had the absolute value wrapped to -2^31, the quotient
    // would be 1 and the pixel would show it.
    EXPECT_EQ(b.GetScanLine(1)[1], 0) << "|S| of the lowest weight does not wrap to a negative number";
}

TEST(ApplyFilter, OtherFormatsAreLeftAlone)
{
    TCVBitmap grey(3, 3, cv8g);
    grey.Fill(50);
    TProgressRec progress;
    // The edge preset would turn a uniform picture black, so a level still at 50 proves that
    // nothing was computed.
    _ApplyFilter(grey, *CVGetFilter(2), 0, 0, 3, 3, progress);
    EXPECT_EQ(grey.GetScanLine(1)[1], 50);
    TCVBitmap colour(3, 3, cv24RGB);
    colour.Fill(0x323232);
    _ApplyFilter8(colour, *CVGetFilter(2), 0, 0, 3, 3);
    EXPECT_EQ(colour.GetPixels_cv24RGB(1, 1).r, 50);
}

// After row y the report is trunc((y - y1 + 1) x 100 / ((lastRow - y1) + 0.5)): a short rectangle passes 100.
TEST(ApplyFilter, ReportsProgressByTheRectangleRule)
{
    TCVBitmap b(4, 6, cv24RGB);
    std::vector<int32_t> reports;
    TProgressRec progress;
    progress.OnProgress = [&](TObject*, int32_t per) { reports.push_back(per); };
    // The far corner is cut to the picture first, so rows 2 to 5 are filtered and the divisor is 3
    // + 0.5. The rows give 100, 200, 300 and 400 over 3.5, truncated to 28, 57, 85 and 114.
    _ApplyFilter(b, *CVGetFilter(1), 0, 2, 4, 100, progress);
    EXPECT_EQ(reports, (std::vector<int32_t>{28, 57, 85, 114}));
}

TEST(ApplyFilterMethods, RunInTheFrameWithoutAFinishStep)
{
    TCorvaneProc proc(nullptr);
    proc.SetAutoUndo(true);
    TCVBitmap picture(4, 4, cv8g);
    picture.Fill(0x20);
    proc.SetAttachedCVBitmap(&picture);
    int32_t finishes = 0;
    proc.OnFinishWork = [&](TObject*) { ++finishes; };
    std::vector<int32_t> reports;
    proc.OnProgress = [&](TObject*, int32_t per) { reports.push_back(per); };
    // The edge preset turns the uniform grey black, which shows that the filter really ran after
    // the conversion from cv8g.
    ASSERT_TRUE(proc.ApplyFilterPreset(2));
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB) << "the frame converts to the filter's format";
    EXPECT_TRUE(picture.IsAllBlack());
    EXPECT_EQ(proc.GetUndoCaptions(0), "ApplyFilter");
    EXPECT_EQ(finishes, 0);
    // Four rows from row 0 give 400 / 3.5, truncated to 114.
    EXPECT_EQ(reports.back(), 114) << "no final 100 follows the last row's report";

    try {
        // The count is the first index past the end. The call must throw, and the failure line
        // after it is reached only if it does not.
        proc.ApplyFilterPreset(CVGetFiltersCount());
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(CVGetFiltersCount()) + ")");
    }
    // The one entry is that of the successful preset above.
    EXPECT_EQ(proc.GetUndoCount(), 1) << "the index is checked before an undo entry is made";
}

} // namespace
