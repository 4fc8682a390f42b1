// Fast linear resampling, the 1-bit paths, projection and the box reduction, against worked values and a
// scalar reference written from the definitions.
#include "processing/resample/resample_linear.h"

#include <algorithm>
#include <cmath>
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

using TLevelRows = std::vector<std::vector<int32_t>>;

// Truncation is toward zero, not down: -1.5 gives -1. RefBox meets this at the first block, where
// dx * k - dx / 2 is negative.
int32_t Trunc(double x)
{
    return static_cast<int32_t>(std::trunc(x));
}

// The fraction is a fixed-point weight in units of 1/131072, cut rather than rounded: 1.5 gives
// 65536 and 2.0 gives 0. RefInterpolate expects its weight in these units.
int32_t Fraction(double p)
{
    return Trunc((p - std::trunc(p)) * 131072);
}

// The step from a to b is rounded down, also when it is negative. Half-way between 100 and 101 the
// step 0.5 becomes 0, and half-way between 101 and 100 the step -0.5 becomes -1, so both give 100.
// Plain integer division would cut -0.5 to 0 and give 101 for the second.
int32_t RefInterpolate(int32_t a, int32_t b, int32_t f)
{
    return a + static_cast<int32_t>(std::floor((b - a) * static_cast<double>(f) / 131072));
}

// Channel values of every pixel; 1-bit pixels as 255 or 0.
TLevelRows Levels(TCVBitmap& b)
{
    // The rows start empty and are filled left to right, so each ends with width times channel
    // count values, and padding bytes stay out of the comparison.
    TLevelRows p(static_cast<size_t>(b.GetHeight()));
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.GetScanLine(y);
        // The leftmost pixel is the top bit of its byte. Pixel 10 is in byte 10 >> 3 = 1 under the
        // mask 0x80 >> 2 = 0x20.
        if (b.GetPixelFormat() == cv1g)
            for (int32_t x = 0; x < b.GetWidth(); ++x)
                p[static_cast<size_t>(y)].push_back((row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0);
        else
            p[static_cast<size_t>(y)].assign(row, row + int64_t{b.GetWidth()} * b.GetChannelCount());
    }
    return p;
}

// RefLinear works on one channel for a 1-bit source, while the tested path writes three equal
// bytes per pixel. Repeating each value makes the two comparable.
TLevelRows Tripled(const TLevelRows& grey)
{
    TLevelRows p;
    for (const auto& row : grey) {
        std::vector<int32_t> rgb;
        for (const int32_t v : row)
            rgb.insert(rgb.end(), {v, v, v});
        p.push_back(rgb);
    }
    return p;
}

// The linear paths as defined. Bits: 1-bit source, where both passes interpolate whatever the scale.
TLevelRows RefLinear(const TLevelRows& src, int32_t w, int32_t n, int32_t w2, int32_t h2, bool bits)
{
    const auto h = static_cast<int32_t>(src.size());
    // Both ratios are destination over source, so a value above 1 means that the axis grows. The
    // axes are judged separately: 6 x 6 to 3 x 9 averages across and interpolates down.
    const double ax = double(w2) / w;
    const double ay = double(h2) / h;
    // The horizontal pass fills this with h rows at the new width, and the vertical pass reads
    // only from here. Values are already cut to integers in between, so swapping the passes could
    // change results.
    TLevelRows mid(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < w2; ++i) {
            const double p = i / ax;
            const int32_t start = Trunc(p);
            // The span ends on the column where the next pixel's span starts, so neighbours share
            // a column. For 6 -> 3 the spans are 0..2, 2..4 and 4..4, the last one being held to
            // its own start. The 1e-10 lifts a quotient that lands just under a whole number; the
            // vertical pass adds nothing of the kind.
            const int32_t end = Trunc(std::min(i + 1, w2 - 1) / ax + 1e-10);
            for (int32_t c = 0; c < n; ++c) {
                const auto& row = src[static_cast<size_t>(y)];
                int32_t v = 0;
                // An unchanged width (ax of exactly 1) goes to the averaging branch, unless the
                // source is 1-bit.
                if (ax > 1 || bits) {
                    // The right neighbour is held at column w - 1, so positions past the last
                    // source pixel mix that pixel with itself and repeat it.
                    v = RefInterpolate(row[static_cast<size_t>(start * n + c)],
                                       row[static_cast<size_t>(std::min(start + 1, w - 1) * n + c)], Fraction(p));
                } else {
                    for (int32_t x = start; x <= end; ++x)
                        v += row[static_cast<size_t>(x * n + c)];
                    // The span is inclusive and holds at least one column, so the divisor is 1 or
                    // more. The quotient is cut: 10 and 25 average to 17.
                    v /= end - start + 1;
                }
                mid[static_cast<size_t>(y)].push_back(v);
            }
        }
    TLevelRows out(static_cast<size_t>(h2));
    for (int32_t j = 0; j < h2; ++j)
        for (size_t x = 0; x < mid[0].size(); ++x) {
            int32_t v = 0;
            // The same choice as across, made from the height ratio alone.
            if (ay > 1 || bits) {
                const double p = j / ay;
                const int32_t r = Trunc(p);
                v = RefInterpolate(mid[static_cast<size_t>(r)][x], mid[static_cast<size_t>(r + 1 == h ? r : r + 1)][x],
                                   Fraction(p));
            } else {
                // Rows are averaged over inclusive spans that share their border row, as the
                // columns are. The last destination row takes a single source row.
                const int32_t r1 = Trunc(j / ay);
                const int32_t r2 = Trunc(std::min(j + 1, h2 - 1) / ay);
                for (int32_t r = r1; r <= r2; ++r)
                    v += mid[static_cast<size_t>(r)][x];
                v /= r2 - r1 + 1;
            }
            out[static_cast<size_t>(j)].push_back(v);
        }
    return out;
}

// The box reduction of the inclusive rectangle x1, y1 .. x2, y2 as defined.
TLevelRows RefBox(const TLevelRows& bits, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w2, int32_t h2)
{
    const auto h = static_cast<int32_t>(bits.size());
    const auto w = static_cast<int32_t>(bits[0].size());
    // The corners are inclusive, hence the + 1: columns 0..15 reduced to 5 give dx = 16 / 5 = 3.2
    // source columns per block.
    const double dx = double(x2 - x1 + 1) / w2;
    const double dy = double(y2 - y1 + 1) / h2;
    // Only the lower half of a block uses the whole part of dy. For 8 rows to 3, dy is 2.667, so
    // the block reaches 1.333 rows above its centre line but 1.0 below. The columns use the full
    // dx on both sides.
    const int32_t ty = Trunc(dy);
    TLevelRows out(static_cast<size_t>(h2));
    for (int32_t i = 0; i < h2; ++i) {
        // Rows are clamped before y1 is added in the loop below, so callers must keep y1 + bottom
        // inside the picture. In the 20 x 20 case with y1 = 2 the largest bottom is 6, which reads
        // up to row 8.
        const int32_t top = std::clamp(Trunc(dy * i - dy / 2), 0, h - 1);
        const int32_t bottom = std::clamp(Trunc(ty / 2.0 + dy * i), 0, h - 1);
        for (int32_t k = 0; k < w2; ++k) {
            // Columns are clamped after x1 is added, so a block may start left of the rectangle.
            // With x1 = 4 and dx = 3.333 the first block starts at 4 + Trunc(-1.667) = 3.
            const int32_t left = std::clamp(x1 + Trunc(dx * k - dx / 2), 0, w - 1);
            const int32_t right = std::clamp(x1 + Trunc(dx / 2 + dx * k), 0, w - 1);
            // top <= bottom and left <= right hold for every block, stretched ones included, so
            // count is at least 1 when it divides.
            int32_t set = 0;
            int32_t count = 0;
            for (int32_t r = y1 + top; r <= y1 + bottom; ++r)
                for (int32_t x = left; x <= right; ++x, ++count)
                    set += bits[static_cast<size_t>(r)][static_cast<size_t>(x)] != 0 ? 1 : 0;
            out[static_cast<size_t>(i)].insert(out[static_cast<size_t>(i)].end(), 3, 255 * set / count);
        }
    }
    return out;
}

// The sizes mix growing, shrinking and unchanged axes in both directions, and include single-pixel
// and single-row pictures, where the clamps at the last row and column matter.
const TResize kLinearSizes[] = {
    {5, 3, 12, 7}, {12, 7, 5, 3},  {6, 6, 3, 9},  {9, 4, 9, 8},  {1, 1, 4, 3},
    {4, 1, 1, 1},  {13, 11, 6, 5}, {3, 8, 10, 2}, {40, 2, 7, 2}, {2, 40, 2, 9},
};

TEST(LinearResample, InterpolationHalfWayLiesBetweenEitherWay)
{
    // 2 -> 4 columns: column 1 sits half-way between the two source pixels.
    auto down = PictureOf(2, cv8g, {{200, 100}});
    TCVBitmap dest(4, 1, cv8g);
    _ResampleLinearAlpha(*down, dest);
    // Column 3 lies at source position 1.5, which has no right neighbour, so the last pixel is
    // repeated.
    EXPECT_EQ(PixelBytes(dest), (std::vector<uint8_t>{200, 150, 100, 100}));
    auto up = PictureOf(2, cv8g, {{100, 200}});
    _ResampleLinearAlpha(*up, dest);
    EXPECT_EQ(PixelBytes(dest), (std::vector<uint8_t>{100, 150, 200, 200}));
}

TEST(LinearResample, SameWidthAveragesWithTheRightNeighbour)
{
    // Both rows are equal, so the vertical interpolation from 2 to 4 rows cannot change the values
    // and the horizontal pass is seen alone.
    auto source = PictureOf(3, cv8g, {{10, 20, 40}, {10, 20, 40}});
    TCVBitmap dest(3, 4, cv8g);
    _ResampleLinearAlpha(*source, dest);
    EXPECT_EQ(qm::test::RowBytes(dest, 0), (std::vector<uint8_t>{15, 30, 40})); // the last column alone
}

TEST(LinearResample, HalfWidthAveragesThreeAndTheLastColumnTakesOne)
{
    auto source = PictureOf(6, cv8g, {{10, 20, 30, 40, 50, 60}});
    TCVBitmap dest(3, 1, cv8g);
    _ResampleLinearAlpha(*source, dest);
    // The spans are columns 0..2, 2..4 and 4 alone: 60 / 3 = 20, 120 / 3 = 40 and 50. The source's
    // last column, 60, is not read.
    EXPECT_EQ(PixelBytes(dest), (std::vector<uint8_t>{20, 40, 50}));
}

TEST(LinearResample, SameSizeCopies)
{
    // An equal size needs a copy of its own. The averaging used for an unchanged width would
    // otherwise mix each pixel with its right neighbour.
    auto source = RandomPicture(5, 4, cv24RGB, 1);
    TCVBitmap dest(5, 4, cv24RGB);
    _ResampleLinearEx(*source, dest);
    EXPECT_EQ(PixelBytes(dest), PixelBytes(*source));

    auto bits = RandomPicture(9, 4, cv1g, 2);
    TCVBitmap grey(9, 4, cv24RGB);
    _ResampleLinear1BitEx(*bits, grey);
    EXPECT_EQ(grey.GetPixelFormat(), cv1g); // a copy of the 1-bit source
    EXPECT_EQ(PixelBytes(grey), PixelBytes(*bits));
}

TEST(LinearResample, MatchesTheDefinitionOverSizes)
{
    for (const TResize& s : kLinearSizes) {
        auto rgb = RandomPicture(s.W, s.H, cv24RGB, static_cast<uint32_t>(s.W + 7 * s.H));
        TCVBitmap rgbDest(s.W2, s.H2, cv24RGB);
        _ResampleLinearEx(*rgb, rgbDest);
        // The comparison is exact, so a change of rounding in either pass shows up here.
        EXPECT_EQ(Levels(rgbDest), RefLinear(Levels(*rgb), s.W, 3, s.W2, s.H2, false))
            << s.W << "x" << s.H << " -> " << s.W2 << "x" << s.H2;

        auto grey = RandomPicture(s.W, s.H, cv8g, static_cast<uint32_t>(s.W + 5 * s.H));
        TCVBitmap greyDest(s.W2, s.H2, cv8g);
        _ResampleLinearAlpha(*grey, greyDest);
        EXPECT_EQ(Levels(greyDest), RefLinear(Levels(*grey), s.W, 1, s.W2, s.H2, false));

        // The 1-bit path interpolates only if an axis keeps its size or grows. With both axes
        // shrinking it is the box reduction, and at an equal size it copies, so neither case
        // belongs in this comparison.
        const bool sameSize = s.W2 == s.W && s.H2 == s.H;
        if ((s.W2 >= s.W || s.H2 >= s.H) && !sameSize) { // one axis grows: interpolation
            auto bits = RandomPicture(s.W, s.H, cv1g, static_cast<uint32_t>(s.W + 3 * s.H));
            TCVBitmap bitsDest(s.W2, s.H2, cv24RGB);
            _ResampleLinear1BitEx(*bits, bitsDest);
            EXPECT_EQ(Levels(bitsDest), Tripled(RefLinear(Levels(*bits), s.W, 1, s.W2, s.H2, true)));
        }
    }
}

TEST(LinearResample, ProgressCountsBothPassesWithoutSkipping)
{
    auto source = RandomPicture(4, 3, cv24RGB, 1);
    TCVBitmap dest(8, 2, cv24RGB);
    qm::test::ProgressLog log;
    _ResampleLinearEx(*source, dest, log.Event(), &log.Sender);
    // g = 100 / 5.5: rows 0, 1, 2 of the source, then 3 + 0 and 3 + 1.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 18, 36, 54, 72}));
    // The sender given to the call must come back through the event as the same pointer.
    EXPECT_EQ(log.SeenSender, &log.Sender);
}

TEST(BoxReduction, HalfTheBitsSetGives127)
{
    auto bits = PictureOf(2, cv1g, {{0b10000000}, {0b01000000}});
    TCVBitmap dest(1, 1, cv24RGB);
    _SubResample1bitFilteredEx(*bits, 0, 0, 1, 1, dest);
    // The single block covers all four pixels, two of them set: 255 * 2 / 4 = 127.5, cut to 127.
    EXPECT_EQ(PixelBytes(dest), (std::vector<uint8_t>{127, 127, 127}));
}

TEST(BoxReduction, MatchesTheDefinitionOnWholePicturesAndRectangles)
{
    struct Case
    {
        // The corners x2, y2 are inclusive, so 0, 0, 15, 11 is the whole of a 16 x 12 picture.
        int32_t W, H, x1, y1, x2, y2, W2, H2;
    };
    const Case cases[] = {
        {16, 12, 0, 0, 15, 11, 5, 4}, {16, 12, 0, 0, 15, 11, 16, 12}, {33, 9, 0, 0, 32, 8, 3, 2},
        {20, 20, 4, 2, 13, 9, 3, 3},  {20, 20, 0, 0, 9, 9, 25, 30}, // a rectangle stretched up: blocks overlap
    };
    for (const Case& c : cases) {
        auto bits = RandomPicture(c.W, c.H, cv1g, static_cast<uint32_t>(c.W * c.H));
        TCVBitmap dest(c.W2, c.H2, cv24RGB);
        _SubResample1bitFilteredEx(*bits, c.x1, c.y1, c.x2, c.y2, dest);
        EXPECT_EQ(Levels(dest), RefBox(Levels(*bits), c.x1, c.y1, c.x2, c.y2, c.W2, c.H2)) << c.W << "x" << c.H;
    }
    // Reducing both ways, the 1-bit linear path is this reduction of the whole picture.
    auto bits = RandomPicture(17, 13, cv1g, 4);
    TCVBitmap dest(6, 5, cv24RGB);
    _ResampleLinear1BitEx(*bits, dest);
    // The inclusive corners of a 17 x 13 picture are 16 and 12.
    EXPECT_EQ(Levels(dest), RefBox(Levels(*bits), 0, 0, 16, 12, 6, 5));
}

TEST(BoxReduction, RectangleReachingPastTheBottomReadsOnlyExistingRows)
{
    // The block rows are clamped into the picture after the rectangle's offset is added.
    auto bits = PictureOf(8, cv1g, {{0xFF}, {0xFF}, {0x00}, {0x00}});
    TCVBitmap dest(1, 2, cv24RGB);
    _SubResample1bitFilteredEx(*bits, 0, 2, 7, 5, dest);
    // The rectangle names rows 2..5 of a picture that ends at row 3. Rows 2 and 3 are clear, so
    // both pixels must be black; any other value means that a row outside these two was counted.
    EXPECT_EQ(PixelBytes(dest), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
}

// A white picture with one dark line, column Col or row Row (-1: none); Dark is the line's colour.
std::unique_ptr<TCVBitmap> LinePicture(int32_t w, int32_t h, int32_t col, int32_t row, uint8_t line, uint8_t ground)
{
    auto b = std::make_unique<TCVBitmap>(w, h, cv24RGB);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = x == col || y == row ? line : ground;
            b->GetScanLine(y)[3 * x] = b->GetScanLine(y)[3 * x + 1] = b->GetScanLine(y)[3 * x + 2] = v;
        }
    return b;
}

// Only x below the width is counted, so the padding bits, which projection also fills, do not
// enter.
int32_t CountBits(TCVBitmap& b, bool set)
{
    int32_t n = 0;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            n += b.GetPixels_cv1g(x, y) == set ? 1 : 0;
    return n;
}

TEST(Projection, ThinLinesSurviveAnyReduction)
{
    for (const int32_t factor : {2, 3, 7, 16}) {
        // The blocks reach source column col[W2 - 1] = trunc(W / W2 * (W2 - 1)) and no further.
        const int32_t covered = static_cast<int32_t>(48.0 / (48 / factor) * (48 / factor - 1));
        for (const int32_t at : {0, covered / 2, covered}) {
            auto dark = LinePicture(48, 48, at, -1, 0, 255);
            // The destination is made in cv24RGB on purpose: projection has to turn it into cv1g
            // itself.
            TCVBitmap bw(48 / factor, 48 / factor, cv24RGB);
            _ResampleProject24Bit(*dark, bw, false);
            ASSERT_EQ(bw.GetPixelFormat(), cv1g);
            // A vertical line must mark at least one pixel in every row. More is allowed, because
            // a line on a shared border marks two blocks: column 0 belongs to blocks 0 and 1.
            EXPECT_GE(CountBits(bw, false), bw.GetHeight()) << "black line at " << at << " / " << factor;

            // The opposite case: a horizontal white line on black with the flag set to true, where
            // set bits must survive and at least one whole row of them is expected.
            auto bright = LinePicture(48, 48, -1, at, 255, 0);
            TCVBitmap wb(48 / factor, 48 / factor, cv24RGB);
            _ResampleProject24Bit(*bright, wb, true);
            EXPECT_GE(CountBits(wb, true), wb.GetWidth()) << "white line at " << at << " / " << factor;
        }
    }
}

TEST(Projection, ColumnsPastTheLastBlockBorderAreNotProjected)
{
    // Block k covers col[k - 1] .. col[k] with col[k] = trunc(W / W2 * k): at 48 -> 24 the last block ends at
    // column 46, at 48 -> 3 at column 32, and lines beyond are not projected.
    for (const auto& [w2, at] : {std::pair{24, 47}, std::pair{3, 33}, std::pair{3, 47}}) {
        auto dark = LinePicture(48, 4, at, -1, 0, 255);
        TCVBitmap bw(w2, 2, cv24RGB);
        _ResampleProject24Bit(*dark, bw, false);
        EXPECT_EQ(CountBits(bw, false), 0) << at;
    }
}

TEST(Projection, MiddleGreyIsNeitherDarkNorBright)
{
    // Line and ground are both 128, so the picture is uniform and the column number has no effect.
    auto grey = LinePicture(8, 8, 3, -1, 128, 128);
    TCVBitmap bw(4, 4, cv1g);
    _ResampleProject24Bit(*grey, bw, false);
    // With false the destination starts white and only dark pixels clear bits; with true it starts
    // black and only bright ones set them. A value of 128 does neither, so all 16 pixels keep the
    // starting colour.
    EXPECT_EQ(CountBits(bw, true), 16);
    TCVBitmap wb(4, 4, cv1g);
    _ResampleProject24Bit(*grey, wb, true);
    EXPECT_EQ(CountBits(wb, false), 16);
    // Whole stored rows are filled, padding included.
    EXPECT_EQ(bw.GetScanLine(0)[3], 0xFF);
    EXPECT_EQ(wb.GetScanLine(0)[3], 0x00);
}

TEST(Projection, BlocksShareTheirBorderRowsAndColumns)
{
    // 6 -> 3: columns col[k] = 2k; block k covers 2k - 2 .. 2k, block 0 column 0 alone. A dark pixel at
    // column 2 darkens destination columns 1 and 2; one at column 0 darkens columns 0 and 1.
    for (const auto& [x, expected] : {std::pair{2, 0b10011111}, std::pair{0, 0b00111111}, std::pair{5, 0b11111111}}) {
        auto source = LinePicture(6, 1, x, -1, 0, 255);
        TCVBitmap dest(3, 1, cv1g);
        _ResampleProject24Bit(*source, dest, false);
        // The three pixels are the top bits and the five below are padding, which stays set.
        // Column 5 lies past the last border, col[2] = 4, so nothing is darkened.
        EXPECT_EQ(dest.GetScanLine(0)[0], expected) << "dark column " << x;
    }
}

TEST(Projection, OneBitSourcesProjectSetAndClearBits)
{
    // Bits 0b00010000: one set pixel (bright) at column 3 in a row of clear (dark) pixels.
    auto bits = PictureOf(8, cv1g, {{0b00010000}, {0b00010000}});
    TCVBitmap wb(4, 1, cv1g);
    _ResampleProject1Bit(*bits, wb, true);
    EXPECT_EQ(wb.GetScanLine(0)[0] & 0xF0, 0b00100000); // col[k] = 2k: only block 2 (columns 2 .. 4) holds it
    TCVBitmap bw(4, 1, cv1g);
    _ResampleProject1Bit(*bits, bw, false);
    // Block 2 shows up in both results: it holds the set bit at column 3 and clear bits at columns
    // 2 and 4. The mask 0xF0 keeps the four real pixels and drops the padding.
    EXPECT_EQ(bw.GetScanLine(0)[0] & 0xF0, 0); // every block holds a clear bit
}

TEST(Projection, ProgressAfterEachRow)
{
    auto source = LinePicture(8, 8, 1, -1, 0, 255);
    // Three destination rows make the divisor 3.5, so the values step by 28.57 before the cut and
    // stop short of 100.
    TCVBitmap dest(4, 3, cv1g);
    qm::test::ProgressLog log;
    _ResampleProject24Bit(*source, dest, false, log.Event(), &log.Sender);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 28, 57})); // trunc(j * 100 / 3.5)
}

} // namespace
