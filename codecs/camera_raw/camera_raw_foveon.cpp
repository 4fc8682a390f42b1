// The processing of three-layer sensors, which measure every colour at every pixel but with strongly overlapping
// layers: it sharpens, separates the layers, evens out noise in red and in hue, and transforms to RGB-like
// channels. Its arithmetic is integer throughout, so that every load of a file gives the same picture.
#include "codecs/camera_raw/camera_raw_colour.h"

#include "codecs/camera_raw/camera_raw_huffman.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace qm::camera_raw {

namespace {

using TPixel3 = std::array<int64_t, 3>;

// A right shift that rounds toward zero, as the stage's arithmetic is defined on magnitudes.
int64_t Shr(int64_t Value, int32_t Bits)
{
    // The magnitude is shifted and the sign put back: Shr(-5, 1) is -2, where a plain >> would
    // give -3. Equal rises and falls therefore get equal corrections.
    return Value < 0 ? -((-Value) >> Bits) : Value >> Bits;
}

// A cross term of the sharpening step: the 32-bit product shifted as an unsigned value, so a negative product
// gives a large positive term.
int64_t UnsignedTerm(int64_t A, int64_t B)
{
    // Both factors are cut to 32 bits and the product wraps modulo 2^32, which is defined for
    // unsigned types. A = -1 and B = 1 give 4294967295, and so a term of 262143, the largest there
    // can be.
    const uint32_t product = static_cast<uint32_t>(A) * static_cast<uint32_t>(B);
    return static_cast<int64_t>(product >> 14);
}

// Gain for each channel, applied in foveon_sharpen after the weighted terms are added; the product
// is a double and is cut toward zero.
constexpr std::array<double, 3> kFactor = {1.0321, 1.0, 1.1124};

// [output channel][term row][term column]
constexpr int64_t kWeight[3][3][3] = {
    {{4141, 37726, 11265}, {-30437, 16066, -41102}, {326, -413, 362}},
    {{1770, -1316, 3480}, {-2139, 213, -4998}, {-2381, 3496, -2008}},
    {{-3838, -24025, -12968}, {20144, -12195, 30272}, {-631, -2025, 822}},
};

// Fixed point with 13 fraction bits, so 8192 stands for 1.0. The rows add up to 5922, 5923 and
// 5922, which keeps grey grey: 1000 in all three channels becomes 723 in all three.
constexpr int64_t kTransform[3][3] = {
    {7576, -2933, 1279},
    {-11594, 29911, -12394},
    {4000, -18850, 20772},
};

// Each curve is indexed by the size of a difference and gives the correction for it. It starts at
// 0, climbs and then flattens, so small differences are corrected almost in full and large ones by
// a bounded amount.
constexpr std::array<int16_t, 72> kCurve1 = {0,  1,  2,  2,  3,  4,  5,  6,  6,  7,  8,  9,  9,  10, 11, 11, 12, 13,
                                             13, 14, 14, 15, 16, 16, 17, 17, 18, 18, 18, 19, 19, 20, 20, 20, 21, 21,
                                             21, 22, 22, 22, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 25, 25, 25, 25,
                                             25, 25, 25, 25, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26};
constexpr std::array<int16_t, 20> kCurve2 = {0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7};
constexpr std::array<int16_t, 72> kCurve3 = {0,  1,  1,  2,  2,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  8,  9,
                                             9,  10, 10, 10, 10, 11, 11, 11, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13,
                                             13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                                             14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
constexpr std::array<int16_t, 36> kCurve4 = {0, 1,  1,  2,  3,  3,  4,  4,  5,  6,  6,  7,  7,  7,  8,  8,  9,  9,
                                             9, 10, 10, 10, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12};
constexpr std::array<int16_t, 110> kCurve5 = {
    0,  1,  1,  2,  3,  3,  4,  5,  6,  6,  7,  7,  8,  9,  9,  10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
    17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 20, 21, 21, 21, 21, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 24, 24, 24,
    24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26,
    26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26};

// Clamping to -n..n before the narrowing to 32 bits loses nothing, because foveon_curve_lookup
// gives one answer for everything from n upward and one for everything from -n downward.
int64_t Lookup(int64_t I, std::span<const int16_t> Curve)
{
    const int64_t n = static_cast<int64_t>(Curve.size());
    return foveon_curve_lookup(static_cast<int32_t>(std::clamp(I, -n, n)), Curve);
}

// The working picture's first three channels, read and written as wide integers.
class TLayers
{
public:
    // Holds only a reference, so State must outlive this object, and each Set changes the working
    // picture at once.
    explicit TLayers(TCVRawState& State) : FState(State) {}
    int32_t Height() const { return FState.Height; }
    int32_t Width() const { return FState.Width; }
    uint16_t* At(int32_t Row, int32_t Col) { return WorkingPixel(FState, Row, Col); }
    TPixel3 Get(int32_t Row, int32_t Col)
    {
        const uint16_t* p = At(Row, Col);
        return {p[0], p[1], p[2]};
    }
    // Saturates instead of wrapping: without the clamp, -1 would be stored as 65535.
    void Set(int32_t Row, int32_t Col, const TPixel3& Value)
    {
        uint16_t* p = At(Row, Col);
        for (size_t c = 0; c < 3; ++c)
            p[c] = static_cast<uint16_t>(std::clamp<int64_t>(Value[c], 0, 65535));
    }

private:
    TCVRawState& FState;
};

template <typename T>
std::vector<T> Buffer(size_t Count)
{
    // A failed allocation is reported through check_alloc, under the name of the whole stage. The
    // callers index the buffer without looking at its size.
    try {
        return std::vector<T>(Count);
    } catch (const std::bad_alloc&) {
        check_alloc(nullptr, "foveon_interpolate");
    }
    return {};
}

} // namespace

// Works in place, left to right. Each channel is pushed away from its left neighbour, then
// squares, cross products and cubes of the three channels are mixed in through kWeight to separate
// the layers.
void foveon_sharpen(TCVRawState& State)
{
    TLayers L(State);
    for (int32_t row = 0; row < L.Height(); ++row) {
        // Column 0 is compared with itself, so its step is zero and it gets no sharpening.
        TPixel3 previous = L.Get(row, 0);
        for (int32_t col = 0; col < L.Width(); ++col) {
            const TPixel3 value = L.Get(row, col);
            TPixel3 x{};
            for (size_t c = 0; c < 3; ++c) {
                // The step is taken against the neighbour's value from before sharpening, which is
                // why previous is updated from value and not from the result.
                const int64_t d = value[c] - previous[c];
                previous[c] = value[c];
                // Adds about 0.8 of the step (13107 / 16384) plus a square term that favours
                // rises: a step of 1000 adds 848, a step of -1000 takes away 751.
                x[c] = value[c] + Shr((d + d * d / 16384) * 13107, 14);
            }
            std::array<TPixel3, 3> t{};
            for (size_t c = 0; c < 3; ++c) {
                // The square must come first, as the cube in t[2] is built from it.
                t[0][c] = UnsignedTerm(x[c], x[c]);
                t[2][c] = UnsignedTerm(x[c], t[0][c]);
                // The index 2 - c stores the cross products in the order x0*x1, x0*x2, x1*x2, and
                // the columns in the middle rows of kWeight follow that order.
                t[1][2 - c] = UnsignedTerm(x[(c + 1) % 3], x[(c + 2) % 3]);
            }
            TPixel3 out{};
            for (size_t c = 0; c < 3; ++c) {
                int64_t s = 0;
                for (size_t i = 0; i < 3; ++i)
                    for (size_t j = 0; j < 3; ++j)
                        s += kWeight[c][i][j] * t[i][j];
                const double v = static_cast<double>(x[c] + Shr(s, 14)) * kFactor[c];
                out[c] = std::clamp<int64_t>(static_cast<int64_t>(v), 0, 32000);
            }
            L.Set(row, col, out);
        }
    }
}

namespace {

// Five rows of a per-row quantity, kept as the rows enter so that they hold the values from before the rows
// were changed.
template <typename T>
class TRowRing
{
public:
    // Row R lives in slot R % 5, so filling row 5 overwrites row 0. Only the five most recently
    // filled consecutive rows can be read.
    explicit TRowRing(size_t RowSize) : FRowSize(RowSize), FRows(Buffer<T>(RowSize * 5)) {}
    T* Row(int32_t R) { return FRows.data() + static_cast<size_t>(R % 5) * FRowSize; }

private:
    size_t FRowSize;
    std::vector<T> FRows;
};

// The weights 1, 4, 6, 4, 1 add up to 16, so a flat area keeps its value; the 8 rounds to nearest.
int64_t Gaussian5(int64_t FarA, int64_t A, int64_t Middle, int64_t B, int64_t FarB)
{
    return (6 * Middle + 4 * (A + B) + FarA + FarB + 8) >> 4;
}

} // namespace

// Changes channel 0 only and leaves a border of two pixels as it was. The 5 x 5 average is built
// in two passes: across each row in fill, then down the columns of the ring.
void foveon_smooth_red(TCVRawState& State)
{
    TLayers L(State);
    const int32_t h = L.Height(), w = L.Width();
    if (h < 5 || w < 5)
        return;
    TRowRing<int64_t> ring(static_cast<size_t>(w));
    const auto fill = [&](int32_t Row) {
        int64_t* out = ring.Row(Row);
        for (int32_t col = 2; col < w - 2; ++col)
            out[col] = Gaussian5(L.At(Row, col - 2)[0], L.At(Row, col - 1)[0], L.At(Row, col)[0], L.At(Row, col + 1)[0],
                                 L.At(Row, col + 2)[0]);
    };
    // Rows 0 to 3 are loaded ahead; the loop adds row + 2 before it changes row, so the averages
    // come from unchanged pixels.
    for (int32_t row = 0; row < 4; ++row)
        fill(row);
    for (int32_t row = 2; row < h - 2; ++row) {
        fill(row + 2);
        int64_t previous = -1;
        for (int32_t col = 2; col < w - 2; ++col) {
            const int64_t smred = Gaussian5(ring.Row(row - 2)[col], ring.Row(row - 1)[col], ring.Row(row)[col],
                                            ring.Row(row + 1)[col], ring.Row(row + 2)[col]);
            // Averages are never negative, so -1 marks the start of a row, where the first average
            // serves as its own predecessor.
            if (previous < 0)
                previous = smred;
            uint16_t* red = L.At(row, col);
            // A quarter of the distance from the local average is added, which moves red away from
            // it: red 1000 with an average of 800 becomes 1050.
            const int64_t value = red[0] + Shr(red[0] - ((7 * smred + previous) >> 3), 2);
            red[0] = static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 10000));
            previous = smred;
        }
    }
}

// Limits each channel to the range of its eight neighbours, which removes single outliers: 500
// among values of 10 to 20 becomes 20. The outermost rows and columns are not changed.
void foveon_clamp_to_neighbours(TCVRawState& State)
{
    TLayers L(State);
    const int32_t h = L.Height(), w = L.Width();
    for (int32_t row = 1; row < h - 1; ++row) {
        // The left neighbour is carried along as its original value, since the picture already
        // holds the clamped one. The row above is read after its own clamping, the right and lower
        // neighbours before theirs.
        TPixel3 left = L.Get(row, 0);
        for (int32_t col = 1; col < w - 1; ++col) {
            const TPixel3 original = L.Get(row, col);
            TPixel3 low = left, high = left;
            const auto widen = [&](int32_t R, int32_t C) {
                const TPixel3 p = L.Get(R, C);
                for (size_t c = 0; c < 3; ++c) {
                    low[c] = std::min(low[c], p[c]);
                    high[c] = std::max(high[c], p[c]);
                }
            };
            for (int32_t dc = -1; dc <= 1; ++dc) {
                widen(row - 1, col + dc);
                widen(row + 1, col + dc);
            }
            widen(row, col + 1);
            TPixel3 clamped{};
            for (size_t c = 0; c < 3; ++c)
                clamped[c] = std::clamp(original[c], low[c], high[c]);
            L.Set(row, col, clamped);
            left = original;
        }
    }
}

// Pulls each pixel toward the colour of its 5 x 5 surroundings while keeping its own brightness,
// then lowers it slightly and draws its channels together. A border of two pixels stays unchanged.
void foveon_smooth_hue(TCVRawState& State)
{
    TLayers L(State);
    const int32_t h = L.Height(), w = L.Width();
    if (h < 5 || w < 5)
        return;
    TRowRing<TPixel3> ring(static_cast<size_t>(w));
    // Stores the sum of five pixels across; adding five such rows gives the sum of 25 pixels. As
    // in foveon_smooth_red, a row must be summed before it is changed.
    const auto fill = [&](int32_t Row) {
        TPixel3* out = ring.Row(Row);
        for (int32_t col = 2; col < w - 2; ++col)
            for (size_t c = 0; c < 3; ++c) {
                int64_t sum = 0;
                for (int32_t dc = -2; dc <= 2; ++dc)
                    sum += L.At(Row, col + dc)[c];
                out[col][c] = sum;
            }
    };
    for (int32_t row = 0; row < 4; ++row)
        fill(row);
    for (int32_t row = 2; row < h - 2; ++row) {
        fill(row + 2);
        for (int32_t col = 2; col < w - 2; ++col) {
            const TPixel3 value = L.Get(row, col);
            TPixel3 total{};
            for (int32_t dr = -2; dr <= 2; ++dr)
                for (size_t c = 0; c < 3; ++c)
                    total[c] += ring.Row(row + dr)[col][c];
            // 1500 is 25 times the 60 in the next line, so both sums carry the same offset per
            // pixel, and the divisor stays above zero in black areas.
            const int64_t t = 1500 + total[0] + total[1] + total[2];
            const int64_t s = 60 + value[0] + value[1] + value[2];
            // Ratio of the pixel's brightness to that of the block, with 16 fraction bits. For a
            // flat area it is about 1/25, which turns the block's sum back into one pixel's value.
            const int64_t j = (s << 16) / t;
            TPixel3 u{};
            for (size_t c = 0; c < 3; ++c) {
                // The curve limits the move toward the surrounding colour to 27 either way. After
                // that 13 is taken off, or 14 for channel 1.
                const int64_t i = Lookup(((total[c] * j) >> 16) - value[c], kCurve1) + value[c] - 13 - (c == 1 ? 1 : 0);
                // Lowers the value by at most 8, and small values by a larger share: 10 becomes 4,
                // 100 becomes 92.
                u[c] = i - Lookup(i, kCurve2);
            }
            // Mean with double weight on the middle channel. Below, each channel moves toward it
            // by at most 8, which weakens faint colour and hardly touches strong colour.
            const int64_t m = Shr(u[0] + 2 * u[1] + u[2], 2);
            TPixel3 out{};
            for (size_t c = 0; c < 3; ++c)
                out[c] = std::max<int64_t>(0, u[c] - Lookup(u[c] - m, kCurve2));
            L.Set(row, col, out);
        }
    }
}

// Applies kTransform to each pixel by itself; adding 4096, half of 8192, rounds to nearest.
// Negative results become 0 and large ones stop at 24000.
void foveon_transform(TCVRawState& State)
{
    TLayers L(State);
    for (int32_t row = 0; row < L.Height(); ++row)
        for (int32_t col = 0; col < L.Width(); ++col) {
            const TPixel3 p = L.Get(row, col);
            TPixel3 out{};
            for (size_t c = 0; c < 3; ++c)
                out[c] = std::clamp<int64_t>(
                    Shr(kTransform[c][0] * p[0] + kTransform[c][1] * p[1] + kTransform[c][2] * p[2] + 4096, 13), 0,
                    24000);
            L.Set(row, col, out);
        }
}

namespace {

// The picture at quarter scale, each 4 x 4 block blended with the blocks below it, so that chroma spreads upward.
std::vector<TPixel3> QuarterPicture(TLayers& L, int32_t QuarterHeight, int32_t QuarterWidth)
{
    std::vector<TPixel3> quarter = Buffer<TPixel3>(static_cast<size_t>(QuarterHeight) * QuarterWidth);
    const auto at = [&](int32_t R, int32_t C) -> TPixel3& {
        return quarter[static_cast<size_t>(R) * static_cast<size_t>(QuarterWidth) + static_cast<size_t>(C)];
    };
    // Runs from the bottom up because each block needs the finished block below it. The sum covers
    // 16 pixels, and 16 * 141 + 1840 = 4096, so the weights add up to one: a block of 200 above a
    // result of 100 gives 155.
    for (int32_t qr = QuarterHeight - 1; qr >= 0; --qr)
        for (int32_t qc = 0; qc < QuarterWidth; ++qc) {
            TPixel3 sum{};
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t c = 0; c < 4; ++c) {
                    const TPixel3 p = L.Get(qr * 4 + r, qc * 4 + c);
                    for (size_t k = 0; k < 3; ++k)
                        sum[k] += p[k];
                }
            for (size_t k = 0; k < 3; ++k)
                at(qr, qc)[k] = qr == QuarterHeight - 1 ? sum[k] >> 4 : (at(qr + 1, qc)[k] * 1840 + sum[k] * 141) >> 12;
        }
    return quarter;
}

// One step of a running average: the weights add up to 8192, about 18% new value and 82% history.
// From a history of 0, a value of 1000 gives 181.
int64_t Blend(int64_t Value, int64_t Running)
{
    return (Value * 1485 + Running * 6707) >> 13;
}

} // namespace

// Spreads the quarter picture's colour right to left into a, left to right into b and downward
// into c, then nudges each pixel toward that colour at its own brightness. Rows below the last
// whole block are left unchanged.
void foveon_smooth_chroma(TCVRawState& State)
{
    TLayers L(State);
    const int32_t qh = L.Height() / 4, qw = L.Width() / 4;
    // With less than one whole block there would be no q[qw - 1] to start from.
    if (qh == 0 || qw == 0)
        return;
    const int32_t w = L.Width();
    const std::vector<TPixel3> quarter = QuarterPicture(L, qh, qw);
    std::vector<TPixel3> a = Buffer<TPixel3>(static_cast<size_t>(w));
    std::vector<TPixel3> b = Buffer<TPixel3>(static_cast<size_t>(w));
    std::vector<TPixel3> c = Buffer<TPixel3>(static_cast<size_t>(w));
    for (int32_t row = 0; row < qh * 4; ++row) {
        // a depends only on the quarter row, so it is computed once and serves four picture rows.
        if (row % 4 == 0) {
            // Columns past the last whole block take the last block's values; the pass starts from its value.
            const TPixel3* q = quarter.data() + static_cast<size_t>(row / 4) * static_cast<size_t>(qw);
            TPixel3 running = q[qw - 1];
            for (int32_t col = w - 1; col >= 0; --col)
                for (size_t k = 0; k < 3; ++k)
                    running[k] = a[static_cast<size_t>(col)][k] = Blend(q[std::min(col / 4, qw - 1)][k], running[k]);
        }
        TPixel3 running = a[0];
        for (int32_t col = 0; col < w; ++col)
            for (size_t k = 0; k < 3; ++k)
                running[k] = b[static_cast<size_t>(col)][k] = Blend(a[static_cast<size_t>(col)][k], running[k]);
        // c carries its values from row to row, so rows must be handled from the top down without
        // gaps; row 0 has no history and takes b as it is.
        for (int32_t col = 0; col < w; ++col)
            for (size_t k = 0; k < 3; ++k)
                c[static_cast<size_t>(col)][k] =
                    row == 0 ? b[static_cast<size_t>(col)][k]
                             : (c[static_cast<size_t>(col)][k] * 6707 + b[static_cast<size_t>(col)][k] * 1485) >> 13;
        for (int32_t col = 0; col < w; ++col) {
            const TPixel3 value = L.Get(row, col);
            const TPixel3& chroma = c[static_cast<size_t>(col)];
            const int64_t g = 60 + chroma[0] + chroma[1] + chroma[2];
            const int64_t s = 60 + value[0] + value[1] + value[2];
            // Scales the smoothed colour to the pixel's brightness. If both are equal the ratio is
            // 65536, the difference is 0 and the pixel stays as it is.
            const int64_t j = (s << 16) / g;
            TPixel3 adjust{};
            for (size_t k = 0; k < 3; ++k)
                adjust[k] = Lookup(((chroma[k] * j) >> 16) - value[k], foveon_curve(3 + static_cast<int32_t>(k)));
            // An eighth of the summed adjustments is taken from every channel, which dampens a
            // common shift: adjustments of 8, 8 and 8 end up as 5 each.
            const int64_t m = Shr(adjust[0] + adjust[1] + adjust[2], 3);
            TPixel3 out{};
            for (size_t k = 0; k < 3; ++k)
                out[k] = std::max<int64_t>(0, value[k] + adjust[k] - m);
            L.Set(row, col, out);
        }
    }
}

// Numbers start at 1, and those out of range take the nearest curve: 0 gives kCurve1, 9 gives
// kCurve5. The spans point to constants, so they stay valid.
std::span<const int16_t> foveon_curve(int32_t Number)
{
    static constexpr std::array<std::span<const int16_t>, 5> kCurves = {kCurve1, kCurve2, kCurve3, kCurve4, kCurve5};
    return kCurves[static_cast<size_t>(std::clamp(Number, 1, 5) - 1)];
}

// Symmetric about zero, with one step beyond the last entry at either end: for kCurve2, 20 and
// above give 8, -20 and below give -8. Curve must not be empty.
int32_t foveon_curve_lookup(int32_t I, std::span<const int16_t> Curve)
{
    const int32_t n = static_cast<int32_t>(Curve.size());
    // Tested first, so that -I below can neither overflow nor index past the end.
    if (I <= -n)
        return -Curve[static_cast<size_t>(n - 1)] - 1;
    if (I < 0)
        return -Curve[static_cast<size_t>(-I)];
    if (I < n)
        return Curve[static_cast<size_t>(I)];
    return Curve[static_cast<size_t>(n - 1)] + 1;
}

void foveon_interpolate(TCVRawState& State)
{
    if (State.Height <= 0 || State.Width <= 0)
        return;
    // Each stage works in place on the result of the one before, so the order matters: the first
    // four see the sensor's layers, the last sees the transformed channels.
    foveon_sharpen(State);
    foveon_smooth_red(State);
    foveon_clamp_to_neighbours(State);
    foveon_smooth_hue(State);
    foveon_transform(State);
    foveon_smooth_chroma(State);
}

} // namespace qm::camera_raw
