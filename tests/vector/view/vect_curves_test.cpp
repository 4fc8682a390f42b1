// Text-curve shapes and polyline vertices.
#include "vector/view/corvane_vect.h"

#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

using qm::test::MakeVect;

// Checks how a text object's curve is filled from a named shape or from a polyline, and how a
// polyline's vertices follow its box. The points of a curve built from a polyline are fractions of
// the polyline's base box, while polyline vertices are whole numbers mapped from that base box
// into the current rectangle. Each test adds its own objects to a fresh view and reads the results
// back through their handles.
struct TShapeCase
{
    TCVTextCurve Shape;
    bool Inverted;
    size_t Count;
    TDPoint First;
    TDPoint Last;
};

TEST(VectCurves, ShapesGiveTheirPoints)
{
    // Ellipse and arc: (sin t / 2 + 0.5, cos t / 2 + 0.5), one degree apart, the end reached or passed.
    const TShapeCase cases[] = {
        {cvcNone, false, 0, {}, {}},
        {cvcVertical, false, 2, {0.5, 1.0}, {0.5, 0.0}},
        {cvcVertical, true, 2, {0.5, 0.0}, {0.5, 1.0}},
        {cvcHorizontal, false, 2, {1.0, 0.5}, {0.0, 0.5}},
        {cvcHorizontal, true, 2, {0.0, 0.5}, {1.0, 0.5}},
        {cvcEllipse, false, 361, {0.5, 1.0}, {0.5, 1.0}},
        {cvcArc, false, 181, {0.0, 0.5}, {1.0, 0.5}},
        {cvcArc, true, 181, {1.0, 0.5}, {0.0, 0.5}},
        {cvcCosine, false, 361, {1.0 / 360, 1.0}, {361.0 / 360, 1.0}},
    };
    for (const TShapeCase& c : cases) {
        auto v = MakeVect();
        const int32_t h = v->AddNewObject(cvkTEXT, TRect{0, 0, 99, 99}, clBlack);
        // Gives the object a curve beforehand, so the counts below also show that setting a shape
        // replaces the old points, down to none for cvcNone.
        v->SetObjTextCurve(h, 0.3, 0.3);
        const int32_t updates = v->Updates;
        v->SetObjTextCurveShape(h, c.Shape, 0.0, c.Inverted);
        EXPECT_EQ(v->Updates, updates + 1);
        const std::vector<TDPoint>& points = v->GetObj(h)->CurvePoints;
        ASSERT_EQ(points.size(), c.Count) << int(c.Shape) << " " << c.Inverted;
        // front() and back() are undefined on an empty vector, so the case without points stops
        // here.
        if (c.Count == 0)
            continue;
        EXPECT_NEAR(points.front().X, c.First.X, 1e-9) << int(c.Shape);
        EXPECT_NEAR(points.front().Y, c.First.Y, 1e-9) << int(c.Shape);
        // Looser than at the start, yet one degree too many would still show: it moves the
        // ellipse's X or the arc's Y by sin(1°) / 2, about 0.0087.
        EXPECT_NEAR(points.back().X, c.Last.X, 2e-4) << int(c.Shape);
        EXPECT_NEAR(points.back().Y, c.Last.Y, 2e-4) << int(c.Shape);
    }
}

TEST(VectCurves, PhaseTurnsTheStartAndHugePhasesStillEnd)
{
    auto v = MakeVect();
    const int32_t h = v->AddNewObject(cvkTEXT, TRect{0, 0, 99, 99}, clBlack);
    v->SetObjTextCurveShape(h, cvcEllipse, 90.0, false);
    const TDPoint first = v->GetObj(h)->CurvePoints.front();
    EXPECT_NEAR(first.X, 1.0, 1e-9);
    EXPECT_NEAR(first.Y, 0.5, 1e-9);
    // Near 10^15 radians a one-degree step no longer changes the angle, while a whole turn still does.
    v->SetObjTextCurveShape(h, cvcEllipse, 5.7e16, false);
    // Doubles near 10^15 lie 0.125 apart, so adding 0.017 is lost and the angle never reaches its
    // end; the count of 400 shows that the number of points is bounded as well.
    EXPECT_EQ(v->GetObj(h)->CurvePoints.size(), 400u);
}

TEST(VectCurves, CurveFromPolylineIsNormalisedToItsBaseBox)
{
    auto v = MakeVect();
    const int32_t poly = v->AddNewObject(cvkPOLYLINE, TRect{0, 0, 0, 0}, clBlack);
    // The base box is 20 wide and 40 high, so (30, 20) becomes (20 / 20, 0 / 40) = (1, 0).
    v->SetObjPolylinePoints(poly, {{10, 20}, {30, 20}, {30, 60}});
    const int32_t text = v->AddNewObject(cvkTEXT, TRect{0, 0, 9, 9}, clBlack);
    v->SetObjTextCurveFromPolyline(text, poly);
    const std::vector<TDPoint> expected = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}};
    EXPECT_EQ(v->GetObj(text)->CurvePoints, expected);
    // A side without extent puts the points in the middle along it; no vertices give no points.
    struct TFlatCase
    {
        const char* What;
        std::vector<TPoint> Vertices;
        std::vector<TDPoint> Expected;
    };
    const TFlatCase flat[] = {
        {"one vertex", {{7, 9}}, {{0.5, 0.5}}},
        {"a horizontal line", {{10, 5}, {30, 5}}, {{0.0, 0.5}, {1.0, 0.5}}},
        {"a vertical line", {{4, 8}, {4, 0}}, {{0.5, 1.0}, {0.5, 0.0}}},
        {"no vertices", {}, {}},
    };
    for (const TFlatCase& c : flat) {
        // The same two objects serve every case, so each call must replace the earlier vertices
        // and curve, not add to them.
        v->SetObjPolylinePoints(poly, c.Vertices);
        v->SetObjTextCurveFromPolyline(text, poly);
        EXPECT_EQ(v->GetObj(text)->CurvePoints, c.Expected) << c.What;
    }
    // A refused text or polyline handle changes nothing.
    v->SetObjPolylinePoints(poly, {{0, 0}, {10, 10}});
    v->SetObjTextCurveFromPolyline(text, poly);
    // A copy, because a reference would compare the live points with themselves.
    const std::vector<TDPoint> kept = v->GetObj(text)->CurvePoints;
    for (const auto& [target, source] : {std::pair{kNoObject, poly}, std::pair{text, kNoObject2}}) {
        v->SetObjTextCurveFromPolyline(target, source);
        EXPECT_EQ(v->GetObj(text)->CurvePoints, kept);
    }
}

TEST(VectCurves, PolylineVerticesGrowTheBoxAndFollowIt)
{
    auto v = MakeVect();
    const int32_t h = v->AddNewObject(cvkPOLYLINE, TRect{0, 0, 0, 0}, clBlack);
    v->SetObjPolylinePoints(h, {{10, 20}, {10, 20}, {30, 10}, {20, 40}});
    EXPECT_EQ(v->GetObjPolylinePointsCount(h), 3) << "a repeated vertex is dropped";
    EXPECT_EQ(v->GetObjRect(h), (TRect{10, 10, 30, 40}));
    EXPECT_EQ(v->GetObj(h)->PolylineBaseBox, (TRect{10, 10, 30, 40}));
    // The box doubled: vertices scale from the base box, rounded half to even.
    v->SetObjRect(h, TRect{10, 10, 50, 70});
    TPoint p;
    // Index 2 is (20, 40), counted after the repeat was dropped: 10 + 10 * 40 / 20 = 30 and 10 +
    // 30 * 60 / 30 = 70.
    ASSERT_TRUE(v->GetObjPolylinePoints(h, 2, p));
    EXPECT_EQ(p, (TPoint{30, 70}));
    // This still maps from the base box, not from the doubled one, so rounding does not build up
    // over successive resizes.
    v->SetObjRect(h, TRect{0, 0, 5, 3});
    ASSERT_TRUE(v->GetObjPolylinePoints(h, 0, p));
    EXPECT_EQ(p, (TPoint{0, 1})) << "(20 - 10) * 3 / 30 = 1";
    ASSERT_TRUE(v->GetObjPolylinePoints(h, 2, p));
    EXPECT_EQ(p, (TPoint{2, 3})) << "(20 - 10) * 5 / 20 = 2.5 goes to 2";
    EXPECT_FALSE(v->GetObjPolylinePoints(h, 3, p));
    EXPECT_FALSE(v->GetObjPolylinePoints(h, -1, p));
}

} // namespace
