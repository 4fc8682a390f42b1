// The three-layer sensor's processing, step by step, on small pictures: each step against its arithmetic written
// out over a plain copy of the picture (no row buffers), and the curve lookup at its ends.
#include "codecs/camera_raw/camera_raw_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qm::test::camera_raw_foveon_test {
namespace {

using namespace qm::camera_raw;

using TPlane = std::vector<std::array<int64_t, 3>>; // Height x Width pixels of three layers

// Holds a raw state with a picture ready for one processing step. A test takes Plane() before the
// step, runs the step on *State, which changes the picture in place, and takes Plane() again to
// compare the two.
struct TFoveonPicture
{
    std::unique_ptr<TCVRawState> State = MakeRawState();

    TFoveonPicture(int32_t Width, int32_t Height, const std::function<int64_t(int32_t, int32_t, int32_t)>& Value)
    {
        State->Width = Width;
        State->Height = Height;
        State->IsFoveon = 1;
        // Four values are stored per pixel although only three layers are filled, so the fourth
        // stays 0 and the index of layer k is always pixel * 4 + k.
        State->Image.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4, 0);
        for (int32_t r = 0; r < Height; ++r)
            for (int32_t c = 0; c < Width; ++c)
                for (int32_t k = 0; k < 3; ++k)
                    State->Image[(static_cast<size_t>(r) * Width + c) * 4 + k] = static_cast<uint16_t>(Value(r, c, k));
    }
    // Gives an independent copy, so the input a test works from is not touched when the step later
    // overwrites State->Image.
    TPlane Plane() const
    {
        TPlane plane(static_cast<size_t>(State->Width) * static_cast<size_t>(State->Height));
        for (size_t i = 0; i < plane.size(); ++i)
            for (size_t k = 0; k < 3; ++k)
                plane[i][k] = State->Image[i * 4 + k];
        return plane;
    }
};

// Right shifts of the processing round toward zero.
int64_t Shr(int64_t V, int32_t N)
{
    // A plain right shift of a negative value rounds down: -5 >> 1 is -3. Negating before and
    // after the shift gives -2 instead.
    return V < 0 ? -((-V) >> N) : V >> N;
}

int64_t Curve(int32_t Number, int64_t I)
{
    // The index is computed in 64 bits but looked up in 32, so it is limited first. The longest
    // curve has 110 entries, far inside the limit of 1000, so limiting never moves an index from
    // inside a curve to its outside.
    return foveon_curve_lookup(static_cast<int32_t>(std::clamp<int64_t>(I, -1000, 1000)), foveon_curve(Number));
}

// Varied values with some sharp steps, so that differences run both ways.
int64_t Varied(int32_t R, int32_t C, int32_t K)
{
    // The hash is computed unsigned so that it wraps without undefined behaviour, and its upper
    // half is used. Layer 0 gets 1500 to 2699, or 9000 to 10199 in columns 3 and 8, and each
    // further layer lies 300 higher.
    const uint32_t h = static_cast<uint32_t>(R * 7919 + C * 104729 + K * 1299709) * 2654435761u;
    return (C % 5 == 3 ? 9000 : 1500) + static_cast<int64_t>((h >> 16) % 1200) + 300 * K;
}

TEST(CameraRawFoveon, CurveLookupContinuesOddlyBelowZeroAndOneStepPastTheEnd)
{
    const std::span<const int16_t> c = foveon_curve(2); // 0, 1, 1, 2, ..., 7 (20 values)
    ASSERT_EQ(c.size(), 20u);
    struct TCase
    {
        int32_t I, Expected;
    };
    // Both ends are tried from either side: 19 is the last entry and gives 7, while 20 and 500
    // both give 7 + 1 = 8. A negative index gives the negated value of its positive twin, so -3
    // gives -2.
    for (const TCase t : {TCase{0, 0}, TCase{3, 2}, TCase{19, 7}, TCase{20, 8}, TCase{500, 8}, TCase{-1, -1},
                          TCase{-3, -2}, TCase{-19, -7}, TCase{-20, -8}, TCase{-500, -8}})
        EXPECT_EQ(foveon_curve_lookup(t.I, c), t.Expected) << t.I;
    const size_t sizes[] = {72, 20, 72, 36, 110};
    for (int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(foveon_curve(n).size(), sizes[n - 1]);
}

TEST(CameraRawFoveon, SharpeningKeepsTheUnsignedCrossTermsOfNegativeValues)
{
    // Indexed by output layer, then by the kind of term (squares, products of two layers, cubes),
    // then by the term within that kind, in the order of t below.
    constexpr int64_t kWeight[3][3][3] = {
        {{4141, 37726, 11265}, {-30437, 16066, -41102}, {326, -413, 362}},
        {{1770, -1316, 3480}, {-2139, 213, -4998}, {-2381, 3496, -2008}},
        {{-3838, -24025, -12968}, {20144, -12195, 30272}, {-631, -2025, 822}},
    };
    constexpr double kFactor[3] = {1.0321, 1.0, 1.1124};
    // A fall from 6000 to 0 makes the sharpened value negative; its squares and products, taken as 32-bit
    // unsigned values, become large terms. The second row starts far from where the first ends: each row's first
    // difference is taken against its own first pixel.
    const int64_t rows[2][3][5] = {
        {{3000, 6000, 0, 200, 16000}, {2000, 2000, 0, 3000, 100}, {1000, 7000, 10, 0, 9000}},
        {{500, 4000, 4000, 0, 2500}, {12000, 0, 50, 50, 3000}, {300, 300, 8000, 100, 20}},
    };
    // The table is laid out as row, layer, column, while the constructor asks for row, column,
    // layer, hence the swapped last two indexes.
    TFoveonPicture p(5, 2, [&](int32_t r, int32_t c, int32_t k) { return rows[r][k][c]; });
    foveon_sharpen(*p.State);
    const TPlane out = p.Plane();
    // Records whether the chosen samples really reach the negative case. Without the check at the
    // end, changed test data could stop covering it and still pass.
    bool negative = false;
    for (int32_t r = 0; r < 2; ++r) {
        const auto& row = rows[r];
        std::array<int64_t, 3> previous = {row[0][0], row[1][0], row[2][0]};
        for (int32_t col = 0; col < 5; ++col) {
            std::array<int64_t, 3> x{};
            for (int32_t k = 0; k < 3; ++k) {
                // The difference runs between unsharpened neighbours: previous keeps the picture's
                // value, not x, so one pixel's sharpening does not feed into the next.
                const int64_t d = row[k][col] - previous[k];
                previous[k] = row[k][col];
                // The square is added whatever the sign of d, so rises count more than falls. In
                // row 0, layer 0, the rise of 3000 gives 3000 + 549 = 3549, scaled to 2839, so x
                // is 8839. The fall of 6000 gives -6000 + 2197 = -3803, scaled to -3042, so x is
                // -3042.
                x[k] = row[k][col] + Shr((d + d * d / 16384) * 13107, 14);
                negative = negative || x[k] < 0;
            }
            // The product is kept modulo 2^32 before the shift. For x = -3042 the square gives
            // 564, but -3042 * 564 wraps and gives 262039, where signed arithmetic would give
            // about -104.
            const auto u = [](int64_t a, int64_t b) {
                return static_cast<int64_t>((static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) >> 14);
            };
            int64_t t[3][3];
            for (int32_t k = 0; k < 3; ++k) {
                // Row 0 of t holds squares and row 2 cubes. A cube is built from the square
                // already shifted by 14, so this line has to come before the next.
                t[0][k] = u(x[k], x[k]);
                t[2][k] = u(x[k], t[0][k]);
                // The index 2 - k puts the products in the order layers 0 and 1, 0 and 2, 1 and 2:
                // for k = 0 the product of layers 1 and 2 goes to the last place.
                t[1][2 - k] = u(x[(k + 1) % 3], x[(k + 2) % 3]);
            }
            for (int32_t k = 0; k < 3; ++k) {
                // Summed in 64 bits, since a wrapped term near 262143 times a weight such as 41102
                // already exceeds 32 bits.
                int64_t s = 0;
                for (int32_t i = 0; i < 3; ++i)
                    for (int32_t j = 0; j < 3; ++j)
                        s += kWeight[k][i][j] * t[i][j];
                // The factor is applied in floating point and the result cut toward zero before it
                // is limited to 0 to 32000. Changing that order could move results by one.
                const auto want = std::clamp<int64_t>(static_cast<int64_t>((x[k] + Shr(s, 14)) * kFactor[k]), 0, 32000);
                EXPECT_EQ(out[static_cast<size_t>(r * 5 + col)][static_cast<size_t>(k)], want)
                    << r << "," << col << " layer " << k;
            }
        }
    }
    EXPECT_TRUE(negative);
}

TEST(CameraRawFoveon, RedIsSharpenedAgainstItsGaussianAverage)
{
    constexpr int32_t kW = 9, kH = 8;
    TFoveonPicture p(kW, kH, Varied);
    const TPlane in = p.Plane();
    const auto red = [&](int32_t r, int32_t c) { return in[static_cast<size_t>(r * kW + c)][0]; };
    // Horizontal pass with weights 1, 4, 6, 4, 1. They add up to 16, so the shift by 4 keeps a
    // flat area's value, and the added 8 rounds to nearest.
    const auto across = [&](int32_t r, int32_t c) {
        return (6 * red(r, c) + 4 * (red(r, c - 1) + red(r, c + 1)) + red(r, c - 2) + red(r, c + 2) + 8) >> 4;
    };
    foveon_smooth_red(*p.State);
    const TPlane out = p.Plane();
    for (int32_t r = 0; r < kH; ++r) {
        // The average of non-negative samples is never negative, so -1 can stand for "no average
        // yet in this row".
        int64_t previous = -1;
        for (int32_t c = 0; c < kW; ++c) {
            int64_t want = red(r, c);
            // The average reaches two pixels in each direction, so a border of two pixels keeps
            // its input values and is not limited either.
            if (r >= 2 && r < kH - 2 && c >= 2 && c < kW - 2) {
                const int64_t sm = (6 * across(r, c) + 4 * (across(r - 1, c) + across(r + 1, c)) + across(r - 2, c) +
                                    across(r + 2, c) + 8) >>
                                   4;
                // At a row's first averaged pixel the mix below becomes (7 * sm + sm) >> 3, which
                // is sm itself.
                if (previous < 0)
                    previous = sm;
                // A quarter of the distance from the local average is added. With a value of 3000
                // and both averages at 2000, the result is 3000 + 1000 / 4 = 3250.
                want = std::clamp<int64_t>(red(r, c) + Shr(red(r, c) - ((7 * sm + previous) >> 3), 2), 0, 10000);
                // The plain average is carried on, not the mix of seven parts to one, so each
                // pixel depends on one average to its left and no further back.
                previous = sm;
            }
            EXPECT_EQ(out[static_cast<size_t>(r * kW + c)][0], want) << r << "," << c;
            EXPECT_EQ(out[static_cast<size_t>(r * kW + c)][1], in[static_cast<size_t>(r * kW + c)][1]);
        }
    }
}

TEST(CameraRawFoveon, EachLayerIsClampedToTheRangeOfItsNeighbours)
{
    // A spike and a dip inside a flat field of 500: both come back to the field; the border is left alone.
    TFoveonPicture p(5, 4, [](int32_t r, int32_t c, int32_t k) -> int64_t {
        if (r == 1 && c == 1)
            return 9000 + k;
        if (r == 2 && c == 3)
            return 0;
        if (r == 0 && c == 1)
            return 700; // above the spike: widens its range
        // The last column is a low border of 20, which gives the dip at row 2, column 3 a smallest
        // neighbour different from the field's 500.
        return c == 4 ? 20 : 500;
    });
    foveon_clamp_to_neighbours(*p.State);
    const TPlane out = p.Plane();
    const auto at = [&](int32_t r, int32_t c) { return out[static_cast<size_t>(r * 5 + c)][0]; };
    EXPECT_EQ(at(1, 1), 700); // the largest neighbour
    EXPECT_EQ(at(2, 3), 20);  // the smallest neighbour, to its right
    EXPECT_EQ(at(0, 1), 700);
    EXPECT_EQ(at(1, 4), 20);
    EXPECT_EQ(at(2, 2), 500);
}

TEST(CameraRawFoveon, HueIsSmoothedOverFiveByFiveSums)
{
    constexpr int32_t kW = 9, kH = 7;
    TFoveonPicture p(kW, kH, Varied);
    const TPlane in = p.Plane();
    foveon_smooth_hue(*p.State);
    const TPlane out = p.Plane();
    for (int32_t r = 0; r < kH; ++r)
        for (int32_t c = 0; c < kW; ++c) {
            const auto& v = in[static_cast<size_t>(r * kW + c)];
            std::array<int64_t, 3> want = v;
            if (r >= 2 && r < kH - 2 && c >= 2 && c < kW - 2) {
                std::array<int64_t, 3> total{};
                for (int32_t dr = -2; dr <= 2; ++dr)
                    for (int32_t dc = -2; dc <= 2; ++dc)
                        for (size_t k = 0; k < 3; ++k)
                            total[k] += in[static_cast<size_t>((r + dr) * kW + c + dc)][k];
                // A 16-bit fixed-point ratio of the pixel's brightness to that of its
                // surroundings. The 1500 is 25 times the 60 added for one pixel, so in a flat area
                // the ratio is 1/25: 65536 / 25 = 2621, which turns a sum of 25 pixels back into
                // about one pixel's value.
                const int64_t j = ((60 + v[0] + v[1] + v[2]) << 16) / (1500 + total[0] + total[1] + total[2]);
                std::array<int64_t, 3> u{};
                for (size_t k = 0; k < 3; ++k) {
                    // The gap between the rescaled surroundings and the pixel goes through curve 1
                    // before it is added back. The offset is 13, and 14 for the middle layer.
                    const int64_t i = Curve(1, ((total[k] * j) >> 16) - v[k]) + v[k] - 13 - (k == 1);
                    // Subtracting curve 2 pulls small values toward zero from both sides: 3
                    // becomes 3 - 2 = 1 and -3 becomes -1, while 500 loses 8.
                    u[k] = i - Curve(2, i);
                }
                // The mean counts the middle layer twice. Each layer's distance from it then
                // shrinks by the same curve, which draws nearly equal layers together.
                const int64_t m = Shr(u[0] + 2 * u[1] + u[2], 2);
                for (size_t k = 0; k < 3; ++k)
                    want[k] = std::max<int64_t>(0, u[k] - Curve(2, u[k] - m));
            }
            EXPECT_EQ(out[static_cast<size_t>(r * kW + c)], want) << r << "," << c;
        }
}

TEST(CameraRawFoveon, TheColourTransformIsRoundedAndLimited)
{
    constexpr int64_t kTransform[3][3] = {{7576, -2933, 1279}, {-11594, 29911, -12394}, {4000, -18850, 20772}};
    TFoveonPicture p(4, 2, [](int32_t r, int32_t c, int32_t k) -> int64_t {
        return (r * 4 + c) % 3 == k ? 30000 : 200 * (r + c + k); // dominant layers drive others below 0 and over
    });
    const TPlane in = p.Plane();
    foveon_transform(*p.State);
    const TPlane out = p.Plane();
    for (size_t i = 0; i < in.size(); ++i)
        for (size_t k = 0; k < 3; ++k) {
            // Pixel 0 is 30000, 200, 400. Layer 0 comes to 27735 and is cut to 24000, layer 1 is
            // negative and becomes 0, and layer 2 comes to 15202, so one pixel meets both limits
            // and the plain case.
            const int64_t sum = kTransform[k][0] * in[i][0] + kTransform[k][1] * in[i][1] + kTransform[k][2] * in[i][2];
            EXPECT_EQ(out[i][k], std::clamp<int64_t>(Shr(sum + 4096, 13), 0, 24000)) << i << " layer " << k;
        }
}

TEST(CameraRawFoveon, ChromaIsSmoothedFromTheQuarterScalePicture)
{
    constexpr int32_t kW = 10, kH = 9; // the last row and two columns lie outside whole 4 x 4 blocks
    TFoveonPicture p(kW, kH, Varied);
    const TPlane in = p.Plane();
    foveon_smooth_chroma(*p.State);
    const TPlane out = p.Plane();

    // Integer division leaves 2 x 2 blocks of the 10 x 9 picture. Row 8 has no block and must stay
    // as it was, while columns 8 and 9 are still processed with the last block's values.
    const int32_t qh = kH / 4, qw = kW / 4;
    std::vector<std::array<int64_t, 3>> q(static_cast<size_t>(qh * qw));
    for (int32_t qr = qh - 1; qr >= 0; --qr)
        for (int32_t qc = 0; qc < qw; ++qc)
            for (size_t k = 0; k < 3; ++k) {
                // Blocks are worked from the bottom row up because each uses the finished block
                // below it. The weights are 1840 for that block and 141 for each of the 16 pixels;
                // 1840 + 16 * 141 = 4096, so a flat area keeps its value after the shift by 12.
                int64_t sum = 0;
                for (int32_t r = 0; r < 4; ++r)
                    for (int32_t c = 0; c < 4; ++c)
                        sum += in[static_cast<size_t>((qr * 4 + r) * kW + qc * 4 + c)][k];
                q[static_cast<size_t>(qr * qw + qc)][k] =
                    qr == qh - 1 ? sum >> 4 : (q[static_cast<size_t>((qr + 1) * qw + qc)][k] * 1840 + sum * 141) >> 12;
            }
    // The weights add up to 8192, so a constant input passes unchanged. Each step takes about 18
    // percent of the new value and keeps the rest of the running one.
    const auto blend = [](int64_t v, int64_t running) { return (v * 1485 + running * 6707) >> 13; };
    // These lines live across rows: a is rebuilt at every fourth row only, and c carries the
    // vertical running average from one row to the next. Declaring them inside the loop would lose
    // both.
    std::vector<std::array<int64_t, 3>> a(kW), b(kW), c(kW);
    for (int32_t r = 0; r < kH; ++r) {
        if (r >= qh * 4) {
            for (int32_t col = 0; col < kW; ++col)
                EXPECT_EQ(out[static_cast<size_t>(r * kW + col)], in[static_cast<size_t>(r * kW + col)]);
            continue;
        }
        for (size_t k = 0; k < 3; ++k) {
            if (r % 4 == 0) {
                // The first pass runs from right to left and starts from the last block, so the
                // right edge begins settled. The second pass runs back from a[0], which evens out
                // the shift a one-way average causes.
                int64_t running = q[static_cast<size_t>(r / 4 * qw + qw - 1)][k];
                for (int32_t col = kW - 1; col >= 0; --col)
                    running = a[static_cast<size_t>(col)][k] =
                        blend(q[static_cast<size_t>(r / 4 * qw + std::min(col / 4, qw - 1))][k], running);
            }
            int64_t running = a[0][k];
            for (int32_t col = 0; col < kW; ++col)
                running = b[static_cast<size_t>(col)][k] = blend(a[static_cast<size_t>(col)][k], running);
            for (int32_t col = 0; col < kW; ++col)
                c[static_cast<size_t>(col)][k] =
                    r == 0 ? b[static_cast<size_t>(col)][k]
                           : (c[static_cast<size_t>(col)][k] * 6707 + b[static_cast<size_t>(col)][k] * 1485) >> 13;
        }
        for (int32_t col = 0; col < kW; ++col) {
            const auto& v = in[static_cast<size_t>(r * kW + col)];
            const auto& chroma = c[static_cast<size_t>(col)];
            // Scales the smoothed colour to the pixel's own brightness. The 60 keeps the divisor
            // above zero in black areas, and equal sums give 65536, a factor of exactly 1.
            const int64_t j = ((60 + v[0] + v[1] + v[2]) << 16) / (60 + chroma[0] + chroma[1] + chroma[2]);
            std::array<int64_t, 3> adjust{}, want{};
            for (size_t k = 0; k < 3; ++k)
                adjust[k] = Curve(3 + static_cast<int32_t>(k), ((chroma[k] * j) >> 16) - v[k]);
            // An eighth of the summed adjustments is taken off, not a third, so a common change is
            // reduced but not cancelled: adjustments of 8, 8, 8 give 3, and each layer still rises
            // by 5.
            const int64_t m = Shr(adjust[0] + adjust[1] + adjust[2], 3);
            for (size_t k = 0; k < 3; ++k)
                want[k] = std::max<int64_t>(0, v[k] + adjust[k] - m);
            EXPECT_EQ(out[static_cast<size_t>(r * kW + col)], want) << r << "," << col;
        }
    }
}

} // namespace
} // namespace qm::test::camera_raw_foveon_test
