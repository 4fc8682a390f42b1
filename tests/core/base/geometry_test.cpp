// Hit-testing geometry: rectangles, distances, angles, rotation, curves, polygons and the 45-degree constraint.
#include "core/base/geometry.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double pi = std::numbers::pi;

TEST(Rectangles, InclusiveBoundsAndCornerOrder)
{
    EXPECT_TRUE(_InRect(10, 10, 0, 0, 10, 10));
    EXPECT_FALSE(_InRect(5, 5, 10, 10, 0, 0)); // corners used as passed
    EXPECT_TRUE(_InRectO(5, 5, 10, 10, 0, 0));
    EXPECT_FALSE(_InRectO(11, 5, 10, 10, 0, 0));
    EXPECT_TRUE(_RectXRect(10, 10, 0, 0, 5, 5, 20, 20));
    EXPECT_TRUE(_RectXRect(0, 0, 10, 10, 10, 10, 20, 20)); // touching corners overlap
    EXPECT_FALSE(_RectXRect(0, 0, 10, 10, 11, 0, 20, 10));
    EXPECT_FALSE(_RectXRect(0, 0, 10, 10, 0, 11, 10, 20));
}

TEST(Rectangles, PositionOfOneRectangleInAnother)
{
    struct Row
    {
        std::array<int32_t, 4> b;
        int32_t expected;
    };
    const Row rows[] = {
        {{2, 2, 8, 8}, 2},     // inside
        {{5, 5, 15, 15}, 1},   // one corner inside
        {{-5, 2, 15, 8}, 0},   // a band through A with no corner inside counts as apart
        {{-5, 2, 5, 8}, 1},    // crosses the left edge
        {{20, 20, 30, 30}, 0}, // outside
        {{-5, -5, 15, 15}, 0}, // encloses A
    };
    for (const Row& row : rows)
        EXPECT_EQ(_RectPRect(0, 0, 10, 10, row.b[0], row.b[1], row.b[2], row.b[3]), row.expected) << row.b[0];
}

TEST(Rectangles, SetplimGrows)
{
    TRect r{5, 5, 6, 6};
    CVSetplim(r, 1, 9);
    CVSetplim(r, 8, 3);
    EXPECT_EQ(r, (TRect{1, 3, 8, 9}));
}

TEST(Distances, SegmentMeasuresToTheNearestPart)
{
    struct Row
    {
        int32_t x, y, x1, y1, x2, y2;
        double d;
    };
    const Row rows[] = {
        {0, 10, 0, 0, 10, 0, 10},     // beside the start
        {20, 0, 0, 0, 10, 0, 10},     // beyond the end: to the end point
        {-3, -4, 0, 0, 10, 0, 5},     // before the start
        {5, 3, 0, 0, 10, 0, 3},       // over the middle
        {3, 4, 0, 0, 0, 0, 5},        // degenerate segment
        {60000, 0, 0, 0, 10, 0, 1e6}, // far beyond the end reach
        {-50000, 0, 0, 0, 10, 0, 1e6},
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(_DistPoint2Seg(row.x, row.y, row.x1, row.y1, row.x2, row.y2), row.d) << row.x << "," << row.y;
}

TEST(Distances, FarPointsGiveTrueDistancesNotWrappedSquares)
{
    // 50,000 squared exceeds 32 bits; a wrapped square would give a wrong or NaN distance.
    EXPECT_DOUBLE_EQ(_DistPoint2Point(0, 0, 50000, 0), 50000.0);
    EXPECT_DOUBLE_EQ(_DistPoint2Point(-40000, 0, 40000, 60000), 100000.0);
    EXPECT_DOUBLE_EQ(_DistPoint2Seg(30000, 40000, 0, 0, 100000, 0), 40000.0);
    EXPECT_DOUBLE_EQ(_DistPoint2Line(0, 1, 0, 0, 0, 0), 1.0); // no line through one point: distance to it
    EXPECT_DOUBLE_EQ(_DistPoint2Line(0, 7, -5, 2, 5, 2), 5.0);
}

TEST(Distances, PolylineMapsItsPointsAndClosesOnRequest)
{
    const TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(0, 5, pts, 3, 0, 0, 0, 0, 1, 1, 1, false), 5.0);
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(2, 5, pts, 3, 0, 0, 0, 0, 1, 1, 1, true), std::sqrt(4.5));
    // Zoom 2 about origin (10, 0), shifted by (100, 0): the points become (80,0) (100,0) (100,20).
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(90, 3, pts, 3, 10, 0, 100, 0, 2, 2, 1, false), 3.0);
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(0, 0, pts, 0, 0, 0, 0, 0, 1, 1, 1, false), 1e6);
    // Halves of the mapped coordinates go to the even neighbour: 0.5 -> 0, 1.5 -> 2.
    const TPoint one[] = {{1, 0}, {3, 0}};
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(0, 0, one, 2, 0, 0, 0, 0, 0.5, 1, 1, false), 0.0);
}

TEST(Distances, ThickPolylineReachesAsFarAboveAsBelow)
{
    const TPoint pts[] = {{0, 0}, {100, 0}};
    const double below = _DistPoint2Polyline(50, 5, pts, 2, 0, 0, 0, 0, 1, 1, 6, false);
    const double above = _DistPoint2Polyline(50, -5, pts, 2, 0, 0, 0, 0, 1, 1, 6, false);
    EXPECT_DOUBLE_EQ(below, 2.0);
    EXPECT_DOUBLE_EQ(above, below);
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(50, -1, pts, 2, 0, 0, 0, 0, 1, 1, 3, false), 0.0);
}

TEST(Distances, BoxOutlineAndFilling)
{
    EXPECT_DOUBLE_EQ(CVDist2Box(5, 5, 0, 0, 10, 10, false, 1), 5.0);
    EXPECT_DOUBLE_EQ(CVDist2Box(5, 5, 0, 0, 10, 10, true, 1), 0.0);
    EXPECT_DOUBLE_EQ(CVDist2Box(13, 5, 0, 0, 10, 10, false, 1), 3.0);
    EXPECT_DOUBLE_EQ(CVDist2Box(13, 5, 0, 0, 10, 10, false, 4), 1.0); // copies shifted by up to 2
    EXPECT_DOUBLE_EQ(CVDist2Box(13, 5, 0, 0, 10, 10, false, -3), 2147483647.0);
}

TEST(Distances, EllipseOutlineNearItsRightmostPoint)
{
    for (int32_t dy : {-1, 0, 1})
        EXPECT_LE(CVDistPoint2Ellipse(100, 50 + dy, 0, 0, 100, 100, false, 1), 1.0) << dy;
    // The outline is the true ellipse: the centre is one radius away.
    EXPECT_DOUBLE_EQ(CVDistPoint2Ellipse(50, 50, 0, 0, 100, 100, false, 1), 50.0);
    EXPECT_EQ(CVDistPoint2Ellipse(50, 50, 0, 0, 100, 100, true, 1), 0.0);
    EXPECT_GT(CVDistPoint2Ellipse(120, 50, 0, 0, 100, 100, true, 1), 19.0);
    EXPECT_EQ(CVDistPoint2Ellipse(50, 50, 0, 0, 100, 100, false, -1), 2147483647.0);
}

// A thick outline reaches half its pen beyond its centre line, whatever the pen: the distance is the centre
// line's less half the pen, computed at once rather than over copies of the shape.
TEST(Distances, ThickShapesReachHalfTheirPenAtAnyWidth)
{
    // A flat ellipse 200 x 100: a point 30 right of its rightmost point and one 20 above its top.
    EXPECT_NEAR(CVDistPoint2Ellipse(230, 50, 0, 0, 200, 100, false, 1), 30.0, 1e-9);
    EXPECT_NEAR(CVDistPoint2Ellipse(100, -20, 0, 0, 200, 100, false, 1), 20.0, 1e-9);
    EXPECT_NEAR(CVDistPoint2Ellipse(230, 50, 0, 0, 200, 100, false, 21), 20.0, 1e-9);
    // Inside a filled one, or within the outline's outer half, is on it; outside, whole pixels.
    EXPECT_EQ(CVDistPoint2Ellipse(100, 50, 0, 0, 200, 100, true, 1), 0.0);
    EXPECT_EQ(CVDistPoint2Ellipse(205, 50, 0, 0, 200, 100, true, 11), 0.0);
    EXPECT_EQ(CVDistPoint2Ellipse(230, 50, 0, 0, 200, 100, true, 11), 25.0);
    // A near-diagonal point: the nearest point of x^2/100^2 + y^2/50^2 = 1 is found, not a vertex near it.
    const double d = CVDistPoint2Ellipse(100 + 80, 50 + 40, 0, 0, 200, 100, false, 1);
    EXPECT_GT(d, 0.0);
    EXPECT_LT(d, std::hypot(80.0 - 100 / std::sqrt(2.0), 40.0 - 50 / std::sqrt(2.0)));
    // A collapsed ellipse is its segment.
    EXPECT_DOUBLE_EQ(CVDistPoint2Ellipse(50, 7, 0, 0, 100, 0, false, 1), 7.0);
    // Pens of a billion and of 20,000: immediate, and every point within half the pen is on the shape.
    EXPECT_EQ(CVDistPoint2Ellipse(5000, 5000, 0, 0, 100, 100, false, 1000000000), 0.0);
    EXPECT_EQ(CVDist2Box(-5000, 5000, 0, 0, 100, 100, false, 1000000000), 0.0);
    const TPoint zigzag[] = {{0, 0}, {100, 50}, {200, 0}, {300, 50}};
    EXPECT_EQ(_DistPoint2Polyline(150, 9000, zigzag, 4, 0, 0, 0, 0, 1, 1, 20000, false), 0.0);
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(150, 11000, zigzag, 4, 0, 0, 0, 0, 1, 1, 20000, false),
                     _DistPoint2Polyline(150, 11000, zigzag, 4, 0, 0, 0, 0, 1, 1, 1, false) - 10000);
    // A diagonal thick line is as wide across as a level one: a round pen, not a square.
    const TPoint diagonal[] = {{0, 0}, {100, 100}};
    EXPECT_NEAR(_DistPoint2Polyline(60, 40, diagonal, 2, 0, 0, 0, 0, 1, 1, 20, false), std::sqrt(200.0) - 10, 1e-9);
    // Coordinates at the ends of 32 bits give distances, not wrapped sums.
    EXPECT_EQ(CVDistPoint2Ellipse(0, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true, 1), 0.0);
    EXPECT_GT(CVDistPoint2Ellipse(INT32_MAX, INT32_MAX, INT32_MIN, 0, INT32_MAX, 0, false, 3), 1e9);
    EXPECT_EQ(CVDist2Box(0, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true, INT32_MAX), 0.0);
}

TEST(Angles, ArcCosEndsGiveZero)
{
    EXPECT_EQ(CVArcCos(1), 0.0);
    EXPECT_EQ(CVArcCos(-1), 0.0);
    EXPECT_DOUBLE_EQ(CVArcCos(0), pi / 2);
    EXPECT_DOUBLE_EQ(CVArcCos(0.5), pi / 3);
    EXPECT_EQ(CVArcCos(1.0000000001), 0.0); // rounding just past an end is not a domain error
}

TEST(Angles, BetweenVectorsAndDirections)
{
    EXPECT_DOUBLE_EQ(CVAngle(0, 0, 10, 0, 10, 10), pi / 2);
    EXPECT_EQ(CVAngle(0, 0, 0, 0, 10, 10), 0.0);
    struct Row
    {
        int32_t dx, dy;
        double angle;
    };
    const Row rows[] = {
        {10, -10, pi / 4},
        {-10, 10, 5 * pi / 4},
        {-10, -10, 3 * pi / 4},
        {10, 10, 7 * pi / 4},
        {0, -3, pi / 2},
        {0, 3, 3 * pi / 2},
        {-3, 0, pi},
        {3, 0, 0},
        {0, 0, 0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(CVAngle2(0, 0, row.dx, row.dy), row.angle, 1e-12) << row.dx << "," << row.dy;
}

TEST(Angles, TriangleAngleAtTheMiddlePoint)
{
    EXPECT_NEAR(CVAngle3(0, 10, 0, 0, 10, 0), pi / 2, 1e-12);     // orientation +1 keeps the angle
    EXPECT_NEAR(CVAngle3(10, 0, 0, 0, 0, 10), 3 * pi / 2, 1e-12); // -1 takes the outer angle
    EXPECT_EQ(CVAngle3(0, 0, 5, 0, 10, 0), 0.0);                  // straight line: cosine -1 gives 0
    EXPECT_EQ(CVAngle3(0, 0, 10, 0, 5, 0), 0.0);                  // C folded back between A and B: orientation 0
    EXPECT_NEAR(CVAngle3(0, 0, 10, 0, -5, 0), 2 * pi, 1e-12);     // C behind A: -1
}

TEST(Rotation, QuarterTurnCounterClockwiseOnScreen)
{
    int32_t x = 11, y = 20;
    CVRotatePoint(x, y, 90, 10, 20);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 19);
    std::vector<TPoint> pts = {{11, 20}, {10, 22}};
    CVRotatePoints(pts, 180, 10, 20);
    EXPECT_EQ(pts[0], (TPoint{9, 20}));
    EXPECT_EQ(pts[1], (TPoint{10, 18}));
}

TEST(Bezier, PointsStartAfterP0AndEndAtP3)
{
    std::array<TPoint, 4> pts{};
    CVBezier2D4Controls({0, 0}, {0, 0}, {100, 100}, {100, 100}, pts, 4);
    EXPECT_EQ(pts[3], (TPoint{100, 100}));
    // t = 0.25: 3t^2 - 3t^3 + t^3 = 0.15625 of 100 -> 16 (15.625)
    EXPECT_EQ(pts[0], (TPoint{16, 16}));
    EXPECT_EQ(pts[1], (TPoint{50, 50}));
    std::array<TPoint, 2> small{};
    CVBezier2D4Controls({0, 0}, {0, 0}, {100, 100}, {100, 100}, small, 4); // a short array is not overrun
    EXPECT_EQ(small[1], (TPoint{50, 50}));
}

TEST(Polygons, EvenOddRule)
{
    const std::vector<TPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(CVISPointInPoly(5, 5, square));
    EXPECT_FALSE(CVISPointInPoly(10, 5, square));
    EXPECT_TRUE(CVISPointInPoly(0, 5, square));
    EXPECT_FALSE(CVISPointInPoly(5, 5, {}));
    EXPECT_TRUE(CVISPointInPoly2(25, 25, square.data(), 4, 0, 0, 0, 0, 3, 3));
    EXPECT_FALSE(CVISPointInPoly2(25, 25, square.data(), 4, 0, 0, 0, 0, 2, 2));
    EXPECT_TRUE(CVISPointInPoly2(105, 5, square.data(), 4, 0, 0, 100, 0, 1, 1));
    EXPECT_FALSE(CVISPointInPoly2(5, 5, square.data(), 0, 0, 0, 0, 0, 1, 1));
}

TEST(DrawingConstraint, SnapsToAxesAndDiagonals)
{
    struct Row
    {
        int32_t x, y, ex, ey;
    };
    const Row rows[] = {
        {3, 100, 0, 100},                         // steep: vertical
        {100, 3, 100, 0},                         // flat: horizontal
        {50, 40, 50, 50},                         // right and down: Y grows to the diagonal
        {40, 50, 50, 50},   {-50, -40, -40, -40}, // left and up: X moves toward the anchor
        {-50, 40, -50, 50},                       // left and down
        {-40, 50, -50, 50}, {50, -40, 50, -50},   // right and up
        {40, -50, 50, -50},
    };
    for (const Row& row : rows) {
        int32_t x = row.x, y = row.y;
        _CastPolySelCC(0, 0, x, y);
        EXPECT_EQ((TPoint{x, y}), (TPoint{row.ex, row.ey})) << row.x << "," << row.y;
    }
}

} // namespace
