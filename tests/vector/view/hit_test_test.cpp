// Hit testing of the vector view: every kind's distance against plain geometry, the search for the object under the
// mouse, selection by a click with its user events, and the grips of selected objects as drawn and as found.
#include "core/base/geometry.h"
#include "render/cv_canvas.h"
#include "support/solid_graphic.h"
#include "tests/vector/vector_test_support.h"
#include "vector/geometry/measure.h"
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using qm::test::kBlackColour;
using qm::test::TSolidGraphic;
using qm::test::TViewOnForm;

// Plain geometry the distances are checked against -----------------------------------------------------------------

double SegmentDistance(double X, double Y, TPoint A, TPoint B)
{
    // The point is projected onto the line through A and B and the parameter t is clamped to the
    // segment. For (30, 40) and the segment (10, 10) to (90, 50), v is (80, 40), len2 is 8000 and
    // t is 2800 / 8000 = 0.35, so the nearest point is (38, 24) and the distance is hypot(8, 16),
    // about 17.9.
    const double vx = B.X - A.X, vy = B.Y - A.Y;
    const double len2 = vx * vx + vy * vy;
    // Two equal end points give len2 = 0; t is then 0 and the result is the distance to A, instead
    // of a division of zero by zero.
    const double t = len2 == 0 ? 0 : std::clamp(((X - A.X) * vx + (Y - A.Y) * vy) / len2, 0.0, 1.0);
    return std::hypot(X - (A.X + t * vx), Y - (A.Y + t * vy));
}

// The smallest distance to any side. An open list of fewer than two points has no side and gives
// back the 1e300 start value; a closed one must not be empty, since its last and first points are
// read for the closing side.
double PolylineDistance(double X, double Y, const std::vector<TPoint>& P, bool Closed)
{
    double d = 1e300;
    for (size_t i = 1; i < P.size(); ++i)
        d = std::min(d, SegmentDistance(X, Y, P[i - 1], P[i]));
    if (Closed)
        d = std::min(d, SegmentDistance(X, Y, P.back(), P.front()));
    return d;
}

// The corners go round the rectangle, so neighbours in the list share a side and the closing side
// runs up the left edge. Any other order would turn the closed polyline in BoxDistance into
// crossing diagonals.
std::vector<TPoint> Corners(const TRect& R)
{
    return {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
}

// Inside counts with all four edges included. Without the fill, a point inside is measured to the
// nearest side like a point outside.
double BoxDistance(double X, double Y, const TRect& R, bool Filled)
{
    if (Filled && R.Left <= X && X <= R.Right && R.Top <= Y && Y <= R.Bottom)
        return 0;
    return PolylineDistance(X, Y, Corners(R), true);
}

// The ellipse's outline sampled finely; inside counts 0 when filled.
double EllipseDistance(double X, double Y, const TRect& R, bool Filled)
{
    // Centre and radii are kept as doubles so that odd sizes keep their half pixel. The filled
    // test divides by the radii, so a filled rectangle needs a width and a height other than zero.
    const double cx = (R.Left + R.Right) / 2.0, cy = (R.Top + R.Bottom) / 2.0;
    const double rx = (R.Right - R.Left) / 2.0, ry = (R.Bottom - R.Top) / 2.0;
    if (Filled && std::pow((X - cx) / rx, 2) + std::pow((Y - cy) / ry, 2) <= 1)
        return 0;
    double d = 1e300;
    // With the 30 x 20 radii used below, neighbouring samples are at most 30 * 2 * pi / 3600,
    // about 0.05, apart. The tolerance of 1.5 in the ellipse cases is therefore room for the
    // view's own calculation, not for this sampling.
    for (int i = 0; i < 3600; ++i) {
        const double a = 2 * std::numbers::pi * i / 3600;
        d = std::min(d, std::hypot(X - (cx + rx * std::cos(a)), Y - (cy + ry * std::sin(a))));
    }
    return d;
}

// A free-standing object that belongs to no view, enough for CalcDistPtObj, which takes the object
// itself. R is stored as given, without sorting its edges, so a line can run in any direction.
TCVVObject Object(TCVVObjectKind Kind, const TRect& R, int32_t PenWidth = 1, TBrushStyle Brush = bsClear)
{
    TCVVObject o;
    o.Kind = Kind;
    o.x1 = R.Left, o.y1 = R.Top, o.x2 = R.Right, o.y2 = R.Bottom;
    o.PenWidth = PenWidth;
    o.BrushStyle = Brush;
    o.Style = TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsSizeable, cvvsVisible};
    return o;
}

TCVVObject Polyline(const std::vector<TPoint>& Points, bool Closed, TBrushStyle Brush)
{
    TCVVObject o = Object(cvkPOLYLINE, {}, 1, Brush);
    o.PolylinePoints = Points;
    o.PolylineClosed = Closed;
    // The box starts inside out, so the first point sets all four edges whatever its coordinates
    // are.
    TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TPoint& p : Points)
        CVSetplim(box, p.X, p.Y);
    // The base box and the drawn rectangle start out equal, which means a scale of one. A caller
    // that changes only x2 and y2 afterwards gets a stretched polyline with the same stored
    // points.
    o.PolylineBaseBox = box;
    o.x1 = box.Left, o.y1 = box.Top, o.x2 = box.Right, o.y2 = box.Bottom;
    return o;
}

// One row of the distance table. Make is a function so that the object is built only when its row
// is checked; Name labels a failure, and a Tolerance of 0 asks for the exact value.
struct TDistanceCase
{
    std::string Name;
    std::function<TCVVObject()> Make;
    TPoint At;
    double Expected;
    double Tolerance;
};

TEST(CalcDistPtObj, EveryKindAgreesWithPlainGeometry)
{
    const TRect r{20, 30, 80, 70};
    const std::vector<TPoint> zigzag{{10, 10}, {50, 40}, {90, 10}};
    // The polyline drawn twice its stored size: the vertices are mapped from the base box.
    const auto stretched = [&] {
        TCVVObject o = Polyline(zigzag, false, bsClear);
        o.x2 = 170, o.y2 = 70;
        return o;
    };
    // The base box is 10 .. 90 by 10 .. 40 and the drawn one 10 .. 170 by 10 .. 70, so offsets
    // from the top-left corner double: (50, 40) becomes (10 + 40 * 2, 10 + 30 * 2) = (90, 70).
    const std::vector<TPoint> stretchedPoints{{10, 10}, {90, 70}, {170, 10}};
    const auto angle = [](int32_t SetPoints) {
        TCVVObject o = Object(cvkANGLE, {10, 10, 60, 60});
        o.AnglePoints = {TPoint{10, 60}, TPoint{60, 60}, TPoint{60, 10}};
        // Points from index SetPoints on are overwritten with the unset marker. With two points
        // set, (60, 30) is 30 away from the end of the only leg at (60, 60); were the third point
        // still used, the same place would lie on the second leg and give 0.
        for (int32_t i = SetPoints; i < 3; ++i)
            o.AnglePoints[static_cast<size_t>(i)] = {kUnsetAnglePoint, kUnsetAnglePoint};
        return o;
    };
    const auto label = [] {
        TCVVObject o = Object(cvkLINELABEL, {10, 10, 90, 10});
        // The label lies well below the line, so each case is decided by one part: (30, 13) is 3
        // from the line, while (55, 64) is 4 below the label and 54 from the line. The smaller of
        // the two distances is expected.
        o.LabelRect = {40, 50, 70, 60};
        return o;
    };
    // Expected values are either worked out by the helpers above or written as plain numbers. A
    // solid brush matters only for kinds that can be filled: the arc and the open polyline are
    // given one and must still be measured to their outline. A kind without geometry reports -1,
    // which callers have to tell apart from a distance.
    const std::vector<TDistanceCase> cases{
        {"line",
         [] {
             // A pen of 1 takes nothing off the distance: the case expects the full distance to
             // the centre line within 1e-9.
             return Object(cvkLINE, {10, 10, 90, 50});
         },
         {30, 40},
         SegmentDistance(30, 40, {10, 10}, {90, 50}),
         1e-9},
        {"line past its end",
         [] {
             // The nearest point is the end (90, 50), 10 to the left and 10 up. A line treated as
             // endless would give a smaller value, so this case guards the clamping at the ends.
             return Object(cvkLINE, {10, 10, 90, 50});
         },
         {100, 60},
         std::hypot(10, 10),
         1e-9},
        {"line of pen 9, 4 beside",
         [] {
             // Half of pen 9 is 4.5, so a point 4 beside the centre line is on the stroke. The
             // distance stops at 0 there and does not become -0.5, since negative values mean that
             // there is no distance.
             return Object(cvkLINE, {10, 10, 90, 10}, 9);
         },
         {50, 14},
         0,
         0},
        {"line of pen 9, 10 beside",
         [] {
             return Object(cvkLINE, {10, 10, 90, 10}, 9);
         },
         {50, 20},
         10 - 4.5,
         1e-9},
        {"ruler",
         [] {
             // The ruler has a pen of 5, yet the full 7 pixels are expected. Taking off half the
             // pen, as for a wide line, would give 4.5.
             return Object(cvkRULER, {10, 10, 10, 90}, 5);
         },
         {17, 50},
         7,
         1e-9},
        {"line label near its line", label, {30, 13}, 3, 1e-9},
        {"line label inside its label", label, {55, 55}, 0, 0},
        {"line label below its label", label, {55, 64}, 4, 1e-9},
        {"unfilled box inside", [&] { return Object(cvkBOX, r); }, {45, 45}, BoxDistance(45, 45, r, false), 1e-9},
        {"unfilled box outside", [&] { return Object(cvkBOX, r); }, {10, 50}, 10, 1e-9},
        {"filled box inside", [&] { return Object(cvkBOX, r, 1, bsSolid); }, {45, 45}, 0, 0},
        {"unfilled ellipse centre",
         [&] { return Object(cvkELLIPSE, r); },
         {50, 50},
         EllipseDistance(50, 50, r, false),
         1.5},
        {"unfilled ellipse outside",
         [&] { return Object(cvkELLIPSE, r); },
         {95, 50},
         EllipseDistance(95, 50, r, false),
         1.5},
        {"filled ellipse inside", [&] { return Object(cvkELLIPSE, r, 1, bsSolid); }, {60, 55}, 0, 0},
        {"filled ellipse outside",
         [&] { return Object(cvkELLIPSE, r, 1, bsSolid); },
         {50, 80},
         EllipseDistance(50, 80, r, true),
         1.5},
        {"arc ignores its brush",
         [&] { return Object(cvkARC, r, 1, bsSolid); },
         {50, 50},
         EllipseDistance(50, 50, r, false),
         1.5},
        {"open polyline",
         [&] { return Polyline(zigzag, false, bsSolid); },
         {50, 12},
         PolylineDistance(50, 12, zigzag, false),
         1e-9},
        {"closed unfilled polyline inside",
         [&] { return Polyline(zigzag, true, bsClear); },
         {50, 20},
         PolylineDistance(50, 20, zigzag, true),
         1e-9},
        {"closed filled polyline inside", [&] { return Polyline(zigzag, true, bsSolid); }, {50, 20}, 0, 0},
        {"stretched polyline", stretched, {90, 60}, PolylineDistance(90, 60, stretchedPoints, false), 1e-9},
        {"angle through its three points", [&] { return angle(3); }, {40, 30}, 20, 1e-9},
        {"angle with two points set", [&] { return angle(2); }, {60, 30}, 30, 1e-9},
        {"bitmap inside", [&] { return Object(cvkBITMAP, r); }, {45, 45}, 0, 0},
        {"text inside", [&] { return Object(cvkTEXT, r); }, {45, 45}, 0, 0},
        {"memo inside", [&] { return Object(cvkMEMO, r); }, {45, 45}, 0, 0},
        {"user object inside", [&] { return Object(cvkEXTENDED, r); }, {45, 45}, 0, 0},
        {"user object outside", [&] { return Object(cvkEXTENDED, r); }, {50, 75}, 5, 1e-9},
        {"no kind", [&] { return Object(cvkNONE, r); }, {45, 45}, -1, 0},
    };
    // One view serves all the cases, because the objects are passed in directly and are not added
    // to it.
    auto view = qm::test::MakeVect();
    for (const TDistanceCase& c : cases) {
        const TCVVObject o = c.Make();
        EXPECT_NEAR(view->CalcDistPtObj(o, c.At.X, c.At.Y), c.Expected, c.Tolerance) << c.Name;
    }
    // Inner selection turns an unfilled box's inside into a hit; its outside keeps its distance.
    view->SetObjBoxInnerSelectable(true);
    // The same point was 15 away from the top edge in the table above; with inner selection on,
    // the clear brush no longer matters inside the box.
    EXPECT_EQ(view->CalcDistPtObj(Object(cvkBOX, r), 45, 45), 0);
    EXPECT_EQ(view->CalcDistPtObj(Object(cvkBOX, r), 10, 50), 10);
}

// The view on a form
// ---------------------------------------------------------------------------------------------------

// A vector view 120 x 90 over a white picture of the same size, shown at 100 %.
class HitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The picture has the size of the window, so at 100 % window and bitmap coordinates agree
        // and the tests can use one set of numbers for both until they change the zoom.
        view->GetCVBitmap()->AssignImage(*qm::test::SolidBitmap(120, 90, TRGB{255, 255, 255}));
        view->Update();
        // The handlers write down the handle and the order of the calls. The selection test
        // compares whole lists, so a missing, repeated or swapped event fails it.
        view->OnUserSelectObject = [this](TObject*, int32_t H) { events.push_back("select " + std::to_string(H)); };
        view->OnUserDeselectObject = [this](TObject*, int32_t H) { events.push_back("deselect " + std::to_string(H)); };
    }

    // Pen width and brush are set explicitly so that the distances do not depend on what the view
    // gives a new object. Objects added later lie above earlier ones.
    int32_t Add(TCVVObjectKind Kind, const TRect& R, TBrushStyle Brush = bsClear)
    {
        const int32_t h = view->AddNewObject(Kind, R, kBlackColour);
        view->SetObjPenWidth(h, 1);
        view->SetObjBrushStyle(h, Brush);
        return h;
    }
    // Takes window coordinates and drops the distance; a test that needs the distance calls
    // FindObjectAt itself.
    int32_t At(int32_t X, int32_t Y)
    {
        double d = 0;
        return view->FindObjectAt(X, Y, d);
    }

    TViewOnForm<qm::test::TCountingVect> view{120, 90};
    std::vector<std::string> events;
};

TEST_F(HitTest, TheTopmostOfEqualDistancesWinsAndHiddenOrUnselectableObjectsAreSkippedAsAsked)
{
    // The boxes overlap from (30, 30) to (60, 60). Both are filled, so at (40, 40) both distances
    // are 0 and only the stacking order can decide.
    const int32_t lower = Add(cvkBOX, {10, 10, 60, 60}, bsSolid);
    const int32_t upper = Add(cvkBOX, {30, 30, 90, 80}, bsSolid);
    EXPECT_EQ(At(40, 40), upper);
    view->SetObjFrontOf(lower, -1);
    EXPECT_EQ(At(40, 40), lower);
    // Nearer wins over higher.
    EXPECT_EQ(At(85, 75), upper);

    // The style set is replaced as a whole: first the box stays visible but loses cvvsSelectable,
    // then it is selectable but not visible. The two losses are tested apart because the third
    // argument of FindNearObj affects only the first.
    view->SetObjStyle(lower, TCVVStyle{cvvsVisible});
    double d = 0;
    EXPECT_EQ(view->FindNearObj(40, 40, true, d), upper) << "selectable only";
    EXPECT_EQ(At(40, 40), lower) << "any visible object";
    view->SetObjStyle(lower, TCVVStyle{cvvsSelectable});
    EXPECT_EQ(At(40, 40), upper) << "an invisible object is never hit";
}

// The search skips objects whose box alone shows they cannot win; it must find what trying every object finds.
TEST_F(HitTest, TheSearchFindsWhatTryingEveryObjectFinds)
{
    // The fixed seed gives the same sequence of raw random numbers on each run, so a failure can
    // be repeated.
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> coord(0, 119), size(0, 40), pen(0, 9), kind(cvkLINE, cvkEXTENDED);
    for (int32_t i = 0; i < 150; ++i) {
        // The factor 3 / 4 brings y into 0 .. 89, the height of the picture. Sizes of up to 40 let
        // some objects reach past the right and bottom edges, which the search must cope with too.
        const int32_t x = coord(random), y = coord(random) * 3 / 4;
        const auto k = static_cast<TCVVObjectKind>(kind(random));
        const int32_t h = Add(k, {x, y, x + size(random), y + size(random)}, i % 2 == 0 ? bsSolid : bsClear);
        view->SetObjPenWidth(h, pen(random));
        // The vertices span x - 5 .. x + 30 and y .. y + 25, which need not match the random
        // rectangle the object was added with. A search that judged by a stale box would skip the
        // polyline wrongly.
        if (k == cvkPOLYLINE) {
            view->SetObjPolylinePoints(h, {{x, y}, {x + 30, y + 5}, {x + 10, y + 25}, {x - 5, y + 12}});
            view->SetObjPolylineClosed(h, i % 3 == 0);
        }
        if (k == cvkANGLE)
            view->GetObj(h)->AnglePoints = {TPoint{x, y}, TPoint{x + 20, y + 3}, TPoint{x + 5, y + 30}};
        // The label lies above the line's start, partly outside the object's own rectangle. A
        // search that looked at that rectangle alone would miss hits on the label.
        if (k == cvkLINELABEL)
            view->GetObj(h)->LabelRect = {x + 5, y - 10, x + 25, y};
    }
    for (int32_t y = 0; y < 90; y += 7)
        for (int32_t x = 0; x < 120; x += 7) {
            // The start value is the largest 32-bit integer, larger than any distance on this
            // small picture.
            double best = 2147483647.0;
            int32_t expected = kNoObject;
            // The reference walks from the top of the stack down and replaces its choice only for
            // a strictly smaller distance, so the topmost of equal objects stays. Turning the loop
            // round or using <= would change the winner. Distances below 0 are left out.
            for (int32_t i = view->ObjectsCount() - 1; i >= 0; --i) {
                const int32_t h = view->GetObjFromIndex(i);
                const double d = view->CalcDistPtObj(*view->GetObj(h), x, y);
                if (d >= 0 && d < best) {
                    best = d;
                    expected = h;
                }
            }
            double d = 0;
            EXPECT_EQ(view->FindNearObj(x, y, false, d), expected) << x << ", " << y;
            // The distance is compared exactly: the search may use boxes to skip objects, but what
            // it returns must be the same number that CalcDistPtObj gives for the winner.
            EXPECT_EQ(d, best) << x << ", " << y;
        }
}

TEST_F(HitTest, MaxSelectionDistanceIsInWindowPixels)
{
    // The line lies at y = 20 with pen 1, so (50, 26) is 6 pixels away.
    const int32_t line = Add(cvkLINE, {10, 20, 100, 20});
    double d = 0;
    EXPECT_EQ(view->FindObjectAt(50, 26, d), line) << "no limit";
    EXPECT_EQ(d, 6);
    view->SetMaxSelectionDistance(5);
    EXPECT_EQ(view->FindObjectAt(50, 26, d), kNoObject);
    EXPECT_EQ(d, 6) << "the best distance is still told";
    // A distance equal to the limit still counts: 25 - 20 = 5.
    EXPECT_EQ(At(50, 25), line);
    // At 200 % five window pixels are two and a half bitmap pixels.
    view->SetZoom(200);
    view->SetViewXY(0, 0);
    const int32_t y = view->YBmp2Scr(20);
    const int32_t x = view->XBmp2Scr(30);
    // Four window pixels are 2 bitmap pixels, within the limit of 2.5; six are 3 and beyond it.
    // Were the limit taken in bitmap pixels, both clicks would hit.
    EXPECT_EQ(At(x, y + 4), line);
    EXPECT_EQ(At(x, y + 6), kNoObject);
}

TEST_F(HitTest, AnUnfilledBoxIsFoundOnItsOutlineOnlyUnlessInnerSelectionIsOn)
{
    const int32_t box = Add(cvkBOX, {20, 20, 100, 80});
    // Without a limit even the middle of the box would find it, from 30 pixels away. The limit of
    // 2 is what turns a large distance into a miss, while (60, 21) is just 1 from the top edge.
    view->SetMaxSelectionDistance(2);
    EXPECT_EQ(At(60, 50), kNoObject);
    EXPECT_EQ(At(60, 21), box);
    view->SetObjBoxInnerSelectable(true);
    EXPECT_EQ(At(60, 50), box);
}

TEST_F(HitTest, OnlyObjectsOverTheShownPartOfThePictureAreConsidered)
{
    view->SetZoom(400);
    view->SetViewXY(0, 0);
    // Bitmap pixels 0 .. 29 x 0 .. 22 are shown; the box lies beyond them.
    Add(cvkBOX, {60, 50, 80, 70}, bsSolid);
    // The same bitmap point is asked at both zooms and lies inside the filled box, at distance 0.
    // Only the part of the picture on show differs, so that alone explains the two answers.
    double d = 0;
    EXPECT_EQ(view->FindNearObj(70, 60, false, d), kNoObject);
    view->SetZoom(100);
    EXPECT_NE(view->FindNearObj(70, 60, false, d), kNoObject);
}

TEST_F(HitTest, ClicksChangeTheSelectionWithTheUserEvents)
{
    const int32_t a = Add(cvkBOX, {10, 10, 40, 40}, bsSolid);
    const int32_t b = Add(cvkBOX, {60, 10, 90, 40}, bsSolid);
    // The limit makes (50, 80) empty space further down: both boxes are about 41 pixels away from
    // it, and without a limit the nearer one would be taken.
    view->SetMaxSelectionDistance(3);
    // The first argument stands for Shift and the last for a button press as opposed to the
    // release. The plain click selects the first box and the Shift+click adds the second.
    view->MouseSelect(false, 20, 20, false);
    view->MouseSelect(true, 70, 20, false);
    EXPECT_EQ(qm::test::Selection(*view), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(events, (std::vector<std::string>{"select 0", "select 1"}));

    // A press on a selected object leaves the change to the release.
    events.clear();
    // Deferring lets a press start a drag of the whole selection; the following call with false is
    // the release that carries out the change.
    view->MouseSelect(true, 20, 20, true);
    EXPECT_TRUE(view->GetSelectionDeferred());
    EXPECT_EQ(qm::test::Selection(*view), (std::vector<int32_t>{a, b}));
    EXPECT_TRUE(events.empty());

    // Shift+click on a selected object deselects it alone.
    view->MouseSelect(true, 20, 20, false);
    EXPECT_EQ(qm::test::Selection(*view), (std::vector<int32_t>{b}));
    EXPECT_EQ(events, (std::vector<std::string>{"deselect 0"}));

    // A plain click on an unselected object replaces the selection.
    events.clear();
    // The order is part of the check: the old object is reported as deselected before the new one
    // is reported as selected.
    view->MouseSelect(false, 20, 20, false);
    EXPECT_EQ(qm::test::Selection(*view), (std::vector<int32_t>{a}));
    EXPECT_EQ(events, (std::vector<std::string>{"deselect 1", "select 0"}));

    // A plain click on a selected object keeps it alone, telling only the others.
    view->MouseSelect(true, 70, 20, false);
    // The list is cleared after the Shift+click that selects both boxes, so only the events of the
    // next click are compared. The box that stays selected gets no event of its own.
    events.clear();
    view->MouseSelect(false, 70, 20, false);
    EXPECT_EQ(qm::test::Selection(*view), (std::vector<int32_t>{b}));
    EXPECT_EQ(events, (std::vector<std::string>{"deselect 0"}));

    // Empty space: Shift keeps the selection, a plain click drops all with one event each.
    view->SelAllObjects();
    events.clear();
    view->MouseSelect(true, 50, 80, false);
    EXPECT_EQ(view->SelObjectsCount(), 2);
    view->MouseSelect(false, 50, 80, false);
    EXPECT_EQ(view->SelObjectsCount(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"deselect 0", "deselect 1"}));
}

TEST_F(HitTest, AnObjectWithoutKindNeverWinsASearch)
{
    const int32_t box = Add(cvkBOX, {10, 10, 40, 40}, bsSolid);
    // This object covers the whole picture, lies on top and has the distance -1. Taken as an
    // ordinary number, -1 would beat the box, which is about 28 pixels from (60, 60).
    const int32_t none = Add(cvkNONE, {0, 0, 119, 89});
    EXPECT_EQ(view->GetObjKind(none), cvkNONE);
    EXPECT_EQ(At(60, 60), box);
}

// Grips ---------------------------------------------------------------------------------------------------------------

TEST_F(HitTest, InGripHoldsTheLeftAndTopEdgesButNotTheRightAndBottom)
{
    // A grip at (50, 20) covers 45 .. 54 across and 15 .. 24 down, ten pixels each way with the
    // view's initial grip size. The four misses each step over a single edge, so a wrong
    // comparison shows which edge it belongs to.
    const struct
    {
        int32_t X, Y;
        bool In;
    } cases[]{{45, 15, true}, {54, 24, true}, {55, 20, false}, {50, 25, false}, {44, 20, false}, {50, 14, false}};
    for (const auto& c : cases)
        EXPECT_EQ(view->InGrip(50, 20, c.X, c.Y), c.In) << c.X << ", " << c.Y;
}

// The connected groups of pixels that are not white on a sheet.
int32_t Blobs(TBitmap& Sheet)
{
    const int32_t w = Sheet.GetWidth(), h = Sheet.GetHeight();
    // A pixel is marked as seen when it goes on the stack, not when it comes off, so it is stacked
    // once even if several neighbours reach it.
    std::vector<uint8_t> seen(static_cast<size_t>(w * h), 0);
    const auto marked = [&](int32_t x, int32_t y) {
        // Three bytes are read for each pixel, so the sheet must be in a 24-bit format.
        const uint8_t* p = Sheet.ScanLine(y) + 3 * x;
        return !(p[0] == 255 && p[1] == 255 && p[2] == 255);
    };
    int32_t blobs = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (seen[static_cast<size_t>(y * w + x)] || !marked(x, y))
                continue;
            ++blobs;
            // The group is filled from its first pixel with an explicit stack, so its size does
            // not deepen the call stack. Only the four direct neighbours are followed: pixels that
            // touch at a corner alone count as separate groups.
            std::vector<TPoint> stack{{x, y}};
            seen[static_cast<size_t>(y * w + x)] = 1;
            while (!stack.empty()) {
                const TPoint p = stack.back();
                stack.pop_back();
                for (const TPoint n :
                     {TPoint{p.X + 1, p.Y}, TPoint{p.X - 1, p.Y}, TPoint{p.X, p.Y + 1}, TPoint{p.X, p.Y - 1}})
                    if (n.X >= 0 && n.Y >= 0 && n.X < w && n.Y < h && !seen[static_cast<size_t>(n.Y * w + n.X)] &&
                        marked(n.X, n.Y)) {
                        seen[static_cast<size_t>(n.Y * w + n.X)] = 1;
                        stack.push_back(n);
                    }
            }
        }
    return blobs;
}

TEST_F(HitTest, GripCountsPerKind)
{
    view->SetGripShape(cvgsBox);
    // Small grips keep a white gap between neighbours. Grips that touched would merge into one
    // group and lower the count.
    view->SetGripSize(3);
    const auto grips = [&](TCVVObjectKind Kind, bool Centre) {
        const int32_t h = Add(Kind, {20, 20, 100, 70});
        // The three points are set by hand so that the grips lie far apart on the sheet.
        if (Kind == cvkANGLE)
            view->GetObj(h)->AnglePoints = {TPoint{20, 70}, TPoint{60, 70}, TPoint{100, 20}};
        view->SetObjCenterGrip(Centre);
        TBitmap sheet;
        sheet.SetPixelFormat(pf24bit);
        sheet.SetSize(120, 90);
        // Counting relies on a white background, so the sheet is painted before the grips are
        // drawn on it.
        sheet.GetCanvas()->GetBrush()->SetColor(clWhite);
        sheet.GetCanvas()->FillRect({0, 0, 120, 90});
        // The grips of one object are drawn straight onto the sheet, without selecting it and
        // without the object's own outline, which would join the grips into one group.
        view->DrawObjectGrips(*sheet.GetCanvas(), *view->GetObj(h));
        view->RemoveObject(h);
        return Blobs(sheet);
    };
    // Lines, rulers and line labels have a grip at each end, the angle one at each of its points,
    // and the other kinds listed four corners and four edge midpoints.
    const struct
    {
        TCVVObjectKind Kind;
        int32_t Grips;
    } cases[]{{cvkLINE, 2},   {cvkRULER, 2}, {cvkLINELABEL, 2}, {cvkBOX, 8},   {cvkELLIPSE, 8},
              {cvkBITMAP, 8}, {cvkTEXT, 8},  {cvkPOLYLINE, 8},  {cvkANGLE, 3}, {cvkMEMO, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(grips(c.Kind, false), c.Grips) << c.Kind;
        EXPECT_EQ(grips(c.Kind, true), c.Grips + 1) << c.Kind << " with the centre diamond";
    }
}

// The back buffer's pixel (x, y) after a repaint.
class GripPixels : public HitTest
{
protected:
    TRGB Pixel(int32_t X, int32_t Y)
    {
        // The buffer is read at three bytes a pixel, in the order in which TRGB stores its
        // members.
        const uint8_t* p = view->GetBackBuffer()->ScanLine(Y) + 3 * X;
        return TRGB{p[0], p[1], p[2]};
    }
    void Repaint()
    {
        // Perform hands the paint message straight to the view, so the back buffer is up to date
        // on return and no message loop is needed.
        view->Update();
        view->Perform(WM_PAINT, 0, 0);
    }
    static bool White(TRGB P) { return P.r == 255 && P.g == 255 && P.b == 255; }
    // The grip brush (red 255, green 255, blue 186) at transparency 180 over white.
    static bool GripFill(TRGB P) { return P.r > 245 && P.g > 245 && P.b > 190 && P.b < 222; }
};

TEST_F(GripPixels, SquareRoundDiamondAndPictureGripsSitWhereTheBoxPutsThem)
{
    const int32_t box = Add(cvkBOX, {20, 20, 80, 60});
    view->AddSelObject(box);
    // The corners come first, then the edge midpoints at x = 50 and y = 40. The probes below are
    // offset diagonally from these points because the box's own outline runs through the grip
    // centres.
    const TPoint grips[]{{20, 20}, {80, 60}, {80, 20}, {20, 60}, {20, 40}, {80, 40}, {50, 20}, {50, 60}};

    view->SetGripShape(cvgsBox);
    Repaint();
    for (const TPoint g : grips) {
        EXPECT_TRUE(GripFill(Pixel(g.X - 2, g.Y - 2))) << g.X << ", " << g.Y;
        EXPECT_FALSE(White(Pixel(g.X - 5, g.Y - 5))) << "a square's corner";
        EXPECT_TRUE(White(Pixel(g.X - 7, g.Y - 7)));
    }
    view->SetGripShape(cvgsCircle);
    Repaint();
    for (const TPoint g : grips) {
        EXPECT_TRUE(GripFill(Pixel(g.X - 2, g.Y - 2))) << g.X << ", " << g.Y;
        // The point is hypot(5, 5), about 7.1, from the centre, beyond a circle with a radius of
        // 5, though it was the corner of the square.
        EXPECT_TRUE(White(Pixel(g.X - 5, g.Y - 5))) << "a circle leaves the corner";
    }
    EXPECT_TRUE(White(Pixel(35, 20 - 2))) << "no grip between the corner and the midpoint";

    // The centre diamond at ((80 - 20 + 1) / 2 + 20, (60 - 20 + 1) / 2 + 20).
    view->SetObjCenterGrip(true);
    Repaint();
    // Integer division gives 61 / 2 + 20 = 50 and 41 / 2 + 20 = 40. The point (46, 36) is 4 away
    // in both directions, 8 in sum, and so lies outside a diamond that reaches 5 along its axes.
    EXPECT_TRUE(GripFill(Pixel(50, 40)));
    EXPECT_TRUE(GripFill(Pixel(52, 40)));
    EXPECT_TRUE(White(Pixel(46, 36))) << "outside the diamond, inside its square";
    view->SetObjCenterGrip(false);

    // A picture replaces the drawn grips, centred on each grip, whichever class of graphic it holds; the view
    // keeps that graphic.
    TPicture picture;
    picture.GetBitmap()->SetPixelFormat(pf24bit);
    picture.GetBitmap()->SetSize(6, 4);
    picture.GetBitmap()->GetCanvas()->GetBrush()->SetColor(TColor{0xFF0000});
    picture.GetBitmap()->GetCanvas()->FillRect({0, 0, 6, 4});
    TPicture solid;
    // The second picture holds a graphic that is not a bitmap but has the same size and colour, so
    // the same pixel checks serve both.
    TSolidGraphic blueBlock(TColor{0xFF0000}, 6, 4);
    solid.SetGraphic(&blueBlock);
    for (TPicture* grip : {&picture, &solid}) {
        SCOPED_TRACE(grip->GetGraphic()->GetClass()->ClassName);
        view->SetObjGripImage(grip);
        Repaint();
        // TRGB starts with its blue member, so this is pure blue, as is TColor 0xFF0000, which
        // holds blue in its highest byte.
        const TRGB blue{255, 0, 0};
        for (const TPoint g : grips) {
            // A 6 x 4 picture centred on g covers g.X - 3 .. g.X + 2 and g.Y - 2 .. g.Y + 1. The
            // two points are its opposite corners, so a shift by one pixel is noticed.
            for (const TPoint p : {TPoint{g.X - 3, g.Y - 2}, TPoint{g.X + 2, g.Y + 1}}) {
                const TRGB c = Pixel(p.X, p.Y);
                EXPECT_TRUE(c.b == blue.b && c.g == blue.g && c.r == blue.r) << p.X << ", " << p.Y;
            }
            EXPECT_FALSE(GripFill(Pixel(g.X - 2, g.Y - 2)));
        }
        EXPECT_EQ(view->GetObjGripImage()->GetGraphic()->GetClass(), grip->GetGraphic()->GetClass());
    }
}

TEST_F(GripPixels, GripsFollowTheZoomAndShowOnlyForSelectedShownObjects)
{
    const int32_t box = Add(cvkBOX, {10, 10, 30, 20});
    view->SetGripShape(cvgsBox);
    view->SetZoom(200);
    view->SetViewXY(0, 0);
    Repaint();
    // The probe lies 3 window pixels beyond the box's bottom-right corner, clear of the outline
    // but within the grip. Grips keep their size in window pixels while their centres follow the
    // zoom.
    const int32_t x = view->XBmp2Scr(30), y = view->YBmp2Scr(20);
    EXPECT_FALSE(GripFill(Pixel(x + 3, y + 3)));
    view->AddSelObject(box);
    Repaint();
    EXPECT_TRUE(GripFill(Pixel(x + 3, y + 3)));
    view->SetAllObjectsHidden(true);
    Repaint();
    EXPECT_FALSE(GripFill(Pixel(x + 3, y + 3))) << "no grips while the objects are hidden";
    view->SetAllObjectsHidden(false);
    Repaint();
    EXPECT_TRUE(GripFill(Pixel(view->XBmp2Scr(20) - 3, y - 3))) << "the bottom midpoint";
}

TEST_F(HitTest, FindSelGripTellsEachGripWithItsPrecedence)
{
    view->SetGripSize(3);
    // This box is selected first and takes position 0, so the expected 1 cannot be confused with a
    // default or with the only entry.
    const int32_t other = Add(cvkBOX, {0, 0, 5, 5});
    const int32_t box = Add(cvkBOX, {20, 20, 80, 60});
    view->AddSelObject(other);
    view->AddSelObject(box);
    // Between two grips the outline itself moves the object, as at (35, 60). The middle of an
    // unfilled box is neither grip nor outline and gives cvgrNone.
    const struct
    {
        TPoint At;
        TCVVGripping Grip;
    } cases[]{{{20, 20}, cvgrTopLeft},    {{80, 60}, cvgrBottomRight}, {{80, 20}, cvgrTopRight},
              {{20, 60}, cvgrBottomLeft}, {{20, 40}, cvgrLeft},        {{80, 40}, cvgrRight},
              {{50, 20}, cvgrUpper},      {{50, 60}, cvgrBottom},      {{35, 60}, cvgrTranslation},
              {{50, 40}, cvgrNone}};
    for (const auto& c : cases) {
        TCVVGripping grip = cvgrNone;
        const int32_t pos = view->FindSelGrip(c.At.X, c.At.Y, grip);
        EXPECT_EQ(grip, c.Grip) << c.At.X << ", " << c.At.Y;
        EXPECT_EQ(pos, c.Grip == cvgrNone ? kNoObject2 : 1) << "the position in the selection list";
    }

    // A box smaller than its grips: the top-right grip wins over the top-left one covering the same point.
    const int32_t small = Add(cvkBOX, {100, 70, 104, 74});
    view->UnSelAllObjects();
    view->AddSelObject(small);
    TCVVGripping grip = cvgrNone;
    view->FindSelGrip(102, 72, grip);
    EXPECT_EQ(grip, cvgrTopRight);

    // With the centre grip only the diamond moves the object.
    view->UnSelAllObjects();
    view->AddSelObject(box);
    view->SetObjCenterGrip(true);
    // The variable still holds the top-right grip from the call before, so cvgrNone here also
    // shows that a miss overwrites the caller's value.
    view->FindSelGrip(35, 60, grip);
    EXPECT_EQ(grip, cvgrNone);
    view->FindSelGrip(50, 40, grip);
    EXPECT_EQ(grip, cvgrTranslation);
    view->SetObjCenterGrip(false);

    // An object that cannot be sized moves by any of its grips.
    view->SetObjStyle(box, TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsVisible});
    // The same point gave cvgrBottomRight while the box could be sized; only cvvsSizeable is
    // missing from the new style.
    view->FindSelGrip(80, 60, grip);
    EXPECT_EQ(grip, cvgrTranslation);
}

TEST_F(HitTest, LinesAnglesAndLineLabelsHaveTheirOwnGrips)
{
    view->SetGripSize(3);
    const int32_t line = Add(cvkLINE, {20, 20, 80, 60});
    view->AddSelObject(line);
    TCVVGripping grip = cvgrNone;
    view->FindSelGrip(20, 60, grip);
    EXPECT_EQ(grip, cvgrNone) << "a line has no corner grips";
    view->FindSelGrip(80, 60, grip);
    EXPECT_EQ(grip, cvgrBottomRight);
    // The point is the middle of the line, halfway from (20, 20) to (80, 60), and so a hit on the
    // stroke, which moves the line.
    view->FindSelGrip(50, 40, grip);
    EXPECT_EQ(grip, cvgrTranslation);

    const int32_t label = Add(cvkLINELABEL, {20, 80, 60, 80});
    // The label is placed away from the line's two ends, so the hit can only come from the label.
    // It is reported as the grip of the line's second end.
    view->GetObj(label)->LabelRect = {70, 70, 100, 85};
    view->UnSelAllObjects();
    view->AddSelObject(label);
    view->FindSelGrip(85, 75, grip);
    EXPECT_EQ(grip, cvgrBottomRight) << "inside its label";

    // The old selection is dropped before the angle is selected, so that the grips of the label do
    // not answer for it.
    const int32_t angle = Add(cvkANGLE, {10, 10, 60, 60});
    view->GetObj(angle)->AnglePoints = {TPoint{10, 60}, TPoint{60, 60}, TPoint{60, 10}};
    view->UnSelAllObjects();
    view->AddSelObject(angle);
    const struct
    {
        TPoint At;
        TCVVGripping Grip;
    } cases[]{{{10, 60}, cvgrAngle0},
              {{60, 60}, cvgrAngle1},
              {{60, 10}, cvgrAngle2},
              {{60, 35}, cvgrTranslation},
              {{10, 10}, cvgrNone}};
    for (const auto& c : cases) {
        view->FindSelGrip(c.At.X, c.At.Y, grip);
        EXPECT_EQ(grip, c.Grip) << c.At.X << ", " << c.At.Y;
    }
}

} // namespace
