// Gaussian blur of whole pictures, unsharp sharpening, the sliding-histogram filter and the Wallis filter:
// scalar references, the documented cases, the guarded parameters and the methods in the operation frame.
#include "processing/filters/neighbourhood_filters.h"

#include "processing/component/corvane_proc.h"
#include "processing/filter_test_support.h"
#include "processing/filters/blur.h"
#include "processing/reference_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using qm::test::Bytes;
using qm::test::ChannelsOf;
using qm::test::Scattered;
using qm::test::TPlace;

// ---- Gaussian blur

// Rows, then columns, each channel a line: the two passes of the blur written plainly.
std::vector<uint8_t> BlurReference(std::vector<uint8_t> v, int32_t w, int32_t h, int32_t channels, double radius)
{
    // The kernel supplies Reach, the number of taps on each side, and At(d), the integer weight at
    // distance d. The reference sums the weights itself, so it shares only the kernel with the
    // blur it is compared with.
    const qm::TGaussianKernel k = qm::GaussianKernel(radius);
    // One pass serves both directions: it knows only lines and positions along a line, and index
    // turns those into a byte offset. The column pass is the same code with the two roles swapped.
    const auto pass = [&](int32_t lines, int32_t count, auto index) {
        // Results go to a copy, so every tap of a pass still reads samples that this pass has not
        // changed. Writing into v would feed blurred samples into the next sums.
        std::vector<uint8_t> out = v;
        for (int32_t line = 0; line < lines; ++line)
            for (int32_t c = 0; c < channels; ++c)
                for (int32_t i = 0; i < count; ++i) {
                    uint32_t sum = 0;
                    // Taps beyond the ends repeat the end sample: at i = 1, d = -3 gives -2, which
                    // is clamped to 0. A line of one sample therefore reads that sample for all
                    // taps.
                    for (int64_t d = -k.Reach; d <= k.Reach; ++d)
                        sum +=
                            k.At(d) * v[index(line, static_cast<int32_t>(std::clamp<int64_t>(i + d, 0, count - 1)), c)];
                    // Adding 32768, half of 65536, before the shift rounds to nearest: a sum of
                    // 98304 stands for 1.5 and gives (98304 + 32768) >> 16 = 2.
                    out[index(line, i, c)] = static_cast<uint8_t>((sum + 32768u) >> 16);
                }
        // The column pass starts from the rounded bytes of the row pass. Keeping the fractions
        // between the passes would give other bytes, so this intermediate rounding is part of the
        // expected result.
        v = out;
    };
    // The row pass has h lines of w samples. Both index functions return the same offset for the
    // same pixel and differ only in the order of their first two parameters.
    pass(h, w, [&](int32_t y, int32_t x, int32_t c) { return static_cast<size_t>((y * w + x) * channels + c); });
    pass(w, h, [&](int32_t x, int32_t y, int32_t c) { return static_cast<size_t>((y * w + x) * channels + c); });
    return v;
}

// Each parameter pairs a pixel format with the place where the pixels are allocated, so the same
// byte comparison runs for every pair in kFilterPlaces.
class BlurMatrix : public qm::test::PlacedFormatTest
{
};

TEST_P(BlurMatrix, GivesTheFixedPointResultOfRowsThenColumns)
{
    const auto [format, place] = GetParam();
    // The largest radius exceeds both sides of the 13 x 9 picture, so repeated end samples matter
    // at that radius as well as the ordinary interior sums.
    for (const double radius : {0.4, 1.0, 2.7, 30.0}) {
        TCVBitmap b;
        qm::test::AllocateIn(b, place, 13, 9, format);
        qm::test::PaintBytes(b, Scattered);
        // The expected bytes have to be taken before the call, because the blur overwrites the
        // picture it is given.
        const auto expected = BlurReference(Bytes(b), 13, 9, ChannelsOf(format), radius);
        _CVGBlur(b, radius);
        ASSERT_EQ(Bytes(b), expected) << radius;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BlurMatrix, testing::ValuesIn(qm::test::kFilterPlaces), qm::test::PlacedFormatName);

TEST(CVGBlur, UniformStaysUniformAndNonPositiveRadiiOrOtherFormatsChangeNothing)
{
    for (const double radius : {0.3, 1.0, 5.0, 80.0}) {
        TCVBitmap b(7, 5, cv24RGB);
        // The three bytes 3C, 7A and 11 differ, so a mix-up between channels would show even
        // though every pixel is the same.
        b.Fill(0x3C7A11);
        const auto before = Bytes(b);
        _CVGBlur(b, radius);
        EXPECT_EQ(Bytes(b), before) << radius;
    }
    for (const double radius : {0.0, -2.0}) {
        TCVBitmap b(7, 5, cv8g);
        // Noise is needed here: a uniform picture would survive a real blur as well and would
        // prove nothing about the early return.
        qm::test::PaintBytes(b, Scattered);
        const auto before = Bytes(b);
        _CVGBlur(b, radius);
        EXPECT_EQ(Bytes(b), before) << radius;
    }
    TCVBitmap wide(4, 4, cv48RGB);
    wide.Fill(0);
    // One bright pixel on black would lose brightness under any real blur, so an unchanged 60000
    // shows that the call did nothing.
    wide.SetPixels_cv48RGB(1, 1, TRGB48{60000, 60000, 60000});
    _CVGBlur(wide, 2.0);
    EXPECT_EQ(wide.GetPixels_cv48RGB(1, 1).r, 60000) << "formats other than cv8g and cv24RGB are left alone";
}

// Rows go to threads in bands and columns in strips of bytes: the same bytes as the plain passes and the same
// reports as one thread, on pictures of one pixel, one row or column, and rows of several strips.
TEST(CVGBlur, SameBytesAndReportsOnEveryThreadCount)
{
    struct TSize
    {
        int32_t W, H;
    };
    for (const TCVPixelFormat format : {cv8g, cv24RGB})
        for (const TSize s : {TSize{1, 1}, TSize{1, 40}, TSize{40, 1}, TSize{1100, 23}, TSize{37, 300}})
            for (const double radius : {0.4, 2.7, 30.0}) {
                SCOPED_TRACE(testing::Message()
                             << "format " << int{format} << " " << s.W << "x" << s.H << " radius " << radius);
                TCVBitmap source(s.W, s.H, format);
                qm::test::PaintBytes(source, Scattered);
                const auto expected = BlurReference(Bytes(source), s.W, s.H, ChannelsOf(format), radius);
                // Rows, then columns: one report a step.
                std::vector<int32_t> reports;
                // There are H row steps followed by W column steps, each reported as its share of
                // W + H. A 1 x 1 picture has two steps and reports 0 and 50.
                for (int32_t step = 0; step < s.W + s.H; ++step)
                    reports.push_back(step * 100 / (s.W + s.H));
                for (const int32_t threads : qm::test::kThreadCounts) {
                    // The object has to stay alive until the run below has finished, so it is a
                    // named local of the loop body and not a temporary.
                    const qm::test::TThreadCount count(threads);
                    // Each run filters a copy, so source stays as painted and one set of expected
                    // bytes serves all thread counts.
                    const auto run = qm::test::RunOnCopy(
                        source, TPlace::Memory,
                        [&](TCVBitmap& b, const TCVProgressEvent& progress) { _CVGBlur(b, radius, progress); });
                    EXPECT_EQ(run.Bytes, expected) << "threads " << threads;
                    EXPECT_EQ(run.Progress, reports) << "threads " << threads;
                }
            }
}

// Lines are blurred sixteen outputs at a time with the rest one by one, two taps per step with a zero tap when
// the count is odd: every line length from 1 to 40 (each rest, lines shorter than a step), reaches of both
// parities on either side of the largest centre weight that takes the stepped path, and the extremes of the
// sums (all 255, all 0) besides noise.
TEST(CVGBlur, EveryLineLengthAndReachGivesThePlainPassesBytes)
{
    using TPaint = uint8_t (*)(int32_t, int32_t, int32_t);
    const TPaint paints[] = {Scattered, [](int32_t, int32_t, int32_t) { return uint8_t{255}; },
                             [](int32_t, int32_t, int32_t) { return uint8_t{0}; }};
    for (const TCVPixelFormat format : {cv8g, cv24RGB})
        for (const double radius : {0.75, 0.8, 0.9, 5.0, 5.3})
            for (const TPaint paint : paints)
                for (int32_t n = 1; n <= 40; ++n) {
                    SCOPED_TRACE(testing::Message()
                                 << "format " << int{format} << " radius " << radius << " size " << n);
                    // Width n with height 41 - n tests two line lengths at once: rows of n pixels
                    // and columns of 41 - n. As n goes from 1 to 40, both passes meet every
                    // length.
                    TCVBitmap b(n, 41 - n, format);
                    qm::test::PaintBytes(b, paint);
                    const auto expected = BlurReference(Bytes(b), n, 41 - n, ChannelsOf(format), radius);
                    _CVGBlur(b, radius);
                    ASSERT_EQ(Bytes(b), expected);
                }
}

// Row r reports trunc(r x 100 / (w + h)), then column c trunc((h + c) x 100 / (w + h)).
TEST(CVGBlur, ReportsRowsThenColumns)
{
    TCVBitmap b(3, 2, cv8g);
    std::vector<int32_t> reports;
    _CVGBlur(b, 1.0, [&](TObject*, int32_t per) { reports.push_back(per); });
    // Here w + h is 5, so a step is worth 20: the two rows report 0 and 20, and the three columns
    // 40, 60 and 80.
    EXPECT_EQ(reports, (std::vector<int32_t>{0, 20, 40, 60, 80}));
    TCVBitmap tall(2, 5, cv8g);
    reports.clear();
    _CVGBlur(tall, 1.0, [&](TObject*, int32_t per) { reports.push_back(per); });
    // With w + h = 7 the quotients are cut, not rounded: step 4 is 400 / 7 = 57.1, giving 57, and
    // step 6 is 85.7, giving 85. The first five reports are rows.
    EXPECT_EQ(reports, (std::vector<int32_t>{0, 14, 28, 42, 57, 71, 85}));
}

// ---- Sharpening

std::vector<uint8_t> SharpenReference(const std::vector<uint8_t>& in, int32_t w, int32_t h, int32_t x1, int32_t y1,
                                      int32_t x2, int32_t y2, int32_t intensity, int32_t neighbourhood)
{
    // The windows read from in while results go to out, so pixels already sharpened do not enter
    // the means of later ones.
    std::vector<uint8_t> out = in;
    // Sizes 4 and 5 both give 2, and 0 and 1 both give 0. The largest int32_t gives 1073741823,
    // which can still be added to a coordinate of this small picture without overflow.
    const int32_t half = neighbourhood / 2;
    const double k = intensity / 10.0;
    // The far corner is exclusive and is cut to the picture, so (100, 100) means up to the edge.
    // The near corner is used as given and must not be negative.
    for (int32_t y = y1; y < std::min(y2, h); ++y)
        for (int32_t x = x1; x < std::min(x2, w); ++x) {
            const int32_t a = std::max(0, x - half), b = std::min(w - 1, x + half);
            const int32_t e = std::max(0, y - half), f = std::min(h - 1, y + half);
            for (int32_t c = 0; c < 3; ++c) {
                // Pixels in the row or the column of the centre are left out, not just the centre
                // itself. In a full 3 x 3 window only the four corners are summed.
                int64_t sum = 0;
                for (int32_t j = e; j <= f; ++j)
                    for (int32_t i = a; i <= b; ++i)
                        if (j != y && i != x)
                            sum += in[static_cast<size_t>((j * w + i) * 3 + c)];
                // This counts the pixels the sum takes: columns other than x times rows other than
                // y. A full 3 x 3 window gives 2 x 2 = 4, and at a picture corner it is 1. A
                // neighbourhood of -6 makes both factors -6, so the count is 36 with a sum of 0,
                // and the mean is 0.
                const int64_t count = int64_t{b - a} * (f - e);
                // A window of one row or one column has no pixel to average. The mean is then 0
                // and the result becomes v x (1 + k), cut to a byte.
                const int64_t mean = count == 0 ? 0 : sum / count;
                const double v = in[static_cast<size_t>((y * w + x) * 3 + c)];
                // The value is truncated and then clamped before the cast, because converting a
                // double outside the byte range is undefined. With v = 120, mean 100 and k = 1 the
                // result is 140, and a negative k pulls the pixel towards the mean instead.
                out[static_cast<size_t>((y * w + x) * 3 + c)] =
                    static_cast<uint8_t>(std::clamp(std::trunc((v - mean) * k + v), 0.0, 255.0));
            }
        }
    return out;
}

class SharpenPlaces : public qm::test::BitmapTest, public testing::WithParamInterface<TPlace>
{
};

TEST_P(SharpenPlaces, MatchesTheScalarReference)
{
    struct Case
    {
        int32_t X1, Y1, X2, Y2, Intensity, Neighbourhood;
    };
    // Besides plain cases these cover a rectangle reaching past the picture, a negative intensity,
    // a single pixel with a window larger than the picture, a window of one pixel, a negative size
    // and the largest int32_t.
    const Case cases[] = {{0, 0, 9, 8, 10, 3}, {2, 1, 7, 6, 25, 5},  {0, 0, 100, 100, -7, 4},     {3, 3, 4, 4, 40, 30},
                          {0, 0, 9, 8, 15, 1}, {0, 0, 9, 8, 20, -6}, {1, 0, 9, 8, 20, 2147483647}};
    for (const Case& c : cases) {
        TCVBitmap b;
        qm::test::AllocateIn(b, GetParam(), 9, 8, cv24RGB);
        qm::test::PaintBytes(b, Scattered);
        const auto expected = SharpenReference(Bytes(b), 9, 8, c.X1, c.Y1, c.X2, c.Y2, c.Intensity, c.Neighbourhood);
        _Sharpen(b, c.X1, c.Y1, c.X2, c.Y2, c.Intensity, c.Neighbourhood);
        ASSERT_EQ(Bytes(b), expected) << c.Intensity << "/" << c.Neighbourhood;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SharpenPlaces, testing::Values(TPlace::Memory, TPlace::File, TPlace::Fragments));

TEST(Sharpen, DocumentedCases)
{
    // Neighbourhood 0 or 1: no other pixel in the window, so each channel is trunc(v x (1 + Intensity / 10)).
    for (const int32_t n : {0, 1}) {
        TCVBitmap b(3, 3, cv24RGB);
        b.Fill(0x053264); // red 100, green 50, blue 5 (a TColor value)
        _Sharpen(b, 0, 0, 3, 3, 15, n);
        const TRGB c = b.GetPixels_cv24RGB(1, 1);
        // The factor is 1 + 15 / 10 = 2.5: red 100 gives 250, green 50 gives 125, and blue 5 gives
        // 12.5, which is cut to 12.
        EXPECT_EQ((std::vector<int32_t>{c.r, c.g, c.b}), (std::vector<int32_t>{250, 125, 12})) << n;
    }
    TCVBitmap uniform(6, 6, cv24RGB);
    uniform.Fill(0x808080);
    // Every pixel here has at least one diagonal neighbour, even in the corners, so the mean
    // equals the pixel and the difference is 0 whatever the intensity.
    _Sharpen(uniform, 0, 0, 6, 6, 50, 3);
    EXPECT_EQ(Bytes(uniform), std::vector<uint8_t>(6 * 6 * 3, 0x80)) << "a uniform picture stays as it is";

    TCVBitmap grey(3, 3, cv8g);
    qm::test::PaintBytes(grey, Scattered);
    const auto before = Bytes(grey);
    _Sharpen(grey, 0, 0, 3, 3, 50, 3);
    EXPECT_EQ(Bytes(grey), before) << "only cv24RGB pictures are sharpened";
}

// ---- The sliding-histogram filter

// The filter written from its definition. The window's levels are those of a fresh histogram at the first
// column of a row (the smallest level whose cumulative count exceeds the target) and those of the sliding
// search after it (the smallest whose cumulative count reaches the target; 0 for a target of 0).
std::vector<uint8_t> MedianReference(const std::vector<uint8_t>& in, int32_t w, int32_t h, int32_t ww, int32_t wh,
                                     int32_t brightness, int32_t edgeGain, int32_t sharpness, int32_t threshold,
                                     TCVMedFilType mode)
{
    // n is the nominal window size, while the loops cover 2 x hw + 1 by 2 x hh + 1 pixels. For odd
    // sizes the two agree, but a 4 x 4 window has n = 16 and visits 25 pixels. The targets and
    // divisors use n.
    const int32_t n = ww * wh, hw = ww / 2, hh = wh / 2;
    const int32_t quarter = n / 4;
    // The cumulative counts for the lower quartile, the median and the upper quartile. A 3 x 3
    // window has n = 9 and quarter = 2, so they are 2, 4 and 6.
    int32_t targets[3] = {quarter, n / 2, 3 * quarter};
    double p = n, hf = edgeGain;
    // Brightness 50 is neutral; 0 gives -255 and 100 gives +255, enough to push any byte to the
    // other end of the range.
    const double offset = (brightness - 50) * 5.1;
    // Threshold 0 .. 100 is mapped to 0 .. 256 and cut: 40 gives 102 and 100 gives 256, which lies
    // above every byte value.
    const auto t = static_cast<int32_t>(threshold * 2.56);
    if (mode == mfMedianFilter) {
        const double c = (threshold - 50) * 0.02;
        targets[0] = quarter - static_cast<int32_t>(c * quarter);
        // This uses the lower target as just changed, so the order of the two lines matters. In a
        // 4 x 4 window with threshold 20, c is -0.6: the lower target becomes 4 + 2 = 6 and the
        // upper 12 - 3 = 9.
        targets[2] = 3 * quarter + static_cast<int32_t>(c * targets[0]);
    } else if (mode == mfSharpen) {
        p = (n - 1) * (5.36 - 0.04 * sharpness) + 1;
        // Since (p - n) x hf is 1, a pixel equal to the chosen colour keeps its value. p - n is (n
        // - 1) x (4.36 - 0.04 x sharpness), which is positive for sharpness 0 .. 100.
        hf = 1 / (p - n);
    } else {
        hf = edgeGain * 0.5 / (n - 1);
    }
    const auto px = [&](int32_t x, int32_t y, int32_t c) { return in[static_cast<size_t>((y * w + x) * 3 + c)]; };
    const auto grey = [&](int32_t x, int32_t y) {
        // The weights add up to 256, so the shift by 8 keeps the level within 0 .. 255 and it can
        // index the histogram directly.
        return (54 * px(x, y, 2) + 182 * px(x, y, 1) + 20 * px(x, y, 0)) >> 8;
    };
    std::vector<uint8_t> out = in;
    // Pixels the loops below do not reach keep this starting value: white for edge extraction, the
    // source pixel in the other modes.
    if (mode == mfEdgeExtract)
        std::fill(out.begin(), out.end(), 255);
    for (int32_t y = hh; y < h - hh; ++y)
        for (int32_t x = hw; x <= w - hw - 2; ++x) {
            int32_t hist[256] = {};
            for (int32_t j = y - hh; j <= y + hh; ++j)
                for (int32_t i = x - hw; i <= x + hw; ++i)
                    ++hist[grey(i, j)];
            int32_t level[3];
            for (int32_t q = 0; q < 3; ++q) {
                int32_t cum = 0, l = 0;
                // The two searches differ when a cumulative count hits the target exactly. With
                // three pixels at level 10, six at level 20 and a target of 3, the first column
                // gives 20 and later columns give 10.
                const bool fresh = x == hw;
                if (!fresh && targets[q] == 0) {
                    level[q] = 0;
                    continue;
                }
                // The search stops at 255 even if the target was not met, so the level stays a
                // valid byte value.
                for (l = 0; l < 255; ++l) {
                    cum += hist[l];
                    if (fresh ? cum > targets[q] : cum >= targets[q])
                        break;
                }
                level[q] = l;
            }
            int64_t sums[3] = {};
            for (int32_t j = y - hh; j <= y + hh; ++j)
                for (int32_t i = x - hw; i <= x + hw; ++i)
                    if (i != x || j != y)
                        for (int32_t c = 0; c < 3; ++c)
                            sums[c] += px(i, j, c);
            // A distance is at most 3 x 255 = 765, so the first neighbour always replaces this
            // start value and the white placeholder in choice.
            int32_t best = 1 << 30;
            uint8_t choice[3] = {255, 255, 255};
            for (int32_t j = y - hh; j <= y + hh; ++j)
                for (int32_t i = x - hw; i <= x + hw; ++i) {
                    if (i == x && j == y)
                        continue;
                    // The distance adds up the channel differences from the mean of the other
                    // pixels. The cap at 255 matters for even windows: a 4 x 4 window sums 24
                    // neighbours but divides by 15, so a uniform 200 would come out as 320.
                    int32_t d = 0;
                    for (int32_t c = 0; c < 3; ++c)
                        d += std::abs(px(i, j, c) - static_cast<int32_t>(std::min<int64_t>(sums[c] / (n - 1), 255)));
                    // The strict comparison lets the first of equally near neighbours win, in row
                    // order. Another scanning order could choose another colour.
                    if (d < best) {
                        best = d;
                        for (int32_t c = 0; c < 3; ++c)
                            choice[c] = px(i, j, c);
                    }
                }
            uint8_t* o = &out[static_cast<size_t>((y * w + x) * 3)];
            const int32_t lm = level[1];
            if (mode == mfMedianFilter) {
                const int32_t spread = level[2] - level[0];
                // With t = 0 every processed pixel is replaced by the chosen colour. Otherwise a
                // pixel stays only if all three channels lie closer to the median level than the
                // distance between the outer levels.
                bool keep = t != 0;
                for (int32_t c = 0; c < 3; ++c)
                    keep = keep && std::abs(px(x, y, c) - lm) < spread;
                for (int32_t c = 0; c < 3; ++c)
                    o[c] = keep ? px(x, y, c) : choice[c];
            } else if (mode == mfSharpen) {
                // For a 3 x 3 window at sharpness 100, p is 11.88 and hf is 1 / 2.88. A value of
                // 110 against a chosen 100 gives (1306.8 - 900) / 2.88 = 141.25, stored as 141 at
                // neutral brightness.
                for (int32_t c = 0; c < 3; ++c)
                    o[c] = static_cast<uint8_t>(
                        std::clamp(std::trunc((px(x, y, c) * p - choice[c] * n) * hf + offset), 0.0, 255.0));
            } else {
                // Only the green channel is compared with the median grey level. With a 3 x 3
                // window, gain 4 and neutral brightness hf is 0.25, so green 200 against a median
                // of 120 gives 720 x 0.25 = 180. At threshold 40, 255 - 180 = 75 is below 102 and
                // the pixel turns black.
                const auto e =
                    static_cast<int32_t>(std::clamp(std::trunc((px(x, y, 1) * p - lm * n) * hf + offset), 0.0, 255.0));
                std::fill_n(o, 3, static_cast<uint8_t>(255 - e < t ? 0 : 255));
            }
        }
    return out;
}

// Neighbouring pixels alike, so the levels and the colour choice both matter.
uint8_t Blocky(int32_t x, int32_t y, int32_t c)
{
    return static_cast<uint8_t>(((x / 2) * 53 + (y / 3) * 97 + c * 41 + ((x + y) % 3) * 11) % 256);
}

TEST(MedianFilter, MatchesTheScalarReference)
{
    struct Case
    {
        int32_t WinWidth, WinHeight, Brightness, EdgeGain, Sharpness, Threshold;
        TCVMedFilType Mode;
    };
    // Threshold 0 forces replacement, and 100 with the 5 x 3 window brings the lower target down
    // to 0. The 4 x 4 and 2 x 1 windows exercise even sizes, where n and the pixels visited
    // differ.
    const Case cases[] = {
        {3, 3, 50, 1, 50, 0, mfMedianFilter},   {3, 3, 50, 1, 50, 60, mfMedianFilter},
        {5, 3, 50, 1, 50, 100, mfMedianFilter}, {4, 4, 50, 1, 50, 20, mfMedianFilter},
        {3, 5, 60, 1, 30, 50, mfSharpen},       {5, 5, 40, 1, 100, 50, mfSharpen},
        {3, 3, 50, 4, 50, 40, mfEdgeExtract},   {2, 1, 70, 2, 50, 10, mfEdgeExtract},
    };
    const int32_t w = 17, h = 12;
    for (const Case& c : cases) {
        TCVBitmap b(w, h, cv24RGB);
        qm::test::PaintBytes(b, Blocky);
        const auto expected = MedianReference(Bytes(b), w, h, c.WinWidth, c.WinHeight, c.Brightness, c.EdgeGain,
                                              c.Sharpness, c.Threshold, c.Mode);
        _CVMedianFilter(b, c.WinWidth, c.WinHeight, c.Brightness, c.EdgeGain, c.Sharpness, c.Threshold, c.Mode);
        ASSERT_EQ(Bytes(b), expected) << c.WinWidth << "x" << c.WinHeight << " mode " << int{c.Mode} << " threshold "
                                      << c.Threshold;
    }
}

TEST(MedianFilter, EdgeExtractionTurnsTheBorderBandsWhite)
{
    const int32_t w = 12, h = 10, hw = 2, hh = 1; // a 5 x 3 window
    TCVBitmap b(w, h, cv24RGB);
    b.Fill(0);
    // Brightness 0 and threshold 100 turn each processed pixel of the black picture black: e is 0
    // and 255 is below 256. White can therefore come only from the border handling.
    _CVMedianFilter(b, 5, 3, 0, 1, 50, 100, mfEdgeExtract);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The right band has hw + 1 = 3 columns, 9 .. 11, against two on the left, because the
            // window stops one column short of its last fitting place.
            const bool border = y < hh || y >= h - hh || x < hw || x >= w - hw - 1;
            if (border) {
                EXPECT_EQ(b.GetPixels_cv24RGB(x, y).g, 255) << x << "," << y;
            }
        }
}

TEST(MedianFilter, UnusableParametersLeaveThePictureUnchanged)
{
    struct Case
    {
        int32_t WinWidth, WinHeight;
        const char* Why;
    };
    const Case cases[] = {
        {1, 1, "a window of one pixel has no other pixel to divide by"},
        {0, 5, "an empty window"},
        {-3, -3, "negative sizes"},
        {8, 3, "an even window as wide as the picture reaches one column past it"},
        {9, 3, "wider than the picture"},
        {3, 7, "higher than the picture"},
    };
    for (const Case& c : cases) {
        TCVBitmap b(8, 6, cv24RGB);
        qm::test::PaintBytes(b, Scattered);
        const auto before = Bytes(b);
        // Edge extraction is the telling mode here: it would whiten the borders as soon as it ran,
        // so unchanged bytes show that the size was rejected before anything was written.
        _CVMedianFilter(b, c.WinWidth, c.WinHeight, 50, 1, 50, 50, mfEdgeExtract);
        EXPECT_EQ(Bytes(b), before) << c.Why;
    }
    TCVBitmap grey(8, 6, cv8g);
    qm::test::PaintBytes(grey, Scattered);
    const auto before = Bytes(grey);
    _CVMedianFilter(grey, 3, 3, 50, 1, 50, 50, mfMedianFilter);
    EXPECT_EQ(Bytes(grey), before) << "only cv24RGB pictures are filtered";
}

// Threshold and Sharpness outside 0 .. 100 count as their nearest end (the targets stay inside the window and
// the sharpening factor finite).
TEST(MedianFilter, ThresholdAndSharpnessAreClamped)
{
    struct Case
    {
        int32_t Sharpness, Threshold, ClampedSharpness, ClampedThreshold;
        TCVMedFilType Mode;
    };
    // Unclamped, threshold 400 would make the factor 7 and the lower target 2 - 14 = -12.
    // Sharpness 109 would make 5.36 - 4.36 = 1, so p would equal n and the gain would divide by
    // zero.
    const Case cases[] = {{50, 400, 50, 100, mfMedianFilter},
                          {50, -80, 50, 0, mfMedianFilter},
                          {109, 50, 100, 50, mfSharpen},
                          {-5, 50, 0, 50, mfSharpen}};
    for (const Case& c : cases) {
        TCVBitmap asked(11, 9, cv24RGB);
        qm::test::PaintBytes(asked, Blocky);
        TCVBitmap clamped(11, 9, cv24RGB);
        qm::test::PaintBytes(clamped, Blocky);
        _CVMedianFilter(asked, 3, 3, 50, 1, c.Sharpness, c.Threshold, c.Mode);
        _CVMedianFilter(clamped, 3, 3, 50, 1, c.ClampedSharpness, c.ClampedThreshold, c.Mode);
        EXPECT_EQ(Bytes(asked), Bytes(clamped)) << c.Sharpness << "/" << c.Threshold;
    }
}

// trunc(y / height x 100) + 1 for the copied rows and the processed rows that are multiples of 10.
TEST(MedianFilter, ReportsCopiedRowsAndEveryTenthRow)
{
    TCVBitmap b(6, 25, cv24RGB);
    std::vector<int32_t> reports;
    _CVMedianFilter(b, 3, 5, 50, 1, 50, 50, mfMedianFilter, [&](TObject*, int32_t per) { reports.push_back(per); });
    // The window is 5 high, so rows 0, 1, 23 and 24 are copied and report 1, 5, 93 and 97. Between
    // them only the processed rows 10 and 20 report, as 41 and 81.
    EXPECT_EQ(reports, (std::vector<int32_t>{1, 5, 41, 81, 93, 97}));
}

// ---- The Wallis filter

struct TWallisArgs
{
    // The defaults let each test set only the arguments it is about; an empty brace list gives all
    // of them.
    int32_t WinWidth = 0, WinHeight = 0, TargetMean = 50, TargetStdDev = 50, Gain = 1, Forcing = 0, MaxStdDev = 100;
    bool Binarize = false;
};

void Wallis(TCVBitmap& b, const TWallisArgs& a)
{
    _CVWallisFilter(b, a.WinWidth, a.WinHeight, a.TargetMean, a.TargetStdDev, a.Gain, a.Forcing, a.MaxStdDev,
                    a.Binarize);
}

// A vertical edge: black left of column 30, white from it on.
void HalfBlack(TCVBitmap& b)
{
    qm::test::PaintBytes(b, [](int32_t x, int32_t, int32_t) { return x < 30 ? 0 : 255; });
}

// Window sizes 0 make a window of 21 columns, from 11 left of a pixel to 9 right of it: the edge changes
// exactly the columns 21 .. 40.
TEST(WallisFilter, SmallWindowsAreTwentyOnePixelsWide)
{
    TCVBitmap b(60, 40, cv24RGB);
    HalfBlack(b);
    Wallis(b, {});
    std::vector<int32_t> changed;
    for (int32_t x = 0; x < 60; ++x)
        if (b.GetPixels_cv24RGB(x, 20).g != (x < 30 ? 0 : 255))
            changed.push_back(x);
    ASSERT_FALSE(changed.empty());
    // Column 21 is the first whose window reaches white, as 21 + 9 = 30. Column 40 is the last
    // that still sees black, as 40 - 11 = 29.
    EXPECT_EQ(changed.front(), 21);
    EXPECT_EQ(changed.back(), 40);
    EXPECT_EQ(changed.size(), 20u);
}

TEST(WallisFilter, BinarizeGivesBlackAndWhiteOnly)
{
    TCVBitmap b(40, 30, cv24RGB);
    qm::test::PaintBytes(b, Scattered);
    TWallisArgs args;
    args.Binarize = true;
    args.Forcing = 40;
    Wallis(b, args);
    std::set<int32_t> colours;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const TRGB c = b.GetPixels_cv24RGB(x, y);
            colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
    // Both colours have to occur: a picture turned wholly black or wholly white would fail as well
    // as one with greys.
    EXPECT_EQ(colours, (std::set<int32_t>{0, 0xFFFFFF}));
}

TEST(WallisFilter, OversizedAndEvenWindowsStayInsideThePicture)
{
    // Above 100 per cent counts as 100.
    TCVBitmap asked(30, 24, cv24RGB);
    qm::test::PaintBytes(asked, Scattered);
    TCVBitmap hundred(30, 24, cv24RGB);
    qm::test::PaintBytes(hundred, Scattered);
    TWallisArgs args;
    args.Forcing = 30;
    args.WinWidth = 100;
    Wallis(hundred, args);
    args.WinWidth = 5000;
    Wallis(asked, args);
    EXPECT_EQ(Bytes(asked), Bytes(hundred));

    // An even window slides to the last padded column (60 x 60: 30 per cent of 89 is 26 columns).
    TCVBitmap even(60, 60, cv24RGB);
    HalfBlack(even);
    // The reset clears the Forcing of 30 set above, so this part runs with the defaults and a new
    // width.
    args = {};
    args.WinWidth = 30;
    Wallis(even, args);
    // Column 59 lies 30 columns from the last black one, more than the whole 26-column window, so
    // its window sees only white.
    EXPECT_EQ(even.GetPixels_cv24RGB(59, 30).g, 255) << "far from the edge a white pixel stays white";
    EXPECT_LT(even.GetPixels_cv24RGB(31, 30).g, 255) << "near the edge it is pulled towards the mean";
}

// A window higher than the padded picture allows reaches no row: every pixel keeps what it read, white when
// binarizing, as the margins do.
TEST(WallisFilter, RowsNoWindowReachesKeepThePixelRead)
{
    TCVBitmap b(60, 60, cv24RGB);
    qm::test::PaintBytes(b, Scattered);
    const auto before = Bytes(b);
    TWallisArgs args;
    args.WinHeight = 100;
    args.Forcing = 100;
    Wallis(b, args);
    EXPECT_EQ(Bytes(b), before);
    // The picture still holds its original noise after the first call, so the second run starts
    // from the same pixels and differs only in the flag.
    args.Binarize = true;
    Wallis(b, args);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(before.size(), 255));
}

// ---- The methods

TEST(NeighbourhoodFilterMethods, CaptionsFormatsAndFinish)
{
    TCorvaneProc proc(nullptr);
    proc.SetAutoUndo(true);
    proc.SetUndoLimit(10);
    TCVBitmap picture(12, 10, cv8g);
    qm::test::PaintBytes(picture, Scattered);
    proc.SetAttachedCVBitmap(&picture);
    int32_t finishes = 0;
    proc.OnFinishWork = [&](TObject*) { ++finishes; };

    // The attached picture is filtered in place, so the reference has to be computed before the
    // method runs.
    const auto expected = BlurReference(Bytes(picture), 12, 10, 1, 1.5);
    ASSERT_TRUE(proc.Blur(1.5));
    EXPECT_EQ(picture.GetPixelFormat(), cv8g) << "grey pictures are blurred as they are";
    EXPECT_EQ(Bytes(picture), expected);
    // Index 0 names the latest operation: each later check reads the same index and finds the
    // caption of the call just made.
    EXPECT_EQ(proc.GetUndoCaptions(0), "Blur 1.5");

    ASSERT_TRUE(proc.Sharpen(10, 3));
    // The grey picture has become cv24RGB, the only format the sharpening function changes. The
    // two filters that follow receive it in that format.
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(proc.GetUndoCaptions(0), "Sharpen");
    ASSERT_TRUE(proc.MedianFilter(3, 3, 50, 1, 50, 50, mfMedianFilter));
    EXPECT_EQ(proc.GetUndoCaptions(0), "MedianFilter");
    ASSERT_TRUE(proc.WallisFilter(0, 0, 50, 50, 1, 50, 100, false));
    EXPECT_EQ(proc.GetUndoCaptions(0), "WallisFilter");
    // One finish event for each of the four successful calls, so a method that raised it twice or
    // not at all would be noticed.
    EXPECT_EQ(finishes, 4);
}

} // namespace
