// The vector view's polygon geometry: polyline boxes, polylines from colour regions and from every kind of
// selection, the feathered bitmap object, simplification and straightening of polylines, and the rotation of every
// kind of object about itself and with the picture.
#include "vector/view/corvane_vect.h"

#include "core/bitmap/mask.h"
#include "processing/analysis/magic_wand.h"
#include "tests/vector/vector_test_support.h"
#include "vector/vector_test_support.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using qm::test::kBlackPixel;
using qm::test::kWhitePixel;
using qm::test::TViewOnForm;
using TPolygon = std::vector<TPoint>;

class Polygons : public ::testing::Test
{
protected:
    Polygons() : view(300, 300)
    {
        view.Picture(200, 100);
        view->SetSelectionBase(cvsbBitmap);
    }
    // Paints the inclusive rectangle of the picture one colour.
    void Paint(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TRGB Colour)
    {
        TCVBitmap& b = *view->GetCVBitmap();
        for (int32_t y = Y1; y <= Y2; ++y)
            for (int32_t x = X1; x <= X2; ++x) {
                uint8_t* p = b.GetScanLine(y) + 3 * x;
                p[0] = Colour.b, p[1] = Colour.g, p[2] = Colour.r;
            }
    }
    TPolygon Stored(int32_t H) { return view->GetObj(H)->PolylinePoints; }
    TPolygon Mapped(int32_t H)
    {
        TPolygon points(static_cast<size_t>(view->GetObjPolylinePointsCount(H)));
        for (size_t i = 0; i < points.size(); ++i)
            view->GetObjPolylinePoints(H, static_cast<int32_t>(i), points[i]);
        return points;
    }
    int32_t Polyline(const TPolygon& Points)
    {
        const int32_t h = view->AddNewObject(cvkPOLYLINE, TRect{}, clBlack);
        view->SetObjPolylinePoints(h, Points);
        return h;
    }
    TViewOnForm<TCorvaneVect> view;
};

TRect Box(const TCVVObject& O)
{
    return {O.x1, O.y1, O.x2, O.y2};
}

TEST_F(Polygons, RecalcPolylineBoxTakesTheMappedExtentAndTheStoredOne)
{
    const int32_t h = Polyline({{0, 0}, {10, 0}, {10, 10}});
    view->SetObjRect(h, TRect{100, 50, 120, 70}); // twice the base box
    TCVVObject& o = *view->GetObj(h);
    o.PolylinePoints.push_back({-5, 20}); // an edited vertex, mapped to (90, 90)
    view->RecalcPolylineBox(o);
    EXPECT_EQ(Box(o), (TRect{90, 50, 120, 90}));
    EXPECT_EQ(o.PolylineBaseBox, (TRect{-5, 0, 10, 20}));
    EXPECT_EQ(Mapped(h), (TPolygon{{100, 50}, {120, 50}, {120, 70}, {90, 90}})) << "the vertices stay where they were";
    o.PolylinePoints.clear();
    view->RecalcPolylineBox(o);
    EXPECT_EQ(Box(o), (TRect{1000000, 1000000, -1000000, -1000000}));
    EXPECT_EQ(o.PolylineBaseBox, (TRect{1000000, 1000000, -1000000, -1000000}));
}

TEST_F(Polygons, AColourRegionBecomesItsClosedOutline)
{
    Paint(0, 0, 199, 99, kWhitePixel);
    Paint(20, 30, 59, 49, kBlackPixel);
    const int32_t h = view->CreatePolygonFromEdge(view->XBmp2Scr(30), view->YBmp2Scr(40), false, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(view->GetObjKind(h), cvkPOLYLINE);
    int32_t count = 0;
    const auto outline = _MakeMagicWandPoints(*view->GetCVBitmap(), 30, 40, false, 0, count);
    TPolygon expected;
    for (int32_t i = 0; i < count; ++i)
        if (expected.empty() || expected.back() != outline[i])
            expected.push_back(outline[i]);
    if (expected.back() != expected.front())
        expected.push_back(expected.front()); // closed
    EXPECT_EQ(Mapped(h), expected);
    EXPECT_EQ(Box(*view->GetObj(h)), (TRect{20, 30, 60, 50}));
    EXPECT_DOUBLE_EQ(view->GetPolylineArea(h), 40.0 * 20.0);
    EXPECT_EQ(view->CreatePolygonFromEdge(view->XBmp2Scr(250), view->YBmp2Scr(40), false, 0), -1)
        << "outside the picture there is no region";
}

// Each selection kind of the view, made in bitmap pixels.
struct TSelectionKind
{
    const char* Name;
    void (*Select)(TCorvaneVect& V);
};

const TSelectionKind kSelections[] = {
    {"rectangle", [](TCorvaneVect& V) { V.Select(10, 10, 60, 40, cvspReplace); }},
    {"ellipse", [](TCorvaneVect& V) { V.SelectEllipse(100, 50, 60, 40, cvspReplace); }},
    {"polygon",
     [](TCorvaneVect& V) {
         for (const TPoint& p : TPolygon{{30, 10}, {150, 15}, {170, 60}, {120, 90}, {20, 70}})
             V.AddSelPoint(p.X, p.Y);
         V.EndSelect();
     }},
    {"magic wand", [](TCorvaneVect& V) { V.SelectMagicWand(30, 40, cvspReplace); }},
};

TEST_F(Polygons, EverySelectionKindIsTracedAlongTheBorderOfItsMask)
{
    Paint(0, 0, 199, 99, kWhitePixel);
    Paint(20, 30, 59, 49, kBlackPixel);
    view->MagicWandTolerance = 0;
    for (const TSelectionKind& kind : kSelections) {
        SCOPED_TRACE(kind.Name);
        view->RemoveAllObjects();
        kind.Select(*view);
        ASSERT_TRUE(view->GetSelected());
        ASSERT_EQ(view->CreatePolygonsFromSelection(), 1);
        const int32_t h = view->GetObjFromIndex(0);
        EXPECT_EQ(view->GetObjKind(h), cvkPOLYLINE);
        // The outline runs through the region's border pixels and reaches every side of it.
        const TCVMask& mask = *view->GetSelectionMask();
        const auto selected = [&](int32_t x, int32_t y) {
            return x >= 0 && y >= 0 && x < mask.GetWidth() && y < mask.GetHeight() && mask.IsPointInside(x, y);
        };
        int32_t wrong = 0;
        TRect extent{1000000, 1000000, -1000000, -1000000};
        for (const TPoint& p : Stored(h)) {
            const bool border = selected(p.X, p.Y) && (!selected(p.X - 1, p.Y) || !selected(p.X + 1, p.Y) ||
                                                       !selected(p.X, p.Y - 1) || !selected(p.X, p.Y + 1));
            wrong += border ? 0 : 1;
            extent = {std::min(extent.Left, p.X), std::min(extent.Top, p.Y), std::max(extent.Right, p.X),
                      std::max(extent.Bottom, p.Y)};
        }
        // The tracer may cut a one-pixel step off a shallow edge: each side within a pixel of the mask's box.
        EXPECT_NEAR(extent.Left, mask.X1, 1);
        EXPECT_NEAR(extent.Top, mask.Y1, 1);
        EXPECT_NEAR(extent.Right, mask.X2, 1);
        EXPECT_NEAR(extent.Bottom, mask.Y2, 1);
        EXPECT_EQ(wrong, 0) << "vertices off the border";
    }
}

TEST_F(Polygons, SeparateRegionsGiveOnePolylineEachAndSinglePixelsNone)
{
    EXPECT_EQ(view->CreatePolygonsFromSelection(), 0) << "no selection";
    view->Select(10, 10, 40, 30, cvspAdd);
    view->Select(100, 50, 150, 90, cvspAdd);
    view->Select(70, 70, 71, 71, cvspAdd); // one pixel
    EXPECT_EQ(view->CreatePolygonsFromSelection(), 2);
    EXPECT_EQ(view->ObjectsCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_GE(view->GetObjPolylinePointsCount(view->GetObjFromIndex(i)), 3);
}

TEST_F(Polygons, TheBitmapObjectOfTheSelectionFadesInOverTheFeatherWidth)
{
    // Two rectangles with a gap of unselected columns 30..39 between them, all within one box 10..59 x 10..29.
    view->Select(10, 10, 30, 30, cvspAdd);
    view->Select(40, 10, 60, 30, cvspAdd);
    // Columns From..To - 1 of a row of the object's alpha channel.
    const auto alphaRow = [&](int32_t H, int32_t Row, int32_t From, int32_t To) {
        TCVBitmap& a = *view->GetObjBitmapAlpha(H);
        return std::vector<int32_t>(a.GetScanLine(Row) + From, a.GetScanLine(Row) + To);
    };
    const int32_t h = view->CreateImageFromSelectedArea(4, false);
    ASSERT_GE(h, 0);
    EXPECT_EQ(view->GetObjKind(h), cvkBITMAP);
    EXPECT_EQ(view->GetObjRect(h), (TRect{10, 10, 59, 29}));
    TCVBitmap& picture = *view->GetObjBitmap(h);
    ASSERT_EQ(picture.GetWidth(), 50);
    ASSERT_EQ(picture.GetHeight(), 20);
    const TRGB p = picture.GetPixels(5, 7), q = qm::test::PatternPixel(15, 17);
    EXPECT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b) << "the selected pixels of the picture";
    EXPECT_EQ(alphaRow(h, 10, 0, 5), (std::vector<int32_t>{64, 128, 192, 255, 255}));
    EXPECT_EQ(alphaRow(h, 10, 16, 34),
              (std::vector<int32_t>{255, 192, 128, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 128, 192, 255}));
    // Down a column as across a row.
    TCVBitmap& alpha = *view->GetObjBitmapAlpha(h);
    EXPECT_EQ((std::vector<int32_t>{alpha.GetScanLine(0)[10], alpha.GetScanLine(1)[10], alpha.GetScanLine(2)[10],
                                    alpha.GetScanLine(3)[10], alpha.GetScanLine(19)[10]}),
              (std::vector<int32_t>{64, 128, 192, 255, 64}));

    // Without feather the mask itself; smoothing then averages the four neighbours at the gap's edge, in place.
    const int32_t sharp = view->CreateImageFromSelectedArea(0, false);
    EXPECT_EQ(alphaRow(sharp, 10, 18, 32), (std::vector<int32_t>{255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}));
    const int32_t smooth = view->CreateImageFromSelectedArea(0, true);
    // The pixels above and on the left were smoothed already: down the column 191, 175, 171, then 170 =
    // (255 + 0 + 170 + 255) / 4 for good; beside it (170 + 255 + 226 + 255) / 4 = 226.
    EXPECT_EQ(alphaRow(smooth, 10, 18, 32), (std::vector<int32_t>{255, 170, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 170, 226}));
    EXPECT_EQ(alphaRow(smooth, 0, 19, 20), (std::vector<int32_t>{191}));

    // A feather wider than 256 pixels still fades in, one level a pixel, rather than leaving nothing visible.
    const int32_t wide = view->CreateImageFromSelectedArea(300, false);
    EXPECT_EQ(alphaRow(wide, 10, 0, 3), (std::vector<int32_t>{1, 2, 3}));
    view->DeSelect();
    EXPECT_EQ(view->CreateImageFromSelectedArea(4, false), -1) << "no selection, no object";
}

TEST_F(Polygons, PolylinesAreSimplifiedAndStraightenedInTheirBoxAndOtherKindsAreLeftAlone)
{
    // The hand-worked 1:1 staircase, stored at half size in a box twice as large.
    const int32_t h = Polyline({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
    view->SetObjRect(h, TRect{10, 10, 12, 12});
    TCVVObject& o = *view->GetObj(h);
    o.PolylineBaseBox = TRect{0, 0, 4, 4};
    o.PolylinePoints = {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};
    ASSERT_EQ(Mapped(h), (TPolygon{{10, 10}, {11, 10}, {11, 11}, {12, 11}, {12, 12}, {11, 12}, {10, 12}, {10, 11}}));
    EXPECT_TRUE(view->RemovePolygonJaggedEdges(h));
    EXPECT_EQ(Stored(h), (TPolygon{{11, 10}, {12, 12}, {11, 12}, {10, 11}}));
    EXPECT_EQ(Mapped(h), Stored(h));

    view->SimplifyPolygon(h, 2);
    EXPECT_EQ(Stored(h), (TPolygon{{11, 10}, {10, 11}}));
    view->SimplifyPolygon(h, 0);
    EXPECT_EQ(Stored(h), (TPolygon{{11, 10}, {10, 11}}));
    const int32_t two = Polyline({{0, 0}, {5, 5}});
    EXPECT_FALSE(view->RemovePolygonJaggedEdges(two));
    EXPECT_EQ(Stored(two), (TPolygon{{0, 0}, {5, 5}}));

    // A polyline from a file may span far more than any picture: it is left as it is, not worked on for hours.
    const TPolygon wide{{0, 0}, {1000000000, 1000000000}, {2000000000, 0}};
    const int32_t far = Polyline(wide);
    const TPolygon stored = Stored(far);
    EXPECT_FALSE(view->RemovePolygonJaggedEdges(far));
    view->SimplifyPolygon(far, 2);
    EXPECT_EQ(Stored(far), stored);

    const int32_t box = view->AddNewObject(cvkBOX, TRect{0, 0, 9, 9}, clBlack);
    view->GetObj(box)->PolylinePoints = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    EXPECT_FALSE(view->RemovePolygonJaggedEdges(box));
    view->SimplifyPolygon(box, 2);
    EXPECT_EQ(Stored(box).size(), 8u);
}

// The turn every object's points take: counter-clockwise on screen, rounded.
TPoint RefTurn(TPoint P, double Degrees, int32_t CX, int32_t CY)
{
    const double a = Degrees * std::numbers::pi / 180, dx = P.X - CX, dy = P.Y - CY;
    return {CX + static_cast<int32_t>(std::lround(dx * std::cos(a) + dy * std::sin(a))),
            CY + static_cast<int32_t>(std::lround(-dx * std::sin(a) + dy * std::cos(a)))};
}

TEST_F(Polygons, AnObjectTurnsAboutItsOwnCentre)
{
    const int32_t box = view->AddNewObject(cvkBOX, TRect{0, 0, 100, 50}, clBlack);
    view->RotateObject(box, 90, cvrObject);
    EXPECT_EQ(view->GetObjRect(box), (TRect{25, -25, 75, 75}));
    // A line keeps its direction: its corners turn unordered.
    const int32_t line = view->AddNewObject(cvkLINE, TRect{0, 0, 100, 50}, clBlack);
    view->RotateObject(line, 90, cvrObject);
    EXPECT_EQ(view->GetObjRect(line), (TRect{25, 75, 75, -25}));
    const int32_t text = view->AddNewObject(cvkTEXT, TRect{0, 0, 100, 50}, clBlack);
    const int32_t escapement = view->GetObj(text)->LogFont->lfEscapement;
    view->RotateObject(text, 30.5, cvrObject);
    EXPECT_EQ(view->GetObj(text)->LogFont->lfEscapement, escapement + 305);
    const TRect r = view->GetObjRect(text);
    EXPECT_TRUE(r.Left <= r.Right && r.Top <= r.Bottom);
}

TEST_F(Polygons, EveryKindOfObjectFollowsThePictureTurnedByQuarterAndHalfTurns)
{
    const int32_t box = view->AddNewObject(cvkBOX, TRect{10, 20, 40, 30}, clBlack);
    const int32_t poly = Polyline({{10, 10}, {30, 10}, {20, 40}});
    view->SetObjRect(poly, TRect{50, 50, 90, 110}); // stretched: the mapping turns with it
    const int32_t angle = view->AddNewObject(cvkANGLE, TRect{}, clBlack);
    view->GetObj(angle)->AnglePoints = {TPoint{10, 10}, TPoint{30, 40}, TPoint{kUnsetAnglePoint, 0}};
    const auto strip = qm::test::SolidBitmap(30, 10, TRGB{40, 80, 120});
    const int32_t bitmapA = view->AddNewObject(cvkBITMAP, TRect{0, 0, 29, 9}, clBlack);
    view->SetObjBitmap(bitmapA, strip.get());
    const int32_t bitmapB = view->AddNewObject(cvkBITMAP, TRect{100, 0, 129, 9}, clBlack);
    view->SetObjBitmap(bitmapB, strip.get());
    ASSERT_EQ(view->GetObj(bitmapA)->BitmapIndex, view->GetObj(bitmapB)->BitmapIndex);

    struct TTurn
    {
        double Angle;
        int32_t CX, CY; // the centre for a 200 x 100 picture
    };
    for (const TTurn t : {TTurn{90, 100, 100}, TTurn{180, 100, 50}, TTurn{270, 50, 50}}) {
        SCOPED_TRACE(t.Angle);
        const TRect boxBefore = view->GetObjRect(box);
        const TPolygon polyBefore = Mapped(poly);
        const auto anglesBefore = view->GetObj(angle)->AnglePoints;
        const bool wasWide = view->GetObjBitmap(bitmapA)->GetWidth() > view->GetObjBitmap(bitmapA)->GetHeight();
        view->RotateAllObjects(t.Angle, cvrImage);
        // The picture both bitmap objects share turns once, not once for each of them.
        const bool wide = view->GetObjBitmap(bitmapA)->GetWidth() > view->GetObjBitmap(bitmapA)->GetHeight();
        EXPECT_EQ(wide, t.Angle == 180 ? wasWide : !wasWide);
        const TPoint a = RefTurn({boxBefore.Left, boxBefore.Top}, t.Angle, t.CX, t.CY);
        const TPoint b = RefTurn({boxBefore.Right, boxBefore.Bottom}, t.Angle, t.CX, t.CY);
        EXPECT_EQ(view->GetObjRect(box),
                  (TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)}));
        const TPolygon polyAfter = Mapped(poly);
        for (size_t i = 0; i < polyAfter.size(); ++i) {
            const TPoint expected = RefTurn(polyBefore[i], t.Angle, t.CX, t.CY);
            EXPECT_NEAR(polyAfter[i].X, expected.X, 1);
            EXPECT_NEAR(polyAfter[i].Y, expected.Y, 1);
        }
        const auto& angles = view->GetObj(angle)->AnglePoints;
        EXPECT_EQ(angles[0], RefTurn(anglesBefore[0], t.Angle, t.CX, t.CY));
        EXPECT_EQ(angles[1], RefTurn(anglesBefore[1], t.Angle, t.CX, t.CY));
        EXPECT_EQ(angles[2].X, kUnsetAnglePoint) << "an unset point stays unset";
    }
    // A box corner at (10, 20) on a 200 x 100 picture turned by 90 degrees lies at (20, 190).
    const int32_t corner = view->AddNewObject(cvkBOX, TRect{10, 20, 10, 20}, clBlack);
    view->RotateAllObjects(90, cvrImage);
    EXPECT_EQ(view->GetObjRect(corner), (TRect{20, 190, 20, 190}));
    // The corners a turn uncovers are transparent; turning one object turns the picture it shares.
    EXPECT_TRUE(view->GetObjBitmap(bitmapA)->GetHasAlphaChannel());
    const bool wide = view->GetObjBitmap(bitmapA)->GetWidth() > view->GetObjBitmap(bitmapA)->GetHeight();
    view->RotateObject(bitmapB, 90, cvrObject);
    EXPECT_NE(view->GetObjBitmap(bitmapA)->GetWidth() > view->GetObjBitmap(bitmapA)->GetHeight(), wide);

    // Turns about the picture other than quarter and half turns have no centre: nothing moves.
    const TRect before = view->GetObjRect(box);
    view->RotateAllObjects(45, cvrImage);
    EXPECT_EQ(view->GetObjRect(box), before);
}

} // namespace
