// The median cut: hand-worked cuts, the invariants of its boxes, palette and map, and its two kinds of source.
#include "processing/convert/median_cut_quantizer.h"

#include "tests/processing/quantizer_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using qm::test::Hex;
using qm::test::Rgb;
using qm::test::TPixelRows;
using TBox = TCVMedianCutState::TBox;

// The byte of a slice: its top five bits.
int32_t Byte(int32_t slice)
{
    return slice << 3;
}

// A picture of the given (red, green) slice pairs, one pixel each, blue 0.
TPixelRows Pixels(std::vector<std::pair<int32_t, int32_t>> slices)
{
    const auto width = static_cast<int32_t>(slices.size());
    return TPixelRows(width, 1, [slices](int32_t x, int32_t) {
        const auto& [r, g] = slices[static_cast<size_t>(x)];
        return Rgb(Byte(r), Byte(g), 0);
    });
}

std::vector<uint32_t> Cut(TPixelRows& rows, int32_t ncol)
{
    std::vector<TRGB> palette(static_cast<size_t>(ncol));
    const TCVMedianCutState state(rows, palette, ncol);
    return Hex(palette, static_cast<size_t>(state.GetBoxCount()));
}

TEST(MedianCut, OneColourIsOneBoxAndEverythingMapsToIt)
{
    TPixelRows rows(7, 5, [](int32_t, int32_t) { return Rgb(200, 100, 50); });
    std::vector<TRGB> palette(16, Rgb(1, 2, 3));
    const auto state = std::make_unique<TCVMedianCutState>(rows, palette, 16);
    ASSERT_EQ(state->GetBoxCount(), 1);
    EXPECT_EQ(state->GetBox(0).WeightedVariance, 0.0);
    EXPECT_EQ(Hex(palette[0]), 0xC86030u); // slices 25, 12, 6
    EXPECT_EQ(Hex(palette[1]), 0x010203u); // left as it was
    for (const TRGB c : {Rgb(200, 100, 50), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(7, 130, 250)})
        EXPECT_EQ(MedianCutFindIndex(*state, c), 0);
}

// Worked cuts. In each, the first box spans the whole cube; a channel whose pixels sit in one slice cannot
// be cut (the count reaches the box count before any score), and both halves are shrunk to their pixels.
TEST(MedianCut, WorkedCuts)
{
    struct Row
    {
        const char* why;
        std::vector<std::pair<int32_t, int32_t>> slices;
        int32_t ncol;
        std::vector<uint32_t> palette;
    };
    const Row rows[] = {
        // Red 0, 0, 0, 31: mean 7.75, search 4 .. 20; every cut there scores 3 / 1 * 7.75^2 and the first wins.
        {"two colours on one channel", {{0, 0}, {0, 0}, {0, 0}, {31, 0}}, 8, {0x000000u, 0xF80000u}},
        // Cutting red leaves green 0, 31, 31 (variance 640.67 / 4); cutting green leaves red 0, 0, 29
        // (560.67 / 4): green is cut although red is tried first. Upper box: red mean 29 / 3 -> 10 -> 80.
        {"the channel whose halves vary least", {{0, 0}, {0, 31}, {0, 31}, {29, 31}}, 2, {0x000000u, 0x50F800u}},
        // The four corners score 240.25 / 4 for red and for green alike: red wins, and each half keeps
        // green 0 and 31, mean 15.5 -> 16 -> 128.
        {"red before green on equal scores", {{0, 0}, {0, 31}, {31, 0}, {31, 31}}, 2, {0x008000u, 0xF88000u}},
        // Red is cut first (105.125 against 160.17); the upper box's green mean 14.5 rounds to the even 14.
        {"means round halves to even", {{0, 0}, {0, 0}, {31, 0}, {31, 29}}, 2, {0x000000u, 0xF87000u}},
        // A third box cuts that upper box on green (search 7 .. 22, the first slice scores best).
        {"the box of largest variance is cut next",
         {{0, 0}, {0, 0}, {31, 0}, {31, 29}},
         3,
         {0x000000u, 0xF80000u, 0xF8E800u}},
        // Every box has variance 0 after two cuts: splitting stops below NCol.
        {"splitting stops when nothing varies",
         {{0, 0}, {0, 0}, {31, 0}, {31, 29}},
         200,
         {0x000000u, 0xF80000u, 0xF8E800u}},
    };
    for (const Row& row : rows) {
        auto pixels = Pixels(row.slices);
        EXPECT_EQ(Cut(pixels, row.ncol), row.palette) << row.why;
    }
}

TEST(MedianCut, TheMapSendsEachCellToItsBoxAndOtherCellsToZero)
{
    auto rows = Pixels({{0, 0}, {0, 0}, {31, 0}, {31, 29}});
    std::vector<TRGB> palette(3);
    const TCVMedianCutState state(rows, palette, 3);
    EXPECT_EQ(state.FindIndex(Rgb(255, 235, 0)), 2); // cell (31, 29, 0)
    EXPECT_EQ(state.FindIndex(Rgb(250, 3, 7)), 1);   // cell (31, 0, 0)
    EXPECT_EQ(state.FindIndex(Rgb(7, 7, 7)), 0);     // cell (0, 0, 0)
    EXPECT_EQ(state.FindIndex(Rgb(255, 128, 0)), 0); // between the boxes
    const TBox& top = state.GetBox(2);
    EXPECT_EQ(top.Lower, (std::array<int32_t, 3>{31, 29, 0}));
    EXPECT_EQ(top.Upper, (std::array<int32_t, 3>{32, 30, 1}));
}

bool Inside(const TBox& box, const std::array<int32_t, 3>& cell)
{
    for (size_t c = 0; c < 3; ++c)
        if (cell[c] < box.Lower[c] || cell[c] >= box.Upper[c])
            return false;
    return true;
}

// On a picture of many colours: boxes are disjoint, shrunk to their pixels and hold every pixel once; each
// pixel maps to the box that holds its cell; each palette entry is the rounded mean slice of the pixels that
// map to it, computed here from the pixels themselves.
TEST(MedianCut, BoxesPaletteAndMapAgreeWithThePixels)
{
    TPixelRows rows(64, 64, qm::test::Gradient);
    for (const int32_t ncol : {2, 16, 127, 256}) {
        std::vector<TRGB> palette(static_cast<size_t>(ncol));
        const TCVMedianCutState state(rows, palette, ncol);
        ASSERT_EQ(state.GetBoxCount(), ncol);
        int64_t total = 0;
        for (int32_t i = 0; i < ncol; ++i) {
            const TBox& box = state.GetBox(i);
            total += box.Count;
            for (size_t c = 0; c < 3; ++c) {
                EXPECT_GT(box.Histogram[c][static_cast<size_t>(box.Lower[c])], 0);
                EXPECT_GT(box.Histogram[c][static_cast<size_t>(box.Upper[c] - 1)], 0);
            }
        }
        EXPECT_EQ(total, 64 * 64);

        std::vector<std::array<int64_t, 3>> sums(static_cast<size_t>(ncol), {0, 0, 0});
        std::vector<int64_t> counts(static_cast<size_t>(ncol), 0);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const TRGB c = rows.At(x, y);
                const std::array<int32_t, 3> cell{c.r >> 3, c.g >> 3, c.b >> 3};
                const int32_t index = state.FindIndex(c);
                ASSERT_TRUE(Inside(state.GetBox(index), cell)) << ncol << " boxes, pixel " << x << "," << y;
                for (int32_t other = 0; other < ncol; ++other)
                    ASSERT_TRUE(other == index || !Inside(state.GetBox(other), cell));
                for (size_t k = 0; k < 3; ++k)
                    sums[static_cast<size_t>(index)][k] += cell[k];
                ++counts[static_cast<size_t>(index)];
            }
        for (size_t i = 0; i < static_cast<size_t>(ncol); ++i) {
            ASSERT_GT(counts[i], 0);
            const auto level = [&](size_t k) {
                const double mean = static_cast<double>(sums[i][k]) / static_cast<double>(counts[i]);
                return static_cast<uint32_t>(std::nearbyint(mean)) << 3; // halves to even
            };
            EXPECT_EQ(Hex(palette[i]), (level(0) << 16) | (level(1) << 8) | level(2)) << ncol << " boxes, entry " << i;
        }
    }
}

// Pinned once the invariants above hold: the same cut on every build.
TEST(MedianCut, AFixedPictureGivesAFixedPalette)
{
    TPixelRows rows(64, 64, qm::test::Gradient);
    for (const auto& [ncol, fingerprint] : {std::pair<int32_t, uint32_t>{16, 3719415205u}, {256, 968190493u}}) {
        std::vector<TRGB> palette(static_cast<size_t>(ncol));
        const TCVMedianCutState state(rows, palette, ncol);
        EXPECT_EQ(qm::test::Fingerprint(palette, static_cast<size_t>(ncol)), fingerprint) << ncol;
    }
}

TEST(MedianCut, ATBitmapIsReadThroughItsRowsInAnyDepth)
{
    auto picture = qm::test::MakeBitmap(48, 40, qm::test::Gradient);
    auto rows24 = qm::test::MakeTBitmap(48, 40, qm::test::Gradient);
    std::vector<TRGB> fromPicture(32);
    std::vector<TRGB> from24(32);
    std::vector<TRGB> from32(32);
    auto a = CreateMedianCutQuantizer(*picture, fromPicture, 32);
    auto b = CreateMedianCutQuantizer(*rows24, from24, 32);
    EXPECT_EQ(Hex(from24, 32), Hex(fromPicture, 32));

    rows24->SetPixelFormat(pf32bit);
    auto c = CreateMedianCutQuantizer(*rows24, from32, 32);
    EXPECT_EQ(Hex(from32, 32), Hex(fromPicture, 32));
    EXPECT_EQ(rows24->GetPixelFormat(), pf32bit);
    for (const TRGB colour : {Rgb(0, 0, 0), Rgb(100, 60, 200), Rgb(252, 156, 17)})
        EXPECT_EQ(MedianCutFindIndex(*c, colour), MedianCutFindIndex(*a, colour));

    FreeMedianCutQuantizer(c);
    EXPECT_EQ(c, nullptr);
    FreeMedianCutQuantizer(c);
}

// Sizes are not cut to 16 bits: the white pixel in the last column of a 70,000-pixel row is counted.
TEST(MedianCut, WideRowsAreReadToTheirEnd)
{
    TPixelRows rows(70000, 1, [](int32_t x, int32_t) { return qm::test::Grey(x == 69999 ? 255 : 0); });
    EXPECT_EQ(Cut(rows, 4), (std::vector<uint32_t>{0x000000u, 0xF8F8F8u}));
}

TEST(MedianCut, AnEmptyPictureGivesOneBlackBox)
{
    TBitmap empty;
    std::vector<TRGB> palette(4, Rgb(9, 9, 9));
    auto state = CreateMedianCutQuantizer(empty, palette, 4);
    EXPECT_EQ(state->GetBoxCount(), 1);
    EXPECT_EQ(Hex(palette[0]), 0x000000u);
    EXPECT_EQ(Hex(palette[1]), 0x090909u);
    EXPECT_EQ(MedianCutFindIndex(*state, Rgb(1, 2, 3)), 0);
}

} // namespace
