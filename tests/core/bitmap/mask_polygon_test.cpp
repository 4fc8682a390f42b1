// The mask's polygon fill: exact pixels of the edge stepping, separators, the box, and far-away coordinates.
#include "core/bitmap/mask.h"

#include "mask_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using qm::test::BoxOf;
using qm::test::kEmptyBox;
using qm::test::MakeMask;
using qm::test::MaskRows;
using qm::test::TBox;

namespace {

using Rows = std::vector<std::string>;
// An x of this value marks the end of a polygon; the y beside it is ignored.
constexpr int32_t kSep = TCVMask::PolygonSeparatorX;

// Draws into a new mask, so the rows show this polygon alone. A one-bit mask needs value 1, since
// 255 would clear its pixels. With no points the result is a blank mask, which other tests use for
// comparison.
Rows Filled(int32_t width, int32_t height, const std::vector<TPoint>& points, int32_t bits = 8, int32_t value = 255)
{
    TCVMask mask;
    mask.AllocateBits(width, height, bits);
    mask.DrawPolygon(value, points.data(), static_cast<int32_t>(points.size()));
    return MaskRows(mask);
}

// A polygon's far edges are exclusive while the box is inclusive: x from 2 to 6 selects columns 2
// to 5, and the box ends at 5.
TEST(MaskPolygon, SquareFillsItsTopLeftCornerUpToTheExclusiveFarEdges)
{
    TCVMask mask;
    mask.AllocateBits(10, 10, 8);
    const TPoint square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    mask.DrawPolygon(255, square, 4);
    int32_t selected = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            if (mask.GetPixel(x, y) != 0) {
                ++selected;
                EXPECT_EQ(mask.GetPixel(x, y), 255);
                EXPECT_TRUE(x >= 2 && x <= 5 && y >= 2 && y <= 5) << x << "," << y;
            }
    // The loop only shows that selected pixels lie inside the four by four block; the count of 16
    // shows that none of the block is left out.
    EXPECT_EQ(selected, 16);
    EXPECT_EQ(BoxOf(mask), (TBox{2, 2, 5, 5}));
    EXPECT_FALSE(mask.Full);
}

// Each case pins how edges step from row to row: the exact column rounded to the nearest one, a half rounded
// toward the edge's upper end; left edges inclusive, right edges exclusive, the bottom row left out.
struct StepCase
{
    const char* name;
    std::vector<TPoint> points;
    // The expected picture also gives the size of the mask to draw in.
    Rows rows;
};

TEST(MaskPolygon, EdgeSteppingGivesTheseExactPixels)
{
    // In the first case the slanted edge is at column 0 in row 0, so that row is empty; row 1 ends
    // before column 2 and row 2 before column 3; row 3 is the excluded bottom. In the bow tie, row
    // 4 has crossings at 0, 4, 4 and 8, and below it the diagonals have changed places, so the
    // crossings need sorting again. In the last case the link between the outer and inner outlines
    // is walked both ways and cancels out.
    const StepCase cases[] = {
        {"slope 5/3 right: 1.67 -> 2, 3.33 -> 3", {{0, 0}, {5, 3}, {0, 3}}, {"......", "##....", "###...", "......"}},
        {"slope 5/3 left: 3.33 -> 3, 1.67 -> 2", {{5, 0}, {0, 3}, {5, 3}}, {"......", "...##.", "..###.", "......"}},
        {"halves: 3.5 -> 3 going right, 3.5 -> 4 going left",
         {{1, 0}, {6, 2}, {1, 4}},
         {"........", ".##.....", ".#####..", ".###....", "........"}},
        {"triangle with whole steps",
         {{0, 0}, {6, 3}, {0, 6}},
         {"......", "##....", "####..", "######", "####..", "##....", "......"}},
        {"crossing edges stay sorted (even-odd bow tie)",
         {{0, 0}, {8, 8}, {8, 0}, {0, 8}},
         {"..........", "#......#..", "##....##..", "###..###..", "########..", "###..###..", "##....##..",
          "#......#..", "..........", ".........."}},
        {"hole by winding back inside",
         {{0, 0}, {6, 0}, {6, 5}, {0, 5}, {0, 0}, {2, 1}, {2, 4}, {4, 4}, {4, 1}, {2, 1}},
         {"######", "##..##", "##..##", "##..##", "######"}},
    };
    for (const StepCase& c : cases) {
        const int32_t w = static_cast<int32_t>(c.rows[0].size());
        const int32_t h = static_cast<int32_t>(c.rows.size());
        EXPECT_EQ(Filled(w, h, c.points), c.rows) << c.name;
        // Both depths must give the same shape, whichever way the pixels are stored.
        EXPECT_EQ(Filled(w, h, c.points, 1, 1), c.rows) << c.name << " (1-bit)";
    }
}

TEST(MaskPolygon, SeparatorsSplitPolygonsAndAreNeverVertices)
{
    TCVMask mask;
    mask.AllocateBits(12, 4, 1);
    // A separator's y would stretch the first square to row 99 if it were a vertex.
    const TPoint points[] = {{1, 1}, {3, 1},  {3, 3},  {1, 3}, {kSep, 99},  {kSep, 0},
                             {7, 0}, {10, 0}, {10, 2}, {7, 2}, {kSep, kSep}};
    mask.DrawPolygon(1, points, 11);
    EXPECT_EQ(MaskRows(mask), (Rows{".......###..", ".##....###..", ".##.........", "............"}));
    // One box spans everything drawn by the call: columns 1 and 2 of the first square and columns
    // 7 to 9 of the second.
    EXPECT_EQ(BoxOf(mask), (TBox{1, 0, 9, 2}));
}

TEST(MaskPolygon, AZeroAreaPolygonLeavesAnEmptyMaskEmptyAndKeepsAnyOtherBox)
{
    TCVMask mask;
    mask.AllocateBits(10, 10, 8);
    // Two points close into an edge walked there and back. Both crossings of a row fall on the
    // same column, so the span between them is empty.
    const TPoint line[] = {{1, 1}, {8, 8}};
    mask.DrawPolygon(255, line, 2);
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_EQ(MaskRows(mask), Filled(10, 10, {}));

    // A square followed by a degenerate polygon in the same call keeps the square's box.
    const TPoint points[] = {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {kSep, 0}, {7, 7}, {9, 7}};
    mask.DrawPolygon(255, points, 7);
    // The second polygon is a flat line on row 7. Growing the box by its vertices instead of by
    // drawn pixels would have stretched it there.
    EXPECT_EQ(BoxOf(mask), (TBox{2, 2, 3, 3}));

    // Outside the mask nothing is drawn and the box stays too.
    const TPoint outside[] = {{-20, -20}, {-10, -20}, {-10, -10}};
    mask.DrawPolygon(255, outside, 3);
    EXPECT_EQ(BoxOf(mask), (TBox{2, 2, 3, 3}));
}

TEST(MaskPolygon, AClearingPolygonNeitherGrowsTheBoxNorSpoilsAnEmptyOne)
{
    TCVMask mask;
    MakeMask(mask, {"#####", "#####", "#####"}, 8, 255);
    const TPoint square[] = {{1, 0}, {3, 0}, {3, 2}, {1, 2}};
    // Clearing columns 1 and 2 of the top two rows leaves the box as it was; it may be larger than
    // the selection but must not miss a selected pixel.
    mask.DrawPolygon(0, square, 4);
    EXPECT_EQ(MaskRows(mask), (Rows{"#..##", "#..##", "#####"}));
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 4, 2}));

    TCVMask empty;
    empty.AllocateBits(5, 3, 8);
    empty.DrawPolygon(0, square, 4);
    // Clearing pixels of an empty mask must not give it a box, or it would no longer count as
    // empty.
    EXPECT_EQ(BoxOf(empty), kEmptyBox);
}

TEST(MaskPolygon, FullFollowsTheDrawnPixels)
{
    TCVMask mask;
    mask.AllocateBits(4, 4, 8);
    const TPoint cover[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    mask.DrawPolygon(255, cover, 4);
    // AllocateBits leaves Full false, so drawing has to raise the flag and not merely keep it.
    // Drawing 200 over the same pixels lowers it again, as 200 is not the maximum.
    EXPECT_TRUE(mask.Full);
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 3, 3}));
    mask.DrawPolygon(200, cover, 4);
    EXPECT_FALSE(mask.Full);
}

TEST(MaskPolygon, ValuesOtherThanOneClearAOneBitMask)
{
    TCVMask mask;
    mask.AllocateBits(4, 2, 1);
    // Fill takes 255 as selected at one bit, but DrawPolygon sets bits only for the value 1. The
    // same 255 therefore clears columns 0 and 1 here.
    mask.Fill(255);
    const TPoint left[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    mask.DrawPolygon(255, left, 4);
    EXPECT_EQ(MaskRows(mask), (Rows{"..##", "..##"}));
    EXPECT_FALSE(mask.Full);
}

// A deterministic star-like polygon with slopes of every kind, some vertices far above the top.
std::vector<TPoint> OddPolygon(int32_t shiftY)
{
    // The highest vertex is at -57 and the lowest at 40. A shift of 60 puts them at 3 and 100, so
    // no row is cut off in a mask 100 rows high.
    const TPoint base[] = {{3, -57}, {17, 13}, {9, 7}, {-4, 31}, {25, -3}, {11, 40}, {-9, -20}, {30, 22}, {0, 0}};
    std::vector<TPoint> points;
    for (const TPoint& p : base)
        points.push_back({p.X, p.Y + shiftY});
    return points;
}

TEST(MaskPolygon, RowsBelowAFarTopMatchTheSameRowsDrawnFromTheTop)
{
    // The fill jumps straight to the first row inside the mask; it must land where stepping row by row lands.
    const Rows clipped = Filled(24, 24, OddPolygon(0));
    const Rows whole = Filled(24, 100, OddPolygon(60));
    // Row y of the cut drawing is row y + 60 of the shifted one: row 0 against row 60, row 23
    // against row 83.
    for (size_t y = 0; y < clipped.size(); ++y)
        EXPECT_EQ(clipped[y], whole[y + 60]) << "row " << y;
    // Two blank pictures would also match, so the drawing must have selected something.
    EXPECT_NE(clipped, Filled(24, 24, {}));
}

TEST(MaskPolygon, CoordinatesAtTheEndsOfTheIntegerRangeFillTheMask)
{
    TCVMask mask;
    mask.AllocateBits(10, 10, 8);
    // The left edge spans 4294967295 rows, more than an int32_t can hold, so its height has to be
    // worked out in a wider type. In rows 0 to 9 the right edge is far beyond column 9, so every
    // pixel is covered. Both ends of the range are real coordinates here, so the separator must be
    // another value.
    const TPoint huge[] = {{INT_MIN, INT_MIN}, {INT_MAX, 0}, {INT_MIN, INT_MAX}};
    mask.DrawPolygon(255, huge, 3);
    EXPECT_TRUE(mask.Full);
    EXPECT_EQ(BoxOf(mask), (TBox{0, 0, 9, 9}));

    TCVMask thin;
    thin.AllocateBits(10, 10, 1);
    // The sides lie far outside the mask and are cut to columns 0 to 9, while the rows keep the
    // usual rule: 4 and 5 are filled and 6 is excluded.
    const TPoint sliver[] = {{INT_MIN, 4}, {INT_MAX, 4}, {INT_MAX, 6}, {INT_MIN, 6}};
    thin.DrawPolygon(1, sliver, 4);
    EXPECT_EQ(MaskRows(thin)[3], "..........");
    EXPECT_EQ(MaskRows(thin)[4], "##########");
    EXPECT_EQ(MaskRows(thin)[5], "##########");
    EXPECT_EQ(MaskRows(thin)[6], "..........");
    EXPECT_EQ(BoxOf(thin), (TBox{0, 4, 9, 5}));
}

TEST(MaskPolygon, NoPointsOrNoBitsDrawNothing)
{
    TCVMask mask;
    mask.AllocateBits(3, 3, 8);
    // A null pointer is accepted along with a count of zero.
    mask.DrawPolygon(255, nullptr, 0);
    const TPoint only[] = {{kSep, 0}, {kSep, 1}};
    mask.DrawPolygon(255, only, 2);
    EXPECT_TRUE(mask.IsEmpty());

    TCVMask none;
    const TPoint square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // A mask without bits ignores the polygon and does not gain a box.
    none.DrawPolygon(255, square, 4);
    EXPECT_TRUE(none.IsEmpty());
}

} // namespace
