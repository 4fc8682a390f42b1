// The filter kernels and the two-pass kernel resampler: kernel values, contributor windows, the edge mirror,
// the exact quotients, worked pictures, and the fast resampler against a scalar reference over many sizes.
#include "processing/resample/resample_kernel.h"

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/pixel_format_names.h"
#include "processing/parallel/row_bands.h"
#include "processing/resample/resample.h"
#include "processing/size_cases.h"
#include "resample_test_support.h"

namespace {

using qm::test::PictureOf;
using qm::test::PixelBytes;
using qm::test::RandomPicture;
using qm::test::TResize;

// ---- A scalar reference written from the definition, one step at a time ----

double RefSinc(double x)
{
    // At 0 the formula would be 0 / 0; the limit there is 1.
    return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// Results are compared with the table for exact equality, so the grouping of the terms matters: a
// rearranged but algebraically equal formula may differ in the last bit.
double RefKernel(TResampleFilter filter, double x)
{
    const double a = std::fabs(x);
    switch (filter) {
    case rfTriangle:
        return a < 1 ? 1 - a : 0;
    case rfHermite:
        return a < 1 ? (2 * a - 3) * (x * x) + 1 : 0;
    case rfBell:
        // The pieces meet at 0.5, where both give 0.5, and the outer one reaches 0 at 1.5.
        return a < 0.5 ? 0.75 - x * x : a < 1.5 ? 0.5 * ((a - 1.5) * (a - 1.5)) : 0;
    case rfBSpline:
        // The pieces meet at distance 1 with 1/6; the peak at 0 is 2/3, so this kernel smooths
        // even at the same size.
        return a < 1 ? (0.5 * (x * x * a) - x * x) + 2.0 / 3.0 : a < 2 ? ((2 - a) * (2 - a) * (2 - a)) / 6 : 0;
    case rfLanczos3:
        return a < 3 ? RefSinc(x) * RefSinc(x / 3) : 0;
    case rfMitchell:
        // Both pieces give 1/18 at distance 1, so neighbours keep a small weight at the same size
        // too.
        if (a < 1)
            return ((7 * (x * x * a) - 12 * (x * x)) + 16.0 / 3.0) / 6;
        return a < 2 ? (((-(7.0 / 3.0) * (x * x * a) + 12 * (x * x)) - 20 * a) + 32.0 / 3.0) / 6 : 0;
    case rfNearest:
        // Open on one side and closed on the other: a position half way between two pixels then
        // takes one of them, neither both nor none.
        return x > -0.5 && x <= 0.5 ? 1 : 0;
    case rfLinear:
        return x >= -1 && x < 1 ? 1 - a : 0;
    default:
        return 0;
    }
}

// Half the width of the window at scale 1 or above. The nearest kernel also gets 1, although it is
// 0 beyond 0.5; the extra positions round to weight 0 and drop out.
double RefSupport(TResampleFilter filter)
{
    switch (filter) {
    case rfBell:
        return 1.5;
    case rfBSpline:
    case rfMitchell:
        return 2;
    case rfLanczos3:
        return 3;
    default:
        return 1;
    }
}

// A kernel with the half width of its window. RefLists reads these two values and nothing else of
// a filter, so kernels from outside the table can be run as well; the name appears in failure
// messages.
struct RefKernelDef
{
    std::string Name;
    double (*Kernel)(double x);
    double Support;
};

// One term of a weighted sum: a source index after mirroring, and a non-zero weight in units of
// 1/256.
struct RefContributor
{
    int32_t Index;
    int32_t Weight;
};

// Mirrors once and then clamps. With 5 pixels, -1 becomes 1 but 5 becomes 4, so the right edge
// pixel is repeated and the left one is not. The clamp catches windows wider than the line, where
// one reflection still lands outside.
int32_t RefMirror(int32_t j, int32_t len)
{
    if (j < 0)
        j = -j;
    else if (j >= len)
        j = 2 * len - 1 - j;
    return std::max(0, std::min(len - 1, j));
}

std::vector<std::vector<RefContributor>> RefLists(const RefKernelDef& k, int32_t len, int32_t len2)
{
    // Normally the first and last pixels of both sides are mapped onto each other. With a
    // one-pixel side that formula would divide by 0 or give a scale of 0, which 1 / scale below
    // cannot take, so the plain ratio is used.
    const double scale = len == 1 || len2 == 1 ? double(len2) / len : double(len2 - 1) / (len - 1);
    std::vector<std::vector<RefContributor>> lists(static_cast<size_t>(len2));
    for (int32_t i = 0; i < len2; ++i) {
        // Position of destination i in source coordinates: for 9 -> 5 the scale is 0.5 and
        // destination 2 sits at source 4.
        const double c = i / scale;
        const double f = 1 / scale;
        // When reducing, the window widens by 1 / scale so that the source pixels between two
        // destination positions are covered.
        const double w = scale >= 1 ? k.Support : k.Support / scale;
        for (int32_t j = static_cast<int32_t>(std::floor(c - w)); j <= static_cast<int32_t>(std::ceil(c + w)); ++j) {
            // When reducing, the kernel is stretched by f and its height divided by f, which keeps
            // the weight sum near 256. With the triangle and f = 2, a source pixel at distance 1
            // gets k(0.5) * 128 = 64.
            const double weight = scale >= 1 ? k.Kernel(c - j) * 256 : k.Kernel((c - j) / f) * 256 / f;
            const auto rounded = static_cast<int32_t>(std::nearbyint(weight)); // ties to even
            // Mirrored positions are added as entries of their own, so an index can occur more
            // than once in a list; the sums in RefResample simply add them.
            if (rounded != 0)
                lists[static_cast<size_t>(i)].push_back({RefMirror(j, len), rounded});
        }
    }
    return lists;
}

uint8_t RefChannel(int32_t t, int32_t s)
{
    // Division cuts toward zero: 21930 / 257 is 85.3 and gives 85. Weights that cancel to 0 leave
    // nothing to divide by, so the nominal sum of 256 is used through the shift.
    const int32_t v = s != 0 ? t / s : (t >> 8); // a negative sum stays negative and clamps to 0
    return static_cast<uint8_t>(std::max(0, std::min(255, v)));
}

// Planes of Channels values per pixel, row-major.
using TByteRows = std::vector<std::vector<uint8_t>>;

// Columns first, then rows. The intermediate is already cut and clamped to bytes, so the two
// passes cannot be swapped or merged without changing results.
TByteRows RefResample(const TByteRows& src, int32_t width, int32_t channels, const RefKernelDef& k, int32_t width2,
                      int32_t height2)
{
    const auto height = static_cast<int32_t>(src.size());
    const auto cols = RefLists(k, width, width2);
    TByteRows mid(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width2 * channels)));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < width2; ++i)
            for (int32_t c = 0; c < channels; ++c) {
                // The weight sum is added up from the same entries as the value. Rounded weights
                // need not give 256: the B-spline at the same size has 43 + 171 + 43 = 257.
                int32_t s = 0, t = 0;
                for (const RefContributor& e : cols[static_cast<size_t>(i)]) {
                    s += e.Weight;
                    t += e.Weight * src[static_cast<size_t>(y)][static_cast<size_t>(e.Index * channels + c)];
                }
                mid[static_cast<size_t>(y)][static_cast<size_t>(i * channels + c)] = RefChannel(t, s);
            }
    const auto rows = RefLists(k, height, height2);
    TByteRows out(static_cast<size_t>(height2), std::vector<uint8_t>(static_cast<size_t>(width2 * channels)));
    // The row pass treats every byte of a row alike, since a channel value combines with the
    // values at the same offset in other rows.
    for (int32_t j = 0; j < height2; ++j)
        for (int32_t x = 0; x < width2 * channels; ++x) {
            int32_t s = 0, t = 0;
            for (const RefContributor& e : rows[static_cast<size_t>(j)]) {
                s += e.Weight;
                t += e.Weight * mid[static_cast<size_t>(e.Index)][static_cast<size_t>(x)];
            }
            out[static_cast<size_t>(j)][static_cast<size_t>(x)] = RefChannel(t, s);
        }
    return out;
}

// The pixels of a picture as channel values: 1-bit pixels read as 255 or 0.
TByteRows ValuesOf(TCVBitmap& b)
{
    TByteRows p;
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.GetScanLine(y);
        std::vector<uint8_t> values;
        // The leftmost pixel is the highest bit of its byte: x = 0 tests 0x80, x = 9 tests 0x40 of
        // the second byte.
        if (b.GetPixelFormat() == cv1g)
            for (int32_t x = 0; x < b.GetWidth(); ++x)
                values.push_back((row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0);
        else
            values.assign(row, row + int64_t{b.GetWidth()} * b.GetChannelCount());
        p.push_back(values);
    }
    return p;
}

// The expected picture for 1-bit sources: their result is grey in a 24-bit bitmap, so every value
// stands three times in a row.
TByteRows Tripled(const TByteRows& grey)
{
    TByteRows p;
    for (const auto& row : grey) {
        std::vector<uint8_t> rgb;
        for (const uint8_t v : row)
            rgb.insert(rgb.end(), {v, v, v});
        p.push_back(rgb);
    }
    return p;
}

// Kernels beyond the table, reaching the quotient's other cases: weight sums of 0 (with negative weighted
// sums) and negative weight sums.
double OddKernel(double x)
{
    // Gives opposite weights on both sides of the centre: at the same size +256 for the pixel
    // before and -256 for the one after.
    return std::fabs(x) <= 1.0 ? x : 0.0;
}

double NegatedNearest(double x)
{
    // The nearest kernel with its sign turned, so the single weight is -256 and dividing two
    // negative numbers must give the pixel back.
    return x > -0.5 && x <= 0.5 ? -1.0 : 0.0;
}

std::vector<RefKernelDef> AllKernels()
{
    std::vector<RefKernelDef> kernels;
    // Kernel and support come from the resampler's own table, so a comparison over these kernels
    // tests the two passes. Whether the table itself is right is tested separately against
    // RefKernel.
    for (int32_t f = rfTriangle; f <= rfLinear; ++f) {
        const auto filter = static_cast<TResampleFilter>(f);
        const qm::TResampleKernel* k = qm::ResampleKernelOf(filter);
        kernels.push_back({"filter" + std::to_string(f), k->Kernel, k->Support});
    }
    kernels.push_back({"odd", &OddKernel, 1.0});
    kernels.push_back({"negatedNearest", &NegatedNearest, 1.0});
    return kernels;
}

// ---- The kernel table ----

TEST(ResampleKernels, TableMatchesTheDefinitions)
{
    for (int32_t f = rfNone; f <= rfProjectWB; ++f) {
        const auto filter = static_cast<TResampleFilter>(f);
        const qm::TResampleKernel* k = qm::ResampleKernelOf(filter);
        // Filter values outside the range from rfTriangle to rfLinear have no kernel, and the
        // lookup must answer null for them.
        if (filter < rfTriangle || filter > rfLinear) {
            EXPECT_EQ(k, nullptr) << f;
            continue;
        }
        ASSERT_NE(k, nullptr) << f;
        EXPECT_EQ(k->Support, RefSupport(filter)) << f;
        // Steps of 0.125 are exact in binary, so the loop hits the piece borders at 0.5, 1, 1.5, 2
        // and 3 exactly, where a wrong comparison sign would show.
        for (double x = -3.5; x <= 3.5; x += 0.125)
            EXPECT_EQ(k->Kernel(x), RefKernel(filter, x)) << "filter " << f << " at " << x;
    }
}

TEST(ResampleKernels, BoundariesAndSignsOfTheKernels)
{
    auto k = [](TResampleFilter f, double x) { return qm::ResampleKernelOf(f)->Kernel(x); };
    EXPECT_EQ(k(rfNearest, 0.5), 1.0); // the half-way point goes to the lower index
    EXPECT_EQ(k(rfNearest, -0.5), 0.0);
    EXPECT_EQ(k(rfLinear, -1.0), 0.0);
    EXPECT_EQ(k(rfTriangle, 0.25), 0.75);
    EXPECT_EQ(k(rfLinear, 0.25), 0.75); // the same values as the triangle
    EXPECT_EQ(k(rfBell, 0.5), 0.5);     // the outer piece: 0.5 * (0.5 - 1.5)^2
    EXPECT_LT(k(rfLanczos3, 1.5), 0.0); // negative lobes
    EXPECT_LT(k(rfMitchell, 1.5), 0.0);
    EXPECT_EQ(k(rfLanczos3, 0.0), 1.0);
    EXPECT_EQ(k(rfLanczos3, 3.0), 0.0);
    // The table computes (16/3) / 6, so the last bit may differ from 16 / 18; hence the comparison
    // with tolerance.
    EXPECT_DOUBLE_EQ(k(rfMitchell, 0.0), 16.0 / 18.0);
}

// ---- Scales, windows and the edge mirror ----

TEST(ResampleContributors, ScaleMapsFirstAndLastPixelsOntoEachOther)
{
    // (9 - 1) / (5 - 1) = 2 and the reverse 4 / 8 = 0.5; the values are exact in binary, so plain
    // equality is enough.
    EXPECT_EQ(qm::KernelScale(5, 9), 2.0);
    EXPECT_EQ(qm::KernelScale(9, 5), 0.5);
    EXPECT_EQ(qm::KernelScale(1, 4), 4.0); // a one-pixel side: W2 / W
    EXPECT_EQ(qm::KernelScale(8, 1), 0.125);
}

TEST(ResampleContributors, MirrorSkipsTheLeftEdgeAndRepeatsTheRight)
{
    struct Row
    {
        int32_t index, len, expected;
    };
    const Row rows[] = {
        {-1, 5, 1}, {-2, 5, 2}, {0, 5, 0},  {4, 5, 4},
        {5, 5, 4},  {6, 5, 3},  {-7, 5, 4}, // mirrored past the right edge: clamped
        {12, 5, 0},                         // mirrored below 0: clamped
        {-1, 1, 0}, {1, 1, 0},
    };
    // With 5 pixels, 12 mirrors to 2 * 5 - 1 - 12 = -3 and is clamped to 0. With a single pixel,
    // every index in the table ends at 0.
    for (const Row& r : rows)
        EXPECT_EQ(qm::MirrorIndex(r.index, r.len), r.expected) << r.index << " of " << r.len;
}

// The weights of each destination index, summed per source index after mirroring.
std::vector<std::vector<int32_t>> PlanWeights(const qm::TAxisPlan& plan, int32_t sourceLen)
{
    std::vector<std::vector<int32_t>> result;
    for (size_t i = 0; i < plan.Start.size(); ++i) {
        std::vector<int32_t> weights(static_cast<size_t>(sourceLen));
        // Adds instead of assigning, because mirrored taps can point to the same source index.
        // Source pixels outside the window keep 0.
        for (int32_t k = 0; k < plan.Taps; ++k)
            weights[static_cast<size_t>(plan.ExtSource[static_cast<size_t>(plan.Start[i] + k)])] +=
                plan.Weights[i * static_cast<size_t>(plan.Taps) + static_cast<size_t>(k)];
        result.push_back(weights);
    }
    return result;
}

TEST(ResampleContributors, BSplineAtTheSameSizeWeighs43And171AndMirrorsUnevenly)
{
    // The kernel is 2/3 at the centre and 1/6 at distance 1; times 256 that rounds to 171 and 43.
    // On the left 43 + 43 = 86 falls on column 1, on the right 171 + 43 = 214 on column 3.
    const qm::TAxisPlan plan = qm::BuildAxisPlan(*qm::ResampleKernelOf(rfBSpline), 4, 4);
    const auto weights = PlanWeights(plan, 4);
    // Column 0 reads -1 as column 1; column 3 reads 4 as column 3 itself.
    EXPECT_EQ(weights[0], (std::vector<int32_t>{171, 86, 0, 0}));
    EXPECT_EQ(weights[1], (std::vector<int32_t>{43, 171, 43, 0}));
    EXPECT_EQ(weights[3], (std::vector<int32_t>{0, 0, 43, 214}));
}

TEST(ResampleContributors, EnlargingMapsTheCornersOntoSingleSourcePixels)
{
    for (const TResampleFilter f : {rfTriangle, rfHermite, rfLinear, rfNearest}) {
        // The scale is 10 / 2 = 5, so destination 0 sits at source 0 and destination 10 at source
        // 2. These four kernels are 0 at distance 1, which leaves the whole weight on one pixel.
        const qm::TAxisPlan plan = qm::BuildAxisPlan(*qm::ResampleKernelOf(f), 3, 11);
        const auto weights = PlanWeights(plan, 3);
        EXPECT_EQ(weights.front(), (std::vector<int32_t>{256, 0, 0})) << f;
        EXPECT_EQ(weights.back(), (std::vector<int32_t>{0, 0, 256})) << f;
    }
}

TEST(ResampleContributors, NearestTakesTheLowerPixelHalfWay)
{
    // 3 -> 5: destination 1 sits at source 0.5.
    const auto weights = PlanWeights(qm::BuildAxisPlan(*qm::ResampleKernelOf(rfNearest), 3, 5), 3);
    EXPECT_EQ(weights[1], (std::vector<int32_t>{256, 0, 0}));
    // Destination 3 sits at source 1.5: the distance to pixel 1 is 0.5, which counts, and to pixel
    // 2 it is -0.5, which does not.
    EXPECT_EQ(weights[3], (std::vector<int32_t>{0, 256, 0}));
}

TEST(ResampleContributors, ReducingWidensTheWindowAndScalesTheWeights)
{
    // 9 -> 5 with the triangle: f = 2, weights k(d / 2) * 128 over two source pixels each side.
    const auto weights = PlanWeights(qm::BuildAxisPlan(*qm::ResampleKernelOf(rfTriangle), 9, 5), 9);
    // Destination 2 sits at source 4, and the pixels at distance 2 already have weight 0. At
    // destination 0 the 64 of position -1 joins the 64 of pixel 1, giving 128.
    EXPECT_EQ(weights[2], (std::vector<int32_t>{0, 0, 0, 64, 128, 64, 0, 0, 0}));
    EXPECT_EQ(weights[0], (std::vector<int32_t>{128, 128, 0, 0, 0, 0, 0, 0, 0})); // -1 mirrored onto 1
}

// ---- Channel values and quotients ----

TEST(ResampleQuotients, ChannelRuleTruncatesAndClamps)
{
    // 21930 is 86 * 255, the sum for a white pixel mirrored in the B-spline window; the quotient
    // 85.3 is cut to 85.
    EXPECT_EQ(qm::KernelChannel(21930, 257), 85);
    EXPECT_EQ(qm::KernelChannel(-5000, 256), 0);
    EXPECT_EQ(qm::KernelChannel(100000, 256), 255);
    EXPECT_EQ(qm::KernelChannel(-512, -256), 2);
    EXPECT_EQ(qm::KernelChannel(300 * 256, 0), 255);
    EXPECT_EQ(qm::KernelChannel(100 * 256 + 255, 0), 100);
    // A negative sum over weights that cancel is shifted keeping its sign, so it clamps to 0, not 255.
    EXPECT_EQ(qm::KernelChannel(-20480, 0), 0);
    EXPECT_EQ(qm::KernelChannel(-1, 0), 0);
}

TEST(ResampleQuotients, MultiplyAndShiftEqualsDivisionForEveryDivisor)
{
    // Compares the multiply-and-shift with a real division followed by the clamp, so n may lie
    // below 0 or above 255 * d.
    auto check = [](int32_t d, int32_t n) {
        const qm::TQuotient q = qm::MakeQuotient(d);
        const int32_t expected = std::max(0, std::min(255, n / d));
        return qm::ApplyQuotient(n, q) == expected;
    };
    // Small divisors are run over the whole range, from below 0 to beyond 256 * d, so both clamps
    // are reached.
    for (int32_t d = 1; d <= 64; ++d)
        for (int32_t n = -300; n <= 256 * d + 300; ++n)
            ASSERT_TRUE(check(d, n)) << n << " / " << d;
    // The largest error of a multiplier shows at remainders of D - 1.
    for (int32_t d = 65; d <= (1 << 20); d = d * 5 / 4 + 1)
        for (int32_t q = 0; q <= 256; ++q)
            for (const int32_t r : {0, 1, d - 1})
                ASSERT_TRUE(check(d, q * d + r)) << q * d + r << " / " << d;
}

TEST(ResampleQuotients, PlanDividesAZeroWeightSumBy256AndFlipsNegativeSums)
{
    const qm::TResampleKernel odd{&OddKernel, 1.0};
    const qm::TAxisPlan plan = qm::BuildAxisPlan(odd, 4, 4);
    // Destination 1: weights 256 at source 0 and -256 at source 2; a falling edge gives -80 * 256.
    EXPECT_EQ(PlanWeights(plan, 4)[1], (std::vector<int32_t>{256, 0, -256, 0}));
    // Here 10 and 90 are the source values at positions 0 and 2: the sum -80 * 256 clamps to 0,
    // and the opposite edge gives 80.
    EXPECT_EQ(qm::ApplyQuotient(256 * (10 - 90), plan.Quotients[1]), 0);
    EXPECT_EQ(qm::ApplyQuotient(256 * (90 - 10), plan.Quotients[1]), 80);

    const qm::TResampleKernel negated{&NegatedNearest, 1.0};
    const qm::TAxisPlan flipped = qm::BuildAxisPlan(negated, 4, 4);
    // The plan changes the sign of weights and divisor together, which leaves the quotient as it
    // was.
    EXPECT_EQ(PlanWeights(flipped, 4)[2], (std::vector<int32_t>{0, 0, 256, 0})); // -256 / -256 as 256 / 256
}

// ---- Worked pictures ----

TEST(KernelResampler, SameSizeLeavesThePictureUnchangedForTheInterpolatingKernels)
{
    // At the same size the scale is 1 and the distances are whole numbers. These kernels are 1 at
    // 0 and 0 at the other whole distances, so every pixel keeps itself; the bell, for one, would
    // blur with 0.125 at distance 1.
    for (const TResampleFilter f : {rfTriangle, rfHermite, rfNearest, rfLinear}) {
        auto source = RandomPicture(7, 5, cv24RGB, 3);
        TCVBitmap dest(7, 5, cv24RGB);
        _ResampleEx(*source, dest, f);
        EXPECT_EQ(PixelBytes(dest), PixelBytes(*source)) << f;
    }
}

TEST(KernelResampler, BSplineSmoothsAtTheSameSizeWithTheUnevenEdges)
{
    // One channel 0, 255, 0: column 0 reads column 1 twice (mirror), column 2 reads itself at the edge.
    auto source = PictureOf(3, cv8g, {{0, 255, 0}});
    TCVBitmap dest(3, 1, cv8g);
    _Resamplecv8g(*source, dest, rfBSpline);
    // The weight sum is 257: 86 * 255 / 257 = 85.3, 171 * 255 / 257 = 169.7 and 43 * 255 / 257 =
    // 42.7, all cut. In the vertical pass every tap mirrors to row 0, which gives v * 257 / 257
    // and changes nothing.
    EXPECT_EQ(PixelBytes(dest), (std::vector<uint8_t>{85, 169, 42}));
}

TEST(KernelResampler, OneBitPixelsReadAs255Or0AndBecomeGrey)
{
    // Bits 1 0 enlarged to three columns with the triangle: 255, (128 * 255 + 128 * 0) div 256 = 127, 0.
    auto source = PictureOf(2, cv1g, {{0b10000000}, {0b10000000}});
    TCVBitmap dest(3, 2, cv24RGB);
    _Resample1bitEx(*source, dest, rfTriangle);
    EXPECT_EQ(qm::test::RowBytes(dest, 1), (std::vector<uint8_t>{255, 255, 255, 127, 127, 127, 0, 0, 0}));
}

TEST(KernelResampler, NegativeLobesClampInsteadOfWrapping)
{
    // A hard edge enlarged with Lanczos 3 overshoots on both sides.
    auto source = PictureOf(6, cv8g, {{0, 0, 0, 255, 255, 255}, {0, 0, 0, 255, 255, 255}});
    TCVBitmap dest(21, 2, cv8g);
    _Resamplecv8g(*source, dest, rfLanczos3);
    const std::vector<uint8_t> row = qm::test::RowBytes(dest, 0);
    EXPECT_EQ(row.front(), 0);
    EXPECT_EQ(row.back(), 255);
    // The filter may ripple beside the edge, so drops of up to 60 are allowed. A wrapped value
    // would fall from near 255 to near 0 and fail.
    for (size_t x = 1; x < row.size(); ++x)
        EXPECT_GE(int{row[x]} + 60, int{row[x - 1]}) << "wrapped at " << x; // no jump down past the edge
}

TEST(KernelResampler, TooSmallSourcesAreNotResampled)
{
    // A 1x1 source makes the resampler return early, so the fill value 9 must remain and 77 must
    // not appear.
    auto source = PictureOf(1, cv8g, {{77}});
    TCVBitmap dest(4, 4, cv8g);
    qm::test::FillBytes(dest, 9);
    _Resamplecv8g(*source, dest, rfLanczos3);
    for (const uint8_t b : PixelBytes(dest))
        EXPECT_EQ(b, 9);
}

// ---- The fast resampler against the reference ----

const TResize kKernelSizes[] = {
    {2, 2, 5, 7},  {7, 5, 2, 3},   {1, 6, 4, 9},    {6, 1, 13, 1}, {9, 9, 9, 9},  {16, 3, 5, 11},
    {97, 2, 3, 2}, {3, 3, 41, 29}, {31, 17, 64, 8}, {5, 40, 1, 1}, {40, 1, 1, 3}, {12, 12, 11, 13},
};

// A case is a pair of source format and size. The kernels are looped over inside the test, so a
// failure shows the kernel's name.
class KernelReference : public testing::TestWithParam<std::tuple<TCVPixelFormat, TResize>>
{
};

TEST_P(KernelReference, FastPathEqualsTheDefinitionForEveryKernel)
{
    const auto [format, size] = GetParam();
    auto source = RandomPicture(size.W, size.H, format, static_cast<uint32_t>(size.W * 31 + size.H));
    const TByteRows values = ValuesOf(*source);
    const int32_t channels = format == cv24RGB ? 3 : 1;
    for (const RefKernelDef& k : AllKernels()) {
        TByteRows expected = RefResample(values, size.W, channels, k, size.W2, size.H2);
        if (format == cv1g)
            expected = Tripled(expected);
        TCVBitmap dest(size.W2, size.H2, format == cv1g ? cv24RGB : format);
        // Building the kernel directly, without a filter number, lets the two kernels from outside
        // the table take the same path as the others.
        const qm::TResampleKernel kernel{k.Kernel, k.Support};
        const auto sourceLayout = format == cv24RGB ? qm::TKernelLayout::Rgb24
                                  : format == cv8g  ? qm::TKernelLayout::Grey8
                                                    : qm::TKernelLayout::Bits1;
        const auto destLayout = format == cv24RGB ? qm::TKernelLayout::Rgb24
                                : format == cv8g  ? qm::TKernelLayout::Grey8
                                                  : qm::TKernelLayout::GreyAsRgb24;
        qm::KernelResample(*source, sourceLayout, dest, destLayout, kernel);
        EXPECT_EQ(ValuesOf(dest), expected) << k.Name;
    }
}

// The test framework accepts only letters, digits and underscores in these names, and they must
// differ: the first case becomes rgb24_2x2_to_5x7.
std::string SizeCaseName(const testing::TestParamInfo<KernelReference::ParamType>& info)
{
    const TCVPixelFormat format = std::get<0>(info.param);
    const TResize& s = std::get<1>(info.param);
    const char* name = format == cv24RGB ? "rgb24" : format == cv8g ? "grey8" : "bits1";
    return std::string(name) + "_" + std::to_string(s.W) + "x" + std::to_string(s.H) + "_to_" + std::to_string(s.W2) +
           "x" + std::to_string(s.H2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KernelReference,
                         testing::Combine(testing::Values(cv24RGB, cv8g, cv1g), testing::ValuesIn(kKernelSizes)),
                         SizeCaseName);

TEST(KernelResampler, RoutinesReachTheKernelPathForEachLayout)
{
    // The routing, checked once per entry point against the reference.
    const RefKernelDef mitchell{"mitchell", qm::ResampleKernelOf(rfMitchell)->Kernel, 2.0};
    // 9x6 to 5x10 reduces the width and enlarges the height, so one picture uses both weight
    // formulas; swapped axes would show as well.
    auto rgb = RandomPicture(9, 6, cv24RGB, 1);
    TCVBitmap rgbDest(5, 10, cv24RGB);
    _ResampleEx(*rgb, rgbDest, rfMitchell);
    EXPECT_EQ(ValuesOf(rgbDest), RefResample(ValuesOf(*rgb), 9, 3, mitchell, 5, 10));

    auto grey = RandomPicture(9, 6, cv8g, 2);
    TCVBitmap greyDest(5, 10, cv8g);
    _ResampleEx(*grey, greyDest, rfMitchell);
    EXPECT_EQ(ValuesOf(greyDest), RefResample(ValuesOf(*grey), 9, 1, mitchell, 5, 10));

    // One-bit sources have an entry point of their own, which writes grey into a 24-bit
    // destination; the grey reference is tripled to match.
    auto bits = RandomPicture(9, 6, cv1g, 3);
    TCVBitmap bitsDest(5, 10, cv24RGB);
    _Resample1bitEx(*bits, bitsDest, rfMitchell);
    EXPECT_EQ(ValuesOf(bitsDest), Tripled(RefResample(ValuesOf(*bits), 9, 1, mitchell, 5, 10)));
}

// ---- Progress and bands ----

TEST(KernelResampler, ProgressReportsEachChangedValueUpToBelow100)
{
    auto source = RandomPicture(8, 30, cv24RGB, 5);
    TCVBitmap dest(4, 20, cv24RGB);
    qm::test::ProgressLog log;
    _ResampleEx(*source, dest, rfTriangle, log.Event(), &log.Sender);
    // g = 100 / 50.5: rows 1 .. 30 of the first pass, then 31 .. 50, each value once.
    std::vector<int32_t> expected;
    // Builds the expected reports from the row count. A step is about 1.98, so the cut values are
    // 1, 3, 5 and so on up to 99; as steps exceed 1, no value repeats for these sizes.
    for (int32_t units = 1; units <= 50; ++units) {
        const auto v = static_cast<int32_t>(units * (100.0 / 50.5));
        if (expected.empty() || expected.back() != v)
            expected.push_back(v);
    }
    EXPECT_EQ(log.Values, expected);
    EXPECT_EQ(log.Values.back(), 99);
    EXPECT_EQ(log.SeenSender, &log.Sender);
}

TEST(KernelResampler, BandsOnSeveralThreadsGiveTheSameBytesAndProgress)
{
    auto source = RandomPicture(203, 157, cv24RGB, 8);
    // Runs one resampling with the given thread count and returns bytes and reports together, so
    // one comparison covers both. The count goes back to 0 before returning, so the setting does
    // not carry over into other tests.
    auto run = [&](int32_t threads, TResampleFilter filter, int32_t w2, int32_t h2) {
        qm::SetProcessingThreadCount(threads);
        TCVBitmap dest(w2, h2, cv24RGB);
        qm::test::ProgressLog log;
        _ResampleEx(*source, dest, filter, log.Event(), &log.Sender);
        qm::SetProcessingThreadCount(0);
        return std::make_pair(PixelBytes(dest), log.Values);
    };
    // Besides one kernel filter this takes three filters for which RefKernel has no case. 203x157
    // is enlarged to 311x229 and reduced to 67x41, and the single-threaded run is the standard for
    // 4 and 7 threads.
    for (const TResampleFilter f : {rfLanczos3, rfBicubic, rfBilinear, rfFastLinear})
        for (const auto& [w2, h2] : {std::pair{311, 229}, std::pair{67, 41}}) {
            const auto serial = run(1, f, w2, h2);
            EXPECT_EQ(run(4, f, w2, h2), serial) << "filter " << f << " to " << w2 << " x " << h2;
            EXPECT_EQ(run(7, f, w2, h2), serial) << "filter " << f << " to " << w2 << " x " << h2;
        }
}

} // namespace
