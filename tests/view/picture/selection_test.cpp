// The picture view's selection model: shapes in both coordinate bases and at several zooms, the mask against a
// scan-line fill, moves, grips, inversion, depth and feather, animated-polygon handles, and the selection box.
#include "view/picture/corvane_view.h"

#include "core/base/numeric.h"

#include "tests/view/picture/selection_test_support.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using qm::test::ExpectMaskIsFill;
using qm::test::TViewOnForm;

// Checks what each way of selecting leaves in the view: the polygon with its points and breaks,
// the mask with its box, and the Selected flag. SelectionShapes repeats its tests for each pair of
// base and zoom, giving coordinates through X and Y and expecting results in picture pixels, so
// one expected value serves all the pairs. SelectionModel stays in the bitmap base and covers
// resizing, inversion, depth, feather, animated polygons and events. Masks of polygon shapes are
// compared with a separate fill through ExpectMaskIsFill, not with stored data.
struct TBaseZoom
{
    TCVSelectionBase Base;
    double Zoom;
};

// Runs each test once per TBaseZoom. The zoom and view origin are set before a test converts any
// coordinate, because XBmp2Scr and YBmp2Scr depend on them.
class SelectionShapes : public ::testing::TestWithParam<TBaseZoom>
{
protected:
    SelectionShapes() : view(400, 300)
    {
        view.Picture(200, 150);
        view->SetZoom(GetParam().Zoom);
        view->SetViewXY(0, 0);
        view->SetSelectionBase(GetParam().Base);
    }
    // A bitmap coordinate in the selection base (even coordinates come back exactly at every zoom used).
    int32_t X(int32_t x) { return GetParam().Base == cvsbBitmap ? x : view->XBmp2Scr(x); }
    int32_t Y(int32_t y) { return GetParam().Base == cvsbBitmap ? y : view->YBmp2Scr(y); }

    TViewOnForm<> view;
};

TEST_P(SelectionShapes, ARectangleSelectsItsColumnsAndRowsWithTheFarEdgesExcluded)
{
    // Checks the premise of the fixture first: if 10 did not survive the way to the screen and
    // back, the results in the client base would mean nothing. At zoom 50 two picture columns
    // share one screen pixel, so only one of them can survive.
    ASSERT_EQ(view->ConvXScr2Bmp(view->XBmp2Scr(10)), 10);
    view->Select(X(10), Y(20), X(60), Y(50), cvspReplace);
    EXPECT_TRUE(view->GetSelected());
    EXPECT_EQ(view->GetPolySelCount(), 4);
    // The rectangle ends before 60 and 50, so the last selected column and row are 59 and 49.
    EXPECT_EQ((std::vector<int32_t>{view->GetSelX1(), view->GetSelY1(), view->GetSelX2(), view->GetSelY2()}),
              (std::vector<int32_t>{10, 20, 59, 49}));
    ExpectMaskIsFill(*view->GetSelectionMask(), {{{10, 20}, {60, 20}, {60, 50}, {10, 50}}});
    EXPECT_TRUE(view->IsPointInsideSelection(X(10), Y(20)));
    EXPECT_FALSE(view->IsPointInsideSelection(X(60), Y(20)));
}

TEST_P(SelectionShapes, TwoAddedRectanglesGiveNinePointsAndTheUnionOfBoth)
{
    view->Select(X(10), Y(10), X(40), Y(30), cvspAdd);
    view->Select(X(30), Y(20), X(80), Y(60), cvspAdd);
    // Four corners, one break and four corners. The break is a point of its own at index 4, marked
    // by kBreak in X, so code that walks the polygon must not take it for a coordinate.
    EXPECT_EQ(view->GetPolySelCount(), 9);
    EXPECT_EQ(view->GetPolySel(4).X, TCVAnimPolygon::kBreak);
    ExpectMaskIsFill(*view->GetSelectionMask(),
                     {{{10, 10}, {40, 10}, {40, 30}, {10, 30}}, {{30, 20}, {80, 20}, {80, 60}, {30, 60}}});
    // Replacing starts again.
    view->Select(X(0), Y(0), X(4), Y(4), cvspReplace);
    EXPECT_EQ(view->GetPolySelCount(), 4);
    ExpectMaskIsFill(*view->GetSelectionMask(), {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}});
}

TEST_P(SelectionShapes, PointsAndBreaksMakeAnLShapedPolygon)
{
    const std::vector<TPoint> l{{10, 10}, {50, 10}, {50, 20}, {20, 20}, {20, 60}, {10, 60}};
    for (const TPoint& p : l)
        view->AddSelPoint(X(p.X), Y(p.Y));
    view->AddSelBreak();
    view->AddSelBreakEx(); // a second break right after the first is not added
    for (const TPoint& p : std::vector<TPoint>{{100, 100}, {120, 100}, {120, 110}, {100, 110}})
        view->AddSelPointEx(X(p.X), Y(p.Y));
    // Six points, one break and four points. Index 9 is the third corner of the second figure,
    // 120, 110, and reads 110 at each zoom because the polygon is kept in picture coordinates.
    EXPECT_EQ(view->GetPolySelCount(), 11);
    EXPECT_EQ(view->GetPolySel(9).Y, 110);
    // The points alone describe the outline; the mask is checked only after the selection has been
    // ended.
    view->EndSelect();
    ExpectMaskIsFill(*view->GetSelectionMask(), {l, {{100, 100}, {120, 100}, {120, 110}, {100, 110}}});
}

TEST_P(SelectionShapes, AThinEllipseIsATriangleInsideItsBox)
{
    // A width is not a position, so it is converted as the difference of two converted positions,
    // which cancels any offset of the picture on the screen.
    const int32_t w = GetParam().Base == cvsbBitmap ? 4 : view->XBmp2Scr(4) - view->XBmp2Scr(0);
    const int32_t h = GetParam().Base == cvsbBitmap ? 40 : view->YBmp2Scr(40) - view->YBmp2Scr(0);
    view->SelectEllipse(X(50), Y(50), w, h, cvspReplace);
    // An ellipse is drawn as a polygon, and one this thin gets just three points. The mask is
    // therefore checked against the box 48..52 by 30..70 around the centre 50, 50 and not against
    // exact pixels.
    EXPECT_EQ(view->GetPolySelCount(), 3);
    const TCVMask& m = *view->GetSelectionMask();
    EXPECT_FALSE(m.IsEmpty());
    EXPECT_GE(m.X1, 48);
    EXPECT_LE(m.X2, 52);
    EXPECT_GE(m.Y1, 30);
    EXPECT_LE(m.Y2, 70);
}

TEST_P(SelectionShapes, MovesStopAtTheBorderOrAreCutThere)
{
    struct TCase
    {
        int32_t DX;
        bool Cut;
        std::vector<int32_t> Box; // X1, Y1, X2, Y2 of the mask after the move
    };
    // The selection covers columns 10..59 of 200. Stopped at the border it keeps its 50 columns,
    // as 0..49 or 150..199. Cut after a move by -20 it would cover -10..39, so 0..39 remains. A
    // move by -1000 would leave nothing to keep, and even with cutting it stops at the border. The
    // INT32 limits check that adding the distance to a coordinate does not overflow.
    for (const TCase& c :
         {TCase{-1000, false, {0, 20, 49, 49}}, TCase{-1000, true, {0, 20, 49, 49}}, TCase{-20, false, {0, 20, 49, 49}},
          TCase{-20, true, {0, 20, 39, 49}}, TCase{1000, false, {150, 20, 199, 49}},
          TCase{INT32_MAX, false, {150, 20, 199, 49}}, TCase{INT32_MIN, false, {0, 20, 49, 49}}}) {
        SCOPED_TRACE(c.DX);
        // The options are read, changed in one flag and written back, so the other options keep
        // their values.
        TCVSelectionOptions options = view->GetSelectionOptions();
        if (c.Cut)
            options.Include(cvsoCutBorders);
        else
            options.Exclude(cvsoCutBorders);
        view->SetSelectionOptions(options);
        view->Select(X(10), Y(20), X(60), Y(50), cvspReplace);
        // The distance is not converted with X, yet the same boxes are expected in both bases and
        // at each zoom: it counts picture pixels.
        view->MoveSelection(c.DX, 0);
        const TCVMask& m = *view->GetSelectionMask();
        EXPECT_EQ((std::vector<int32_t>{m.X1, m.Y1, m.X2, m.Y2}), c.Box);
        EXPECT_EQ((std::vector<int32_t>{view->GetSelX1(), view->GetSelY1(), view->GetSelX2(), view->GetSelY2()}),
                  c.Box);
    }
}

TEST_P(SelectionShapes, ColoursAndTheMagicWandSelectMatchingPixels)
{
    TCVBitmap& b = *view->GetCVBitmap();
    // The picture is cleared so that the block in columns 20..49 and rows 30..39 is the only area
    // with its colour.
    b.Fill(0.0);
    for (int32_t y = 30; y < 40; ++y)
        for (int32_t x = 20; x < 50; ++x)
            b.SetPixels_cv24RGB(x, y, TRGB{200, 100, 50});
    view->SelectColors(TRGB{200, 100, 50}, cvspReplace);
    ExpectMaskIsFill(*view->GetSelectionMask(), {{{20, 30}, {50, 30}, {50, 40}, {20, 40}}});
    // A selection by colour exists only as a mask and has no outline.
    EXPECT_EQ(view->GetPolySelCount(), 0);
    // The range takes in the black background. Adding it must keep the block, so a pixel of each
    // is checked.
    view->SelectColors(TRGB{0, 0, 0}, TRGB{10, 10, 10}, cvspAdd);
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(0, 0), 1);
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(25, 35), 1);

    // The block is one connected area of a single colour on a black ground, so the three modes
    // must all give the same mask.
    for (TCVMagicWandMode mode : {cvwInclusive, cvwExclusive, cvwGlobal}) {
        SCOPED_TRACE(mode);
        view->MagicWandMode = mode;
        view->SelectMagicWand(X(30), Y(34), cvspReplace);
        ExpectMaskIsFill(*view->GetSelectionMask(), {{{20, 30}, {50, 30}, {50, 40}, {20, 40}}});
    }
}

// Both bases at zoom 100, 50 and 300 percent, which makes six runs of each test.
INSTANTIATE_TEST_SUITE_P(BasesAndZooms, SelectionShapes,
                         ::testing::Values(TBaseZoom{cvsbBitmap, 100}, TBaseZoom{cvsbBitmap, 50},
                                           TBaseZoom{cvsbBitmap, 300}, TBaseZoom{cvsbClientArea, 100},
                                           TBaseZoom{cvsbClientArea, 50}, TBaseZoom{cvsbClientArea, 300}));

// For tests that do not depend on the zoom. Select takes picture pixels here, while the grip tests
// still convert their mouse positions to the screen.
class SelectionModel : public ::testing::Test
{
protected:
    SelectionModel() : view(400, 300)
    {
        view.Picture(200, 150);
        view->SetSelectionBase(cvsbBitmap);
    }
    TViewOnForm<> view;
};

TEST_F(SelectionModel, ARectangleWithoutWidthOrHeightChangesNothing)
{
    view->Select(5, 5, 30, 30, cvspReplace);
    view->Select(10, 10, 10, 50, cvspReplace);
    view->Select(10, 10, 50, 10, cvspAdd);
    // Had the flat rectangles counted, the replacing one would have removed the box and the adding
    // one would have made nine points of four.
    EXPECT_EQ(view->GetPolySelCount(), 4);
    EXPECT_EQ(view->GetSelX2(), 29);
}

TEST_F(SelectionModel, AnAspectRatioOfOneHalfMakesTheBoxHalfAsHighAsWide)
{
    view->SetSelectionAspectRatio(0.5);
    // The ratio is height to width, so a width of 100 gives a height of 50 and the 10 passed in is
    // overruled.
    view->SelectEx(0, 0, 100, 10, cvspReplace, false, false);
    const TCVAnimPolygon& p = view->GetSelectionPolygon();
    EXPECT_EQ((std::vector<int32_t>{p.X1, p.Y1, p.X2, p.Y2}), (std::vector<int32_t>{0, 0, 100, 50}));
    EXPECT_TRUE(view->GetSelectionOptions().Contains(cvsoSizeable));
    // Setting a ratio also switches cvsoSizeable on, and zero switches it off again.
    view->SetSelectionAspectRatio(0);
    EXPECT_FALSE(view->GetSelectionOptions().Contains(cvsoSizeable));
}

TEST_F(SelectionModel, KeepInsideShiftsTheBoxIntoThePicture)
{
    view->SelectEx(-10, -5, 30, 20, cvspReplace, false, true);
    const TCVAnimPolygon& p = view->GetSelectionPolygon();
    // The box is shifted by 10 and 5 and keeps its size of 40 x 25; it is not cut at the picture's
    // edge.
    EXPECT_EQ((std::vector<int32_t>{p.X1, p.Y1, p.X2, p.Y2}), (std::vector<int32_t>{0, 0, 40, 25}));
}

TEST_F(SelectionModel, DraggingTheTopLeftGripPastTheOppositeCornerFlipsIt)
{
    view->Select(10, 10, 50, 40, cvspReplace);
    // The corner is pulled from 10, 10 past 50, 40 to 80, 70. The return value names the grip that
    // now lies under the mouse, so a drag can go on with it, and the box must come back with its
    // edges in order.
    const TCVGrip grip = view->SelectResizeEx(cvTopLeft, view->XBmp2Scr(80), view->YBmp2Scr(70), false);
    EXPECT_EQ(grip, cvBottomRight);
    const TCVAnimPolygon& p = view->GetSelectionPolygon();
    EXPECT_TRUE(p.IsRectangle());
    EXPECT_LT(p.X1, p.X2);
    EXPECT_LT(p.Y1, p.Y2);
    // Onto the opposite corner: the box keeps one pixel.
    view->Select(10, 10, 50, 40, cvspReplace);
    view->SelectResizeEx(cvTopLeft, view->XBmp2Scr(50), view->YBmp2Scr(40), false);
    EXPECT_EQ(p.X2 - p.X1, 1);
    EXPECT_EQ(p.Y2 - p.Y1, 1);
}

TEST_F(SelectionModel, AResizeKeepingTheAspectFollowsTheStartingBox)
{
    view->Select(10, 10, 50, 30, cvspReplace); // 40 x 20 box, s = 41 / 21
    view->SelectResizeEx(cvBottomRight, view->XBmp2Scr(90), view->YBmp2Scr(0), true);
    const TCVAnimPolygon& p = view->GetSelectionPolygon();
    EXPECT_EQ(p.X2, 91);
    // The width sets the height, and the mouse's row 0 is not used. The sides are counted with
    // both edges, 41 by 21: the new width of 81 gives 81 * 21 / 41 = 41.49, added to 9 this is
    // 50.49, rounded 50, plus 1 is 51.
    EXPECT_EQ(p.Y2, qm::RoundToInt32(10 - 1 + (90 - 10 + 1) * 21.0 / 41) + 1);
    EXPECT_EQ(p.Y2, 51);
}

TEST_F(SelectionModel, InvertingAFullMaskRemovesTheSelectionAndAnEmptyOneStaysEmpty)
{
    view->Select(0, 0, 200, 150, cvspReplace);
    view->InvertSelection();
    // Inverting a full mask leaves no pixel, so the selection is dropped instead of staying on
    // with an empty mask.
    EXPECT_FALSE(view->GetSelected());
    EXPECT_TRUE(view->GetSelectionMask()->IsEmpty());

    view->SelectColors(TRGB{1, 2, 3}, TRGB{1, 2, 3}, cvspReplace); // no such pixel: nothing selected
    view->AddSelPointEx(1, 1);                                     // Selected is set by the point
    view->InvertSelection();
    // An empty mask is not turned into a full one, and the Selected flag set by the point stays as
    // it was.
    EXPECT_TRUE(view->GetSelectionMask()->IsEmpty());
    EXPECT_TRUE(view->GetSelected());

    view->Select(10, 10, 20, 20, cvspReplace);
    view->InvertSelection();
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(15, 15), 0);
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(0, 0), 1);
}

TEST_F(SelectionModel, DepthAndFeather)
{
    view->Select(10, 10, 20, 20, cvspReplace);
    view->MakeSelectionFeather(2); // 1-bit: nothing
    // Column 9 lies just outside the selected columns 10..19, where a feather would show first.
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(9, 15), 0);
    // A depth of 4 is refused without touching the selection. The accepted change to 8 below drops
    // the selection along with the old mask.
    view->SetSelectionMaskDepth(4);
    EXPECT_TRUE(view->GetSelected());
    EXPECT_EQ(view->GetSelectionMaskDepth(), 1);

    view->SetSelectionMaskDepth(8);
    EXPECT_FALSE(view->GetSelected());
    EXPECT_EQ(view->GetSelectionMaskDepth(), 8);
    EXPECT_EQ(view->GetSelectionIntensity(), 255);
    view->Select(50, 50, 80, 80, cvspReplace);
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(60, 60), 255);
    // The new intensity is applied to pixels that are already selected, not just to later
    // selections.
    view->SetSelectionIntensity(100);
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(60, 60), 100);
    // Back to full intensity, because the checks after the feather compare with 255.
    view->SetSelectionIntensity(255);
    view->MakeSelectionFeather(2);
    const TCVMask& m = *view->GetSelectionMask();
    EXPECT_GT(m.GetPixel(49, 65), 0);   // the blur reaches out
    EXPECT_LT(m.GetPixel(50, 65), 255); // and softens the edge
    // The centre is 15 pixels from the nearest edge, out of reach of the blur, and keeps its full
    // value.
    EXPECT_EQ(m.GetPixel(65, 65), 255);
    EXPECT_LT(m.X1, 50);
    // An outline cannot describe soft edges, so only the mask remains.
    EXPECT_EQ(view->GetPolySelCount(), 0);

    // A picture of another size keeps the depth chosen.
    view->DeSelect();
    view.Picture(60, 40);
    EXPECT_EQ(view->GetSelectionMaskDepth(), 8);
    EXPECT_EQ(view->GetSelectionMask()->GetWidth(), 60);
}

TEST_F(SelectionModel, DeselectEmptiesEverythingAndTheBoxReadsEmpty)
{
    view->Select(10, 10, 20, 20, cvspReplace);
    // Set by hand to show that deselecting also ends a grip drag in progress.
    view->GetSelectionInteraction().GripDrag = true;
    view->DeSelect();
    EXPECT_FALSE(view->GetSelected());
    EXPECT_EQ(view->GetPolySelCount(), 0);
    EXPECT_EQ(view->GetSelX1(), TCVMask::EmptyBoxStart);
    EXPECT_FALSE(view->GetSelectionInteraction().GripDrag);
    // With no points left, reading index 0 gives zero and does not fail.
    EXPECT_EQ(view->GetPolySel(0).X, 0);
}

TEST_F(SelectionModel, RoundedRectanglesStayInsideTheirBox)
{
    view->SelectRoundRect(10, 10, 60, 40, 5, 5, cvspReplace);
    const TCVMask& m = *view->GetSelectionMask();
    EXPECT_EQ((std::vector<int32_t>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int32_t>{10, 10, 59, 39}));
    EXPECT_EQ(m.GetPixel(10, 10), 0); // the corner is cut
    EXPECT_EQ(m.GetPixel(35, 25), 1);
    // Each of the four rounded corners is made of 25 points.
    EXPECT_EQ(view->GetPolySelCount(), 4 * 25);
}

TEST_F(SelectionModel, ZoomingToTheSelectionShowsItsBoxAndDeselects)
{
    view->Select(20, 20, 60, 50, cvspReplace);
    view->ZoomSelection(true);
    EXPECT_FALSE(view->GetSelected());
    // The box is 40 x 30 picture pixels and the zoom is a percentage, so each side gives size /
    // (pixels / 100). The smaller value wins so that the whole box fits; a 400 x 300 control gives
    // 1000 for both.
    EXPECT_NEAR(view->GetZoomX(), std::min(view->GetHeight() / 0.30, view->GetWidth() / 0.40), 1e-9);
    // The box's left edge is at the client's left edge (the zoom fills the control, scroll bars included).
    EXPECT_EQ(view->XScr2Bmp(0), 20);
    // The scroll bars take room from the client area, so the last columns up to 59 may be hidden
    // and the check asks only for 55.
    EXPECT_GE(view->XScr2Bmp(view->GetClientWidth() - 1), 55);
}

TEST_F(SelectionModel, AnimatedPolygonHandlesAreSmallUniqueAndZeroIsIgnored)
{
    const int32_t a = view->AnimPolygonNew(0, 0xFFFFFF, true, false);
    const int32_t b = view->AnimPolygonNew(0, 0xFFFFFF, false, false);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    // The selection's outline is an animated polygon too and takes a handle from the same set. It
    // is also the third one in the count below.
    EXPECT_NE(a, view->GetSelectionPolygon().Handle);
    view->AnimPolygonAddPtEx(a, 5, 5);
    view->AnimPolygonAddPtEx(a, 1, 9);
    view->AnimPolygonAddPtEx(a, 7, 2);
    const TCVAnimPolygon* p = view->FindAnimPolygon(a);
    ASSERT_NE(p, nullptr);
    // The box follows the points in whatever order they come: 5, 5, then 1, 9, then 7, 2 give 1..7
    // by 2..9.
    EXPECT_EQ((std::vector<int32_t>{p->X1, p->Y1, p->X2, p->Y2}), (std::vector<int32_t>{1, 2, 7, 9}));
    view->AnimPolygonAddBreak(a);
    view->AnimPolygonAddBreak(a);
    view->AnimPolygonAddPtEx(a, 3, 3);
    // Three points, one break and one point; the second break in a row was not added.
    EXPECT_EQ(p->PointCount(), 5);
    view->AnimPolygonRemoveLastPoint(a); // the break goes with it
    EXPECT_EQ(p->PointCount(), 3);
    view->AnimPolygonAddBreak(a);
    view->AnimPolygonAddPtEx(a, 4, 4);
    // Removes the whole last figure with its break, so the first three points remain. The next
    // call removes those as well.
    view->AnimPolygonRemoveLast(a);
    EXPECT_EQ(p->PointCount(), 3);
    view->AnimPolygonRemoveLast(a);
    EXPECT_EQ(p->PointCount(), 0);

    view->AnimPolygonDel(0);
    // Handle 0 stands for no polygon, so deleting it leaves all three in place.
    EXPECT_EQ(view->GetAnimPolygonCount(), 3);
    view->AnimPolygonDel(a);
    EXPECT_EQ(view->FindAnimPolygon(a), nullptr);
    EXPECT_NE(view->FindAnimPolygon(b), nullptr);
    const int32_t c = view->AnimPolygonNew(0, 0, false, false);
    // A new handle must not clash with b, which is still in use. Whether it takes the place of a
    // is left open.
    EXPECT_NE(c, b);
}

TEST_F(SelectionModel, TheSelectionEventsSeeTheApplicationsBase)
{
    std::vector<TCVSelectionBase> seen;
    // One handler is copied to the three events, so seen lists the base in the order the events
    // run.
    view->OnBeforeSelectionChange = [&](TObject*) { seen.push_back(view->GetSelectionBase()); };
    view->OnSelectionChanging = view->OnBeforeSelectionChange;
    view->OnSelectionChange = view->OnBeforeSelectionChange;
    view->SwapSelectionBase(); // a mouse handler forced the client base; the application's is saved
    view->SetSelectionBase(cvsbClientArea);
    view->DoBeforeSelectionChange();
    view->DoSelectionChanging();
    view->DoSelectionChange();
    // The first two events show the saved bitmap base to their handlers although the client base
    // is set, and the last one shows the client base. The check below makes sure that the client
    // base is in force again afterwards.
    EXPECT_EQ(seen, (std::vector<TCVSelectionBase>{cvsbBitmap, cvsbBitmap, cvsbClientArea}));
    EXPECT_EQ(view->GetSelectionBase(), cvsbClientArea);
}

} // namespace
