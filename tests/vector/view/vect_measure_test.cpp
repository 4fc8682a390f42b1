// Measuring in real units: every unit at a resolution, the scale setters, the selection's length, area and
// centroid (sub-polygons, the rubber band, masks), polylines through their box, diagonals and angles, each
// against a few-line reference written here.
#include "vector/view/corvane_vect.h"

#include "core/bitmap/mask.h"
#include "vector/geometry/measure.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using qm::test::TViewOnForm;
using TPolygon = std::vector<TPoint>;

// A vector view whose mouse moves a test can send.
class TMouseVect : public TCorvaneVect
{
public:
    using TCorvaneVect::MouseMove;
    using TCorvaneVect::TCorvaneVect;
};

class Measure : public ::testing::Test
{
protected:
    Measure() : view(300, 300)
    {
        view.Picture(200, 150);
        view->SetSelectionBase(cvsbBitmap);
        view->SetDPI(96, 120);
    }
    // A polygon of two vertices encloses nothing: the view would drop it when the selection ends.
    void SelectPolygons(const std::vector<TPolygon>& Polygons)
    {
        for (size_t i = 0; i < Polygons.size(); ++i) {
            if (i > 0)
                view->AddSelBreak();
            for (const TPoint& p : Polygons[i])
                view->AddSelPoint(p.X, p.Y);
        }
        if (Polygons.front().size() > 2)
            view->EndSelect();
    }
    TViewOnForm<TMouseVect> view;
};

// References: each polygon closed, edges scaled per axis, and the shoelace sum with its sign.
double RefLength(const std::vector<TPolygon>& Polygons, double CX, double CY, bool CloseLast)
{
    double length = 0;
    for (size_t k = 0; k < Polygons.size(); ++k) {
        const TPolygon& p = Polygons[k];
        const size_t edges = k + 1 < Polygons.size() || CloseLast ? p.size() : p.size() - 1;
        for (size_t i = 0; i < edges; ++i)
            length += std::hypot(CX * (p[(i + 1) % p.size()].X - p[i].X), CY * (p[(i + 1) % p.size()].Y - p[i].Y));
    }
    return length;
}

double RefSignedArea(const TPolygon& P)
{
    double twice = 0;
    for (size_t i = 0; i < P.size(); ++i)
        twice += double(P[i].X) * P[(i + 1) % P.size()].Y - double(P[(i + 1) % P.size()].X) * P[i].Y;
    return twice / 2;
}

struct TUnitCase
{
    TCVUnits Unit;
    const char* Name;
    double PerInch;
};

TEST_F(Measure, EveryUnitScalesBothAxesByItsOwnResolutionAndTheScale)
{
    const TUnitCase cases[] = {
        {cvuPIXELS, "pixels", 0},         {cvuINCHES, "inches", 1},
        {cvuKM, "km", 2.54e-5},           {cvuMETERS, "mt", 0.0254},
        {cvuCENTIMETERS, "cm", 2.54},     {cvuMILLIMETERS, "mm", 25.4},
        {cvuMICRONS, "microns", 25400.0}, {cvuNANOMETERS, "nanometers", 2.54e7},
    };
    // A 96 x 120 pixel rectangle: 96 pixels are one inch across, 120 one inch down.
    SelectPolygons({{{10, 10}, {106, 10}, {106, 130}, {10, 130}}});
    for (const double scale : {1.0, 2.5}) {
        for (const TUnitCase& c : cases) {
            SCOPED_TRACE(c.Name);
            view->SetMUnit(c.Unit);
            view->SetScale(scale);
            EXPECT_EQ(qm::strunits[c.Unit], c.Name);
            const double cx = c.Unit == cvuPIXELS ? scale : c.PerInch / 96 * scale;
            const double cy = c.Unit == cvuPIXELS ? scale : c.PerInch / 120 * scale;
            double gx = 0, gy = 0;
            view->CalcCoef(gx, gy, c.Unit);
            EXPECT_DOUBLE_EQ(gx, cx);
            EXPECT_DOUBLE_EQ(gy, cy);
            EXPECT_NEAR(view->GetSelectionLen(), 2 * (96 * cx + 120 * cy), 1e-9 * 2 * (96 * cx + 120 * cy));
            EXPECT_NEAR(view->GetSelectionArea(), 96 * 120 * cx * cy, 1e-9 * 96 * 120 * cx * cy);
            EXPECT_EQ(view->GetObjRulerUnit(kTemplateObject), c.Unit) << "the template's rulers follow the unit";
        }
    }
    // At 96 DPI a 96-pixel edge is 2.54 cm.
    view->SetScale(1);
    view->SetMUnit(cvuCENTIMETERS);
    view->SetDPIY(96);
    EXPECT_NEAR(view->GetSelectionLen(), 2 * 2.54 + 2 * 2.54 * 120 / 96, 1e-12);
}

TEST_F(Measure, TheResolutionSettersRecomputeTheCoefficientsAndRefuseZero)
{
    SelectPolygons({{{0, 0}, {96, 0}}});
    view->SetMUnit(cvuINCHES);
    EXPECT_DOUBLE_EQ(view->GetSelectionLen(), 1.0);
    view->SetDPIX(48);
    EXPECT_DOUBLE_EQ(view->GetSelectionLen(), 2.0);
    view->SetDPIX(0);
    EXPECT_EQ(view->GetDPIX(), 48);
    EXPECT_DOUBLE_EQ(view->GetSelectionLen(), 2.0);
}

TEST_F(Measure, ScaleSettersMakeAKnownDistanceMeasureAValueAndIgnoreZeros)
{
    SelectPolygons({{{0, 0}, {100, 0}}}); // two vertices: one open edge of 100 pixels
    view->SetScaleFromPixels(100, 5);
    EXPECT_DOUBLE_EQ(view->GetScale(), 0.05);
    EXPECT_DOUBLE_EQ(view->GetSelectionLen(), 5.0);

    // In centimetres the scale still makes the pixels measure the value.
    view->SetMUnit(cvuCENTIMETERS);
    view->SetScaleFromPixels(96, 10);
    view->DeSelect();
    SelectPolygons({{{0, 0}, {96, 0}}});
    EXPECT_NEAR(view->GetSelectionLen(), 10.0, 1e-12);
    const double scale = view->GetScale();

    // No pixels, or no scale to divide by: the scale stays as it was rather than becoming infinite.
    view->SetScaleFromPixels(0, 3);
    EXPECT_EQ(view->GetScale(), scale);
    // Nor a length of 0, which would leave a scale of 0 that no later calibration could change.
    view->SetScaleFromPixels(100, 0);
    EXPECT_EQ(view->GetScale(), scale);
    view->SetScaleFromPixels(96, 10);
    EXPECT_EQ(view->GetScale(), scale) << "a later calibration still works";
    view->SetScale(0);
    EXPECT_EQ(view->GetSelectionLen(), 0.0) << "scale 0 makes every measure 0";
    view->SetScaleFromPixels(96, 3);
    EXPECT_EQ(view->GetScale(), 0.0);

    // From the selection: the length in pixels is rounded, whatever the unit.
    view->SetScale(1);
    view->DeSelect();
    SelectPolygons({{{0, 0}, {30, 40}}}); // 50 pixels, though not all across
    view->SetScaleFromSelectionLen(2.54);
    EXPECT_NEAR(view->GetScale(), 2.54 / 50 / (2.54 / 96), 1e-12);
    view->DeSelect();
    SelectPolygons({{{0, 0}, {50, 0}}});
    EXPECT_NEAR(view->GetSelectionLen(), 2.54, 1e-12);
    view->DeSelect();
    view->SetScaleFromSelectionLen(7); // no selection: a length of 0 pixels
    EXPECT_NEAR(view->GetScale(), 2.54 / 50 / (2.54 / 96), 1e-12);
}

TEST_F(Measure, SubPolygonsAddTheirOutlinesAndOppositeWindingsSubtract)
{
    const TPolygon outer{{10, 10}, {110, 10}, {110, 90}, {10, 90}};
    const TPolygon inner{{30, 30}, {30, 50}, {70, 50}, {70, 30}}; // the other way round
    const TPolygon apart{{150, 100}, {190, 100}, {150, 140}};     // same winding as the outer one
    view->SetMUnit(cvuMILLIMETERS);
    const double cx = 25.4 / 96, cy = 25.4 / 120;
    ASSERT_LT(RefSignedArea(outer) * RefSignedArea(inner), 0);
    SelectPolygons({outer, inner, apart});
    EXPECT_NEAR(view->GetSelectionLen(), RefLength({outer, inner, apart}, cx, cy, true), 1e-9);
    EXPECT_NEAR(view->GetSelectionArea(),
                std::abs(RefSignedArea(outer) + RefSignedArea(inner) + RefSignedArea(apart)) * cx * cy, 1e-9);
    // The centroid is the first sub-polygon's, in pixels whatever the unit.
    EXPECT_EQ(view->GetSelectionCentroid(), (TPoint{60, 50}));
}

TEST_F(Measure, ThePolygonBeingDrawnIsMeasuredOpenWithTheRubberBandToTheMouse)
{
    const TPolygon open{{10, 10}, {50, 10}, {50, 40}};
    for (const TPoint& p : open)
        view->AddSelPoint(p.X, p.Y);
    EXPECT_NEAR(view->GetSelectionLen(), RefLength({open}, 1, 1, true), 1e-12) << "not drawing: closed";
    view->MouseMove({}, view->XBmp2Scr(20), view->YBmp2Scr(80));
    view->GetSelectionInteraction().PolygonOpen = true;
    const TPoint mouse{view->XScr2Bmp(view->XBmp2Scr(20)), view->YScr2Bmp(view->YBmp2Scr(80))};
    EXPECT_NEAR(view->GetSelectionLen(), RefLength({open}, 1, 1, false) + std::hypot(mouse.X - 50, mouse.Y - 40),
                1e-12);
    view->GetSelectionInteraction().PolygonOpen = false;
}

TEST_F(Measure, WithoutAPolygonTheMaskIsMeasuredAndItsCentroidLiesOnePixelOff)
{
    view->SetMUnit(cvuINCHES);
    TCVMask& mask = *view->GetSelectionMask();
    ASSERT_TRUE(mask.AllocateBits(200, 150, 1));
    mask.SetPixel(10, 20, 1);
    mask.SyncRect();
    view->SelectCustom();
    ASSERT_LE(view->GetPolySelCount(), 2);
    EXPECT_EQ(view->GetSelectionCentroid(), (TPoint{11, 21}));
    EXPECT_DOUBLE_EQ(view->GetSelectionArea(), 1.0 / 96 / 120);
    // A block of 4 x 3 pixels: its mean (21.5, 31) plus one, rounded half to even.
    for (int32_t y = 30; y < 33; ++y)
        for (int32_t x = 20; x < 24; ++x)
            mask.SetPixel(x, y, 1);
    mask.SetPixel(10, 20, 0);
    mask.SyncRect();
    EXPECT_EQ(view->GetSelectionCentroid(), (TPoint{22, 32}));
    EXPECT_DOUBLE_EQ(view->GetSelectionArea(), 12.0 / 96 / 120);
    // An 8-bit mask is not measured.
    ASSERT_TRUE(mask.AllocateBits(200, 150, 8));
    mask.SetPixel(10, 20, 255);
    mask.SyncRect();
    EXPECT_EQ(view->GetSelectionArea(), 0.0);
    EXPECT_EQ(view->GetSelectionCentroid(), (TPoint{0, 0}));
}

TEST_F(Measure, PolylinesAreMeasuredOpenThroughTheMappingFromTheirBaseBox)
{
    const int32_t h = view->AddNewObject(cvkPOLYLINE, TRect{}, clBlack);
    view->SetObjPolylinePoints(h, {{0, 0}, {10, 0}, {0, 10}});
    EXPECT_DOUBLE_EQ(view->GetPolylineLen(h), 10 + std::sqrt(200.0)) << "no closing edge";
    EXPECT_DOUBLE_EQ(view->GetPolylineArea(h), 50.0);
    EXPECT_EQ(view->GetPolylineCentroid(h), (TPoint{3, 3}));

    // Moved to (100, 50) and stretched twice: the base vertex (10, 0) lies at (120, 50).
    view->SetObjRect(h, TRect{100, 50, 120, 70});
    TPoint p;
    ASSERT_TRUE(view->GetObjPolylinePoints(h, 1, p));
    EXPECT_EQ(p, (TPoint{120, 50}));
    view->SetMUnit(cvuINCHES);
    const double cx = 1.0 / 96, cy = 1.0 / 120;
    EXPECT_DOUBLE_EQ(view->GetPolylineLen(h), std::hypot(20 * cx, 0) + std::hypot(20 * cx, 20 * cy));
    EXPECT_DOUBLE_EQ(view->GetPolylineArea(h), 200 * cx * cy);
    EXPECT_EQ(view->GetPolylineCentroid(h), (TPoint{106, 56})) << "(106.67, 56.67) truncated";

    // Other kinds measure nothing; the diagonal counts both corner pixels, whatever the corners' order.
    const int32_t line = view->AddNewObject(cvkLINE, TRect{10, 0, 0, 0}, clBlack);
    EXPECT_EQ(view->GetPolylineLen(line), 0.0);
    EXPECT_EQ(view->GetPolylineArea(line), 0.0);
    EXPECT_EQ(view->GetPolylineCentroid(line), (TPoint{0, 0}));
    EXPECT_DOUBLE_EQ(view->GetObjDiagLen(line), std::hypot(9 * cx, 1 * cy)) << "|0 - 10 + 1| = 9";
    const int32_t box = view->AddNewObject(cvkBOX, TRect{5, 5, 100, 124}, clBlack);
    EXPECT_DOUBLE_EQ(view->GetObjDiagLen(box), std::hypot(1.0, 1.0));
}

TEST_F(Measure, AnglesNeedAllThreePointsAndTurnFullCircle)
{
    const int32_t h = view->AddNewObject(cvkANGLE, TRect{}, clBlack);
    TCVVObject& o = *view->GetObj(h);
    struct TCase
    {
        std::array<TPoint, 3> Points;
        int32_t Count;
    };
    const TPoint unset{kUnsetAnglePoint, 0};
    const TCase counts[] = {
        {{unset, unset, unset}, 0},
        {{TPoint{1, 1}, unset, TPoint{2, 2}}, 1},
        {{TPoint{1, 1}, TPoint{2, 2}, unset}, 2},
        {{TPoint{1, 1}, TPoint{2, 2}, TPoint{0, 0}}, 3},
    };
    for (const TCase& c : counts) {
        EXPECT_EQ(qm::CountAnglePoints(c.Points), c.Count);
        o.AnglePoints = c.Points;
        if (c.Count < 3) {
            EXPECT_EQ(view->GetAngleValue(h), 0.0);
        }
    }
    // The same right angle read from either side: 90 where (B - A) turns counter-clockwise onto (C - A)
    // (d1.x d2.y > d1.y d2.x), 270 the other way.
    struct TAngleCase
    {
        std::array<TPoint, 3> Points;
        double Degrees;
    };
    const TAngleCase angles[] = {
        {{{{110, 50}, {50, 50}, {50, 10}}}, 90.0},  // d1 = (-60, 0), d2 = (-60, -40): 2400 > 0
        {{{{50, 10}, {50, 50}, {110, 50}}}, 270.0}, // d1 = (0, 40), d2 = (60, 40): 0 < 2400
        {{{{10, 10}, {0, 0}, {10, 0}}}, 45.0},      // d1 = (-10, -10), d2 = (0, -10): 100 > 0
    };
    for (const TAngleCase& c : angles) {
        o.AnglePoints = c.Points;
        EXPECT_NEAR(view->GetAngleValue(h), c.Degrees, 1e-9) << c.Degrees;
    }
    const int32_t box = view->AddNewObject(cvkBOX, TRect{}, clBlack);
    view->GetObj(box)->AnglePoints = o.AnglePoints;
    EXPECT_EQ(view->GetAngleValue(box), 0.0) << "only angle objects have an angle";
}

} // namespace
