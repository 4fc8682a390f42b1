// Polygon copies between class-library bitmaps: growing the destination, only pixels inside the polygon, break
// markers, too few points, and indexed destinations.
#include "processing/geometry/polygon_copies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// An entry with this X ends one sub-polygon and starts the next; it is a separator, not a corner.
constexpr TPoint kBreak{0xFFFFF, 0};

// A 24-bit bitmap whose pixel (x, y) encodes its own position.
void FillWithPositions(TBitmap& b, int32_t width, int32_t height)
{
    // Positions are stored in single bytes, so width and height must not exceed 256 or they would
    // repeat. The constant 200 in the third byte tells a copied pixel from a cleared one, even at
    // (0, 0).
    b.SetPixelFormat(pf24bit);
    b.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
        }
}

void FillSolid(TBitmap& b, int32_t width, int32_t height, uint8_t value)
{
    b.SetPixelFormat(pf24bit);
    b.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                b.ScanLine(y)[3 * x + c] = value;
}

enum class TSide
{
    Inside,
    Outside,
    OnEdge
};

// Where the pixel centre (x + 0.5, y + 0.5) lies for the triangle, by the same-side test. Centres on an edge
// belong to one side or the other by the fill's half-open rule, which this reference does not restate.
TSide SideOfTriangle(const TPoint (&t)[3], int32_t x, int32_t y)
{
    // The cross product's sign tells on which side of an edge the centre lies. Three equal signs
    // mean inside, whichever way the corners run. For (0, 0), (20, 0), (10, 30) and pixel (10, 10)
    // the products are 210, 180 and 210, so signs is 3.
    const double px = x + 0.5, py = y + 0.5;
    int signs = 0;
    for (int i = 0; i < 3; ++i) {
        const TPoint& a = t[i];
        const TPoint& b = t[(i + 1) % 3];
        const double cross = (b.X - a.X) * (py - a.Y) - (b.Y - a.Y) * (px - a.X);
        signs += cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    }
    if (signs == 3 || signs == -3)
        return TSide::Inside;
    // A sum of 2 or -2 needs one zero and two equal signs, which is a centre on the edge itself. A
    // centre on an edge's extension beyond the triangle has opposite signs besides the zero and
    // counts as outside.
    return signs == 2 || signs == -2 ? TSide::OnEdge : TSide::Outside;
}

TEST(CopyPolygonToPoint, GrowsTheDestinationAndCopiesOnlyThePixelsInsideTheMovedPolygon)
{
    TBitmap source, dest;
    FillWithPositions(source, 50, 50);
    FillSolid(dest, 5, 5, 9);
    const TPoint triangle[] = {{10, 10}, {30, 10}, {20, 40}};
    _CopyPolygonToPoint(source, triangle, 3, dest, {0, 0});
    ASSERT_EQ(dest.GetWidth(), 20);
    ASSERT_EQ(dest.GetHeight(), 30);
    // The polygon's box starts at (10, 10) and goes to (0, 0), so every corner moves by -10 both
    // ways and a copied pixel holds its own position plus 10.
    const TPoint moved[3] = {{0, 0}, {20, 0}, {10, 30}};
    int32_t inside = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const uint8_t* p = dest.ScanLine(y) + 3 * x;
            const TSide side = SideOfTriangle(moved, x, y);
            if (side == TSide::OnEdge)
                continue;
            if (side == TSide::Inside) {
                ++inside;
                ASSERT_EQ(p[0], x + 10) << x << "," << y;
                ASSERT_EQ(p[1], y + 10);
            } else if (x < 5 && y < 5) {
                ASSERT_EQ(p[0], 9) << "kept outside the polygon at " << x << "," << y;
            } else {
                ASSERT_EQ(p[2], 0) << "new area stays clear at " << x << "," << y;
            }
        }
    // The triangle's area is 20 x 30 / 2 = 300, so this bound makes sure that the loop really
    // compared inside pixels.
    EXPECT_GT(inside, 250);
    EXPECT_TRUE(dest.GetModified());
}

TEST(CopyPolygonToPoint, EachSubPolygonIsCopiedThroughTheSameBox)
{
    TBitmap source, dest;
    FillWithPositions(source, 40, 40);
    FillSolid(dest, 40, 40, 0);
    // Two squares; the box is (2, 2)-(20, 12), moved to (0, 20).
    const TPoint points[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}, kBreak, {16, 8}, {20, 8}, {20, 12}, {16, 12}};
    _CopyPolygonToPoint(source, points, 9, dest, {0, 20});
    // The common box moves everything by (-2, +18), so source pixel (16, 8) lands at (14, 26).
    // With a box of its own the second square would land on the first at (0, 20).
    const auto at = [&](int32_t x, int32_t y) { return dest.ScanLine(y) + 3 * x; };
    EXPECT_EQ(at(0, 20)[0], 2);
    EXPECT_EQ(at(3, 23)[1], 5);
    EXPECT_EQ(at(14, 26)[0], 16);
    EXPECT_EQ(at(17, 29)[1], 11);
    EXPECT_EQ(at(8, 24)[2], 0) << "between the squares nothing is copied";
    EXPECT_EQ(at(4, 20)[2], 0) << "the far edge is not part of the square";
    EXPECT_EQ(dest.GetWidth(), 40) << "the destination never shrinks";
}

TEST(CopyPointToPolygon, CopiesTheAreaAtTheOriginIntoThePolygon)
{
    TBitmap source, dest;
    FillWithPositions(source, 30, 30);
    FillSolid(dest, 8, 8, 1);
    const TPoint square[] = {{4, 4}, {12, 4}, {12, 10}, {4, 10}};
    _CopyPointToPolygon(source, square, 4, dest, {20, 1});
    ASSERT_EQ(dest.GetWidth(), 12);
    ASSERT_EQ(dest.GetHeight(), 10);
    // The box's corner (4, 4) takes the pixel at the origin (20, 1), so the last pixel (11, 9)
    // comes from (27, 6).
    for (int32_t y = 4; y < 10; ++y)
        for (int32_t x = 4; x < 12; ++x) {
            const uint8_t* p = dest.ScanLine(y) + 3 * x;
            ASSERT_EQ(p[0], x - 4 + 20) << x << "," << y;
            ASSERT_EQ(p[1], y - 4 + 1);
        }
    EXPECT_EQ(dest.ScanLine(3)[3 * 4], 1) << "outside the polygon";
    EXPECT_EQ(dest.ScanLine(2)[3 * 2], 1);
}

TEST(PolygonCopies, TooFewPointsOrOnlyMarkersDoNothing)
{
    TBitmap source, dest;
    FillWithPositions(source, 10, 10);
    FillSolid(dest, 4, 4, 3);
    // The box of these two points reaches (9, 9), so a copy that went ahead would enlarge the 4 x
    // 4 destination and fail the size checks below.
    const TPoint two[] = {{0, 0}, {9, 9}};
    _CopyPointToPolygon(source, two, 2, dest, {0, 0});
    _CopyPolygonToPoint(source, two, 2, dest, {0, 0});
    const TPoint markers[] = {kBreak, kBreak, kBreak};
    _CopyPolygonToPoint(source, markers, 3, dest, {0, 0});
    // A marker among the first points does not count as a corner of the box.
    const TPoint early[] = {{1, 1}, kBreak, {3, 1}, {3, 3}, {1, 3}};
    _CopyPointToPolygon(source, early, 5, dest, {5, 5});
    EXPECT_EQ(dest.GetWidth(), 4);
    EXPECT_EQ(dest.GetHeight(), 4);
    EXPECT_EQ(dest.ScanLine(0)[0], 3);
    EXPECT_EQ(dest.ScanLine(1)[3], 3) << "a one-point sub-polygon covers nothing";
    // The box starts at (1, 1), so pixel (2, 2) reads source column 2 - 1 + 5 = 6.
    EXPECT_EQ(dest.ScanLine(2)[3 * 2], 6) << "the triangle after the break is copied from the origin's area";
}

TEST(CopyPolygonBitmap, DrawsTheWholeSourceOnlyInsideThePolygon)
{
    TBitmap source, dest;
    FillSolid(source, 6, 6, 250);
    dest.SetPixelFormat(pf8bit);
    dest.SetSize(12, 12);
    const TPoint square[] = {{5, 5}, {9, 5}, {9, 9}, {5, 9}};
    // The source covers pixels 2 to 7 each way and the polygon 5 to 8, so only 5 to 7 is drawn.
    // The checks below take one pixel from that overlap's start and end and others that miss the
    // source or the polygon.
    _CopyPolygonBitmap(dest, source, 2, 2, square, 4);
    TRGBQuad table[256];
    dest.GetColorTable(0, 256, table);
    // An 8-bit pixel is an index, so it is looked up in the destination's colour table. The table
    // need not hold 250 exactly, hence the lower bound of 240.
    const auto colour = [&](int32_t x, int32_t y) { return table[dest.ScanLine(y)[x]]; };
    EXPECT_GE(colour(5, 5).rgbRed, 240) << "the nearest entry of the table";
    EXPECT_GE(colour(7, 7).rgbGreen, 240);
    EXPECT_EQ(colour(8, 8).rgbRed, 0) << "its source pixel (6, 6) lies past the source's edge";
    EXPECT_EQ(colour(3, 3).rgbRed, 0) << "outside the polygon";
    EXPECT_EQ(colour(9, 9).rgbRed, 0) << "the far edge";
}

} // namespace
