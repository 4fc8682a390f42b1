// The area-interpolating resampler (bilinear and bicubic, bytes and words) against a reference that walks the
// pieces one at a time as defined.
#include "processing/resample/resample_area.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "processing/resample/resample.h"
#include "processing/size_cases.h"
#include "resample_test_support.h"

namespace {

using qm::test::PictureOf;
using qm::test::PixelBytes;
using qm::test::RandomPicture;
using qm::test::TResize;

using TChannelRows = std::vector<std::vector<double>>; // channel values per row

// Channel values of a byte or word picture.
TChannelRows Values(TCVBitmap& b)
{
    // Both word formats store two bytes per channel, so a scan line is read through uint16_t for
    // them and byte by byte otherwise. The count n is width times channels, which keeps padding
    // bytes at the end of a scan line out of the comparison.
    const bool words = b.GetPixelFormat() == cv16g || b.GetPixelFormat() == cv48RGB;
    const int32_t n = b.GetWidth() * b.GetChannelCount();
    TChannelRows p(static_cast<size_t>(b.GetHeight()));
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t i = 0; i < n; ++i)
            p[static_cast<size_t>(y)].push_back(words ? reinterpret_cast<const uint16_t*>(b.GetScanLine(y))[i]
                                                      : b.GetScanLine(y)[i]);
    return p;
}

// The upper limit is a parameter because the callers pass 255 for bytes and 65535 for words.
double Clamp(double v, double high)
{
    return std::max(0.0, std::min(high, v));
}

// Interpolates between p1 and p2, with p0 and p3 as outer neighbours. At t = 0 the weights are 0,
// 1, 0, 0 and give p1; at t = 1 they give p2. At t = 0.5 they are -0.125, 0.625, 0.625, -0.125, so
// 0, 255, 255, 0 sums to 318.75 and the clamp brings it to 255.
double Cubic(double p0, double p1, double p2, double p3, double t, double high)
{
    // Weight of the two near samples, for distances up to 1: it falls from 1 at distance 0 to 0 at
    // distance 1.
    auto inner = [](double d) {
        d = std::fabs(d);
        return (d * d * d - 2 * (d * d)) + 1;
    };
    // Weight of the two far samples, for distances 1 to 2: 0 at both ends and negative between,
    // which is what makes results overshoot.
    auto outer = [](double d) {
        d = std::fabs(d);
        return ((-(d * d * d) + 5 * (d * d)) - 8 * d) + 4;
    };
    return Clamp(((p0 * outer(t + 1) + p1 * inner(t)) + p2 * inner(t - 1)) + p3 * outer(t - 2), high);
}

// The resampler as defined: the piece table, the row window, the vertical and horizontal walks.
TChannelRows RefArea(const TChannelRows& src, int32_t w, int32_t n, int32_t w2, int32_t h2, bool bicubic, double high)
{
    const auto h = static_cast<int32_t>(src.size());
    // Source pixels per destination pixel. A ratio below 1 means the axis grows, and interpolation
    // happens just along such an axis; an axis that shrinks or stays is averaged by area.
    const double bx = double(w) / w2;
    const double by = double(h) / h2;
    const bool horizontal = bx < 1;
    const bool vertical = by < 1;
    std::vector<double> table;
    // Cuts the row at every source border s and destination border d and stores the lengths
    // between cuts. For 3 -> 2 (bx = 1.5) the pieces are 1, 0.5, 0.5, 1, 0. The tolerance lets
    // borders that differ by rounding count as equal; the destination border then goes first and
    // the source border adds a piece of about zero length.
    for (double t = 0, s = 1, d = bx; table.size() < static_cast<size_t>(w + w2);) {
        if (s + 0.0001 >= d) {
            table.push_back(d - t);
            t = d;
            d += bx;
        } else {
            table.push_back(s - t);
            t = s;
            s += 1;
        }
    }
    // Rows beyond the top or bottom repeat the edge row, so the window of four rows can be taken
    // at any j.
    auto row = [&](int32_t r) -> const std::vector<double>& {
        return src[static_cast<size_t>(std::clamp(r, 0, h - 1))];
    };
    // The column is clamped before the channel offset is added, so a neighbour past the edge still
    // reads the same channel.
    auto at = [&](const std::vector<double>& r, int32_t x, int32_t c) {
        return r[static_cast<size_t>(std::clamp(x, 0, w - 1) * n + c)];
    };
    TChannelRows out;
    // One column more than the destination has: pieces after the last destination border, such as
    // the closing 0 of the 3 -> 2 table, are added to column w2 and are not copied into the
    // result.
    std::vector<double> acc(static_cast<size_t>((w2 + 1) * n));
    int32_t j = 0;
    // u is how far down the source the walk has come, v the last destination border passed; they
    // part when a source border is crossed first.
    double u = 0, v = 0;
    while (static_cast<int32_t>(out.size()) < h2) {
        const double d = v + by;
        double e = 0, cf = 1;
        // Same border rule as in the piece table. For 3 -> 2 rows the piece heights e are 1, 0.5,
        // 0.5, 1. cf is where the piece ends within source row j, which is the vertical sampling
        // position: 0.5 for the second piece.
        const bool atDest = j + 1 + 0.0001 >= d;
        if (atDest) {
            e = d - u;
            cf = d - j;
            v = d;
            u = d;
        } else {
            e = j + 1 - u;
            u = j + 1;
        }
        const auto &prev = row(j - 1), &cur = row(j), &next = row(j + 1), &after = row(j + 2);
        int32_t x = 0, i = 0;
        double f = 0;
        for (const double len : table) {
            // The column walk repeats the rule: f is the left border of destination column i, and
            // hf is where the piece ends within source column x, or 1 when it runs to the source
            // border.
            const bool ends = x + 1 + 0.0001 >= f + bx;
            const double hf = ends ? f + bx - x : 1;
            for (int32_t c = 0; c < n; ++c) {
                double value = 0;
                if (horizontal && vertical && !bicubic) {
                    value = (1 - cf) * ((1 - hf) * at(cur, x, c) + hf * at(cur, x + 1, c)) +
                            cf * ((1 - hf) * at(next, x, c) + hf * at(next, x + 1, c));
                } else if (horizontal && vertical) {
                    // Each of the four rows is interpolated horizontally and rounded to a whole
                    // value before the vertical step. Leaving out that rounding would change some
                    // results by one.
                    double rows[4];
                    const std::vector<double>* window[4] = {&prev, &cur, &next, &after};
                    for (int32_t k = 0; k < 4; ++k)
                        rows[k] = std::nearbyint(Cubic(at(*window[k], x - 1, c), at(*window[k], x, c),
                                                       at(*window[k], x + 1, c), at(*window[k], x + 2, c), hf, high));
                    value = Cubic(rows[0], rows[1], rows[2], rows[3], cf, high);
                } else if (horizontal) {
                    const double left = at(cur, x - 1, c), here = at(cur, x, c);
                    const double right = at(cur, x + 1, c), far = at(cur, x + 2, c);
                    value = bicubic ? Cubic(left, here, right, far, hf, high) : (1 - hf) * here + hf * right;
                } else if (vertical) {
                    value = bicubic ? Cubic(at(prev, x, c), at(cur, x, c), at(next, x, c), at(after, x, c), cf, high)
                                    : (1 - cf) * at(cur, x, c) + cf * at(next, x, c);
                } else {
                    value = at(cur, x, c);
                }
                // Each sample counts by the area of its piece, length times height, so a
                // destination pixel collects a total weight of about bx * by.
                acc[static_cast<size_t>(i * n + c)] += len * e * value;
            }
            if (ends) {
                f += bx;
                ++i;
            } else {
                ++x;
            }
        }
        // A destination row is complete: dividing by the pixel's source area turns the sums into
        // averages, and the sums are cleared for the next row. Otherwise a source border was
        // reached and j moves on. When both borders coincide, j moves on in the next turn with a
        // height of about 0.
        if (atDest) {
            std::vector<double> result;
            for (int32_t k = 0; k < w2 * n; ++k)
                result.push_back(Clamp(std::nearbyint(acc[static_cast<size_t>(k)] / (bx * by)), high));
            out.push_back(result);
            std::fill(acc.begin(), acc.end(), 0.0);
        } else {
            ++j;
        }
    }
    return out;
}

// The unlabelled sizes add equal sides, one-pixel sides whose neighbours all clamp to the same
// pixel, and axes that go opposite ways, such as 30x17 to 7x40.
const TResize kAreaSizes[] = {
    {4, 3, 11, 8},  // both directions grow
    {4, 9, 13, 5},  // horizontal only
    {12, 3, 5, 10}, // vertical only
    {13, 11, 4, 3}, // neither: an area average
    {7, 7, 7, 7},   {1, 5, 6, 9}, {6, 1, 9, 4}, {1, 1, 3, 2}, {9, 6, 9, 13}, {3, 3, 30, 2}, {30, 17, 7, 40},
};

TEST(AreaResample, MatchesTheDefinitionForBothSamplesAndSizes)
{
    for (const TCVPixelFormat format : {cv24RGB, cv8g, cv48RGB, cv16g}) {
        const bool words = format == cv48RGB || format == cv16g;
        const double high = words ? 65535 : 255;
        const int32_t n = format == cv24RGB || format == cv48RGB ? 3 : 1;
        for (const TResize& s : kAreaSizes)
            for (const int32_t bicubic : {0, 1}) {
                // The seed depends on size and format alone, so a failing case gets the same seed
                // again, and both bicubic settings start from the same one.
                auto source = RandomPicture(s.W, s.H, format, static_cast<uint32_t>(s.W * 13 + s.H + format));
                TCVBitmap dest(s.W2, s.H2, format);
                if (words)
                    _CVQResampleWords(*source, dest, bicubic);
                else
                    _CVQResampleBytes(*source, dest, bicubic);
                // Exact comparison of doubles works here because both sides hold whole numbers.
                EXPECT_EQ(Values(dest), RefArea(Values(*source), s.W, n, s.W2, s.H2, bicubic == 1, high))
                    << "format " << int{format} << " " << s.W << "x" << s.H << " -> " << s.W2 << "x" << s.H2
                    << " bicubic " << bicubic;
            }
    }
}

TEST(AreaResample, WorkedPieces)
{
    // 2 -> 1, mode none: pieces of length 1 (column 0), 1 (column 1, ending at the destination border) and 0;
    // (10 + 20) / 2.
    auto halve = PictureOf(2, cv8g, {{10, 20}});
    TCVBitmap one(1, 1, cv8g);
    _CVQResampleBytes(*halve, one, 0);
    EXPECT_EQ(PixelBytes(one), std::vector<uint8_t>{15});

    // 2 -> 4, horizontal only: every piece is half a source pixel long and samples where it ends, h = 0.5 for
    // the first (50), then 1 (100); the sums over area 0.5 give 50, 100, 100, 100.
    auto widen = PictureOf(2, cv8g, {{0, 100}});
    // In the last two columns x is 1 and x + 1 clamps back to 1, so both samples are 100 whatever
    // the fraction.
    TCVBitmap four(4, 1, cv8g);
    _CVQResampleBytes(*widen, four, 0);
    EXPECT_EQ(PixelBytes(four), (std::vector<uint8_t>{50, 100, 100, 100}));
}

TEST(AreaResample, SameSizeCopies)
{
    // With both ratios equal to 1 neither axis interpolates, so the bicubic flag must make no
    // difference.
    for (const int32_t bicubic : {0, 1}) {
        auto source = RandomPicture(9, 7, cv24RGB, 4);
        TCVBitmap dest(9, 7, cv24RGB);
        _CVQResampleBytes(*source, dest, bicubic);
        EXPECT_EQ(PixelBytes(dest), PixelBytes(*source));
        auto words = RandomPicture(5, 6, cv16g, 5);
        TCVBitmap wordDest(5, 6, cv16g);
        _CVQResampleWords(*words, wordDest, bicubic);
        EXPECT_EQ(PixelBytes(wordDest), PixelBytes(*words));
    }
}

TEST(AreaResample, BicubicOvershootClampsAtHardEdges)
{
    // The height stays at 2, so the cubic works along the row alone. Half way between the second
    // and third zero its value is -0.125 * 255, about -32, which would become 224 if stored in a
    // byte without clamping.
    auto source = PictureOf(6, cv8g, {{0, 0, 0, 255, 255, 255}, {0, 0, 0, 255, 255, 255}});
    TCVBitmap dest(24, 2, cv8g);
    _CVQResampleBytes(*source, dest, 1);
    const std::vector<uint8_t> row = qm::test::RowBytes(dest, 0);
    EXPECT_EQ(row.front(), 0);
    EXPECT_EQ(row.back(), 255);
    for (size_t x = 1; x < row.size(); ++x)
        EXPECT_GE(row[x], row[x - 1]) << "the edge does not wrap at " << x;
}

TEST(AreaResample, SingleRowRepeatsItself)
{
    // One source row enlarged in both directions: every destination row is the same.
    auto source = PictureOf(3, cv8g, {{10, 200, 90}});
    // All four rows of the vertical window clamp to row 0, and the cubic weights add up to 1, so
    // the vertical position has no influence.
    TCVBitmap dest(7, 5, cv8g);
    _CVQResampleBytes(*source, dest, 1);
    for (int32_t y = 1; y < 5; ++y)
        EXPECT_EQ(qm::test::RowBytes(dest, y), qm::test::RowBytes(dest, 0));
}

TEST(AreaResample, OtherFormatsAreLeftUntouched)
{
    for (const TCVPixelFormat format : {cv1g, cv8p, cv32f, cvCMYK, cvCIELab, cv32RGB}) {
        auto source = RandomPicture(4, 4, format, 1);
        TCVBitmap dest(6, 6, format);
        // The fill value is a marker: any byte either routine writes with another value shows up
        // in the loop below.
        qm::test::FillBytes(dest, 0x3C);
        _CVQResampleBytes(*source, dest, 1);
        _CVQResampleWords(*source, dest, 0);
        for (const uint8_t b : PixelBytes(dest))
            ASSERT_EQ(b, 0x3C) << int{format};
    }
}

TEST(AreaResample, ProgressAfterEachDestinationRow)
{
    auto source = RandomPicture(5, 5, cv8g, 2);
    TCVBitmap dest(3, 3, cv8g);
    qm::test::ProgressLog log;
    _CVQResampleBytes(*source, dest, 0, log.Event(), &log.Sender);
    // Three destination rows give 33.3, 66.7 and 100 percent, reported with the fraction cut off.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{33, 66, 100}));
    EXPECT_EQ(log.SeenSender, &log.Sender);
}

} // namespace
