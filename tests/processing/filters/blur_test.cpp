// The Gaussian kernel and the rectangle blur of 8-bit grey pictures: the weights, what stays unchanged, clamped
// corners, and the rectangle's own edges standing in for what lies beyond it.
#include "processing/filters/blur.h"

#include "core/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A cv8g picture whose pixel (x, y) holds Value(x, y).
template <typename F>
std::unique_ptr<TCVBitmap> GreyPicture(int32_t width, int32_t height, F value)
{
    // The function returns a value, so it can use only the EXPECT form here: gtest's ASSERT macros
    // return without a value and compile only in void functions.
    auto b = std::make_unique<TCVBitmap>();
    EXPECT_TRUE(b->Allocate(width, height, cv8g));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b->GetScanLine(y)[x] = static_cast<uint8_t>(value(x, y));
    return b;
}

// Coordinates must not be negative, or the remainder could be negative too. Pixel (4, 3) gives 292
// + 453 + 84 = 829, and 829 % 256 = 61.
uint8_t ScatteredGrey(int32_t x, int32_t y)
{
    return static_cast<uint8_t>((x * 73 + y * 151 + x * y * 7) % 256);
}

TEST(GaussianKernel, WeightsAreSymmetricAndSumToOneInSixteenSixteen)
{
    for (const double radius : {0.5, 1.0, 2.5, 7.0, 60.0}) {
        const qm::TGaussianKernel k = qm::GaussianKernel(radius);
        uint32_t sum = 0;
        for (int64_t d = -k.Reach; d <= k.Reach; ++d) {
            EXPECT_EQ(k.At(d), k.At(-d)) << radius;
            sum += k.At(d);
        }
        // With at most 100 taps each side there are 201 weights, each off by up to 0.5 after
        // rounding, which makes 100.5 in the worst case; hence the tolerance of 101.
        EXPECT_NEAR(sum, 65536.0, 101.0) << "one rounding per tap at most, radius " << radius;
        // The weight past the reach is read only when the reach is below the cap of 100, where
        // weights may be cut off before they round to 0.
        EXPECT_TRUE(k.Reach == 100 || k.At(k.Reach + 1) == 0) << "the reach stops where the weights end";
        EXPECT_GT(k.At(k.Reach), 0u) << radius;
    }
    // Radius 0.5: w(d) = 65536 exp(-2 d^2) / S with S = 1 + 2 exp(-2) + 2 exp(-8) + ..., rounded; w(3) rounds to 0.
    const qm::TGaussianKernel half = qm::GaussianKernel(0.5);
    // With S = 1.27134, 65536 / S gives 51549, times exp(-2) gives 6976 and times exp(-8) gives
    // 17. Together 51549 + 2 x 6976 + 2 x 17 = 65535, one short of 65536, which is why the sum
    // above is compared with a tolerance.
    EXPECT_EQ(half.At(0), 51549u);
    EXPECT_EQ(half.At(1), 6976u);
    EXPECT_EQ(half.At(2), 17u);
    EXPECT_EQ(half.Reach, 2);
    EXPECT_EQ(qm::GaussianKernel(1000.0).Reach, 100) << "a wide radius is cut at 100 taps each side";
}

TEST(BlurLine, TapsBeyondTheEndsReadTheEndSamples)
{
    const qm::TGaussianKernel k = qm::GaussianKernel(1.0);
    const uint8_t in[] = {200, 0, 0, 0, 0};
    uint8_t out[5] = {};
    // Radius 1.0 has weights 26145, 15858, 3538, 290 and 9 for distances 0 to 4, and the next
    // rounds to 0. Only sample 0 is bright, so each output is the share of taps that land on it or
    // left of it, times 200.
    qm::BlurLine(k, in, out, 5);
    uint32_t expectedFirst = 0;
    for (int64_t d = -k.Reach; d <= 0; ++d)
        expectedFirst += k.At(d) * 200u; // every tap left of sample 0 reads sample 0
    // Adding 32768, half of 65536, before the shift rounds to the nearest level. Here 45840 x 200
    // = 9168000, which becomes 140.
    EXPECT_EQ(out[0], static_cast<uint8_t>((expectedFirst + 32768u) >> 16));
    // Tap -1 lands on sample 0 itself, and taps -2 to -4 lie beyond the end and read it again.
    // Listing them by hand relies on the reach being 4 at this radius. The result is 60.
    EXPECT_EQ(out[1], static_cast<uint8_t>((k.At(-1) * 200u + (k.At(-2) + k.At(-3) + k.At(-4)) * 200u + 32768u) >> 16));
    EXPECT_GT(out[0], out[1]);
    EXPECT_GT(out[1], out[2]);
}

TEST(CVGBlurRect8, UniformPicturesAndNonPositiveRadiiStayAsTheyAre)
{
    auto flat = GreyPicture(9, 7, [](int32_t, int32_t) { return 77; });
    // Both corners belong to the rectangle, so (0, 0) to (8, 6) is the whole 9 x 7 picture. The
    // weights may not sum to exactly 65536, but an error of 101 shifts 77 by about 0.12 of a
    // level, which the rounding removes.
    _CVGBlurRect8(flat.get(), 0, 0, 8, 6, 3.0);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            ASSERT_EQ(flat->GetScanLine(y)[x], 77) << x << "," << y;

    for (const double radius : {0.0, -2.0}) {
        auto b = GreyPicture(9, 7, ScatteredGrey);
        _CVGBlurRect8(b.get(), 0, 0, 8, 6, radius);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 9; ++x)
                ASSERT_EQ(b->GetScanLine(y)[x], ScatteredGrey(x, y)) << radius;
    }
    auto single = GreyPicture(9, 7, ScatteredGrey);
    _CVGBlurRect8(single.get(), 4, 3, 4, 3, 5.0);
    EXPECT_EQ(single->GetScanLine(3)[4], ScatteredGrey(4, 3)) << "a one-pixel rectangle is its own neighbourhood";

    TCVBitmap colour(4, 4, cv24RGB);
    // Red is the lowest byte of the fill colour, so 0x102030 has red 0x30.
    colour.Fill(0x102030);
    _CVGBlurRect8(&colour, 0, 0, 3, 3, 2.0);
    EXPECT_EQ(colour.GetPixels_cv24RGB(1, 1).r, 0x30) << "other formats are left alone";
}

TEST(CVGBlurRect8, ARectangleBlursAsIfItWereThePictureAndNothingElseChanges)
{
    const int32_t x1 = 2, y1 = 3, x2 = 8, y2 = 7;
    auto whole = GreyPicture(12, 10, ScatteredGrey);
    _CVGBlurRect8(whole.get(), x1, y1, x2, y2, 1.5);
    // A separate 7 x 5 picture holds the same levels as the rectangle, moved by (2, 3). If the
    // blur read pixels outside the rectangle, the edges of the two results would differ.
    auto part =
        GreyPicture(x2 - x1 + 1, y2 - y1 + 1, [&](int32_t x, int32_t y) { return ScatteredGrey(x + x1, y + y1); });
    _CVGBlurRect8(part.get(), 0, 0, x2 - x1, y2 - y1, 1.5);
    int32_t changed = 0;
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const uint8_t v = whole->GetScanLine(y)[x];
            if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
                ASSERT_EQ(v, part->GetScanLine(y - y1)[x - x1]) << x << "," << y;
                // Counts the pixels that the blur altered among the 35 inside. Without this count
                // a blur that did nothing would pass both comparisons.
                changed += v != ScatteredGrey(x, y);
            } else {
                ASSERT_EQ(v, ScatteredGrey(x, y)) << "outside the rectangle at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(changed, 20);
}

// The rows are blurred and rounded first, then the columns of that result: a scalar reference of the two passes.
TEST(CVGBlurRect8, BlursTheRowsThenTheColumns)
{
    const int32_t w = 7, h = 5;
    const double radius = 1.2;
    const qm::TGaussianKernel k = qm::GaussianKernel(radius);
    // One pass over a line of count samples, read through a callback so that the same code serves
    // rows and columns. It returns bytes, so the second pass starts from rounded levels, as the
    // comparison needs.
    auto pass = [&](int32_t count, auto sample) {
        std::vector<uint8_t> out(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            uint32_t sum = 0;
            // At radius 1.2 the weights reach 5 taps each side, so in a column of 5 samples every
            // pixel reads past both ends and the clamping is used throughout.
            for (int64_t d = -k.Reach; d <= k.Reach; ++d)
                sum += k.At(d) * sample(static_cast<int32_t>(std::clamp<int64_t>(i + d, 0, count - 1)));
            out[static_cast<size_t>(i)] = static_cast<uint8_t>((sum + 32768u) >> 16);
        }
        return out;
    };
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < h; ++y)
        rows.push_back(pass(w, [&](int32_t x) { return ScatteredGrey(x, y); }));
    auto b = GreyPicture(w, h, ScatteredGrey);
    _CVGBlurRect8(b.get(), 0, 0, w - 1, h - 1, radius);
    for (int32_t x = 0; x < w; ++x) {
        const std::vector<uint8_t> column =
            pass(h, [&](int32_t y) { return rows[static_cast<size_t>(y)][static_cast<size_t>(x)]; });
        for (int32_t y = 0; y < h; ++y)
            ASSERT_EQ(b->GetScanLine(y)[x], column[static_cast<size_t>(y)]) << x << "," << y;
    }
}

TEST(CVGBlurRect8, CornersOutsideThePictureAreClampedIntoIt)
{
    auto clamped = GreyPicture(8, 6, ScatteredGrey);
    // The corners are moved to (0, 0) and (7, 5), the last valid pixel and not the size, because
    // the far corner is inclusive.
    _CVGBlurRect8(clamped.get(), -5, -9, 40, 30, 2.0);
    auto exact = GreyPicture(8, 6, ScatteredGrey);
    _CVGBlurRect8(exact.get(), 0, 0, 7, 5, 2.0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(clamped->GetScanLine(y)[x], exact->GetScanLine(y)[x]);
    // A null picture and an unallocated one must simply return; for the null one, reaching the
    // next line is the whole check.
    _CVGBlurRect8(nullptr, 0, 0, 1, 1, 1.0);
    TCVBitmap empty;
    _CVGBlurRect8(&empty, 0, 0, 1, 1, 1.0);
    EXPECT_TRUE(empty.IsEmpty());
}

} // namespace
