// The picture view's geometry: drawn size and centring, origin limits with the extra picture pixel, zoom that keeps
// the client centre, the automatic and fitting zooms (100 for an empty picture), the coordinate tables against
// the paint coordinates, and the scroll-bar settings Update makes.
#include "view/picture/corvane_view.h"

#include "platform/ui/controls/scroll_bar.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qm::test::RenderRects;
using qm::test::TRenderRects;
using qm::test::TViewOnForm;

// Turns the two reference outputs of GetMaxViewXY into one TPoint, so a test can compare both
// limits in a single check.
TPoint MaxView(TCorvaneView& v)
{
    TPoint m;
    v.GetMaxViewXY(m.X, m.Y);
    return m;
}

// Reads the settings as the window holds them, so the tests see what the view has really passed on
// to its bar. fMask must be filled in before the call, because it selects the fields that are
// returned.
SCROLLINFO Bar(TCorvaneView& v, int32_t Which)
{
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(v.GetHandle(), Which, info);
    return info;
}

// Visibility is asked of the bar object itself; range, page and position say nothing about whether
// a bar is shown.
bool BarVisible(TCorvaneView& v, int32_t Which)
{
    return v.GetWindow()->ScrollBar(Which)->GetVisible();
}

TEST(ViewGeometry, ASmallPictureIsCentredAndCannotScroll)
{
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    const TRenderRects d = RenderRects(*v);
    EXPECT_EQ(d.W, 100);
    EXPECT_EQ(d.H, 100);
    EXPECT_EQ(d.X, 50);
    EXPECT_EQ(d.Y, 50);
    EXPECT_EQ(MaxView(*v), (TPoint{0, 0}));
    EXPECT_FALSE(BarVisible(*v, SB_HORZ));
    EXPECT_FALSE(BarVisible(*v, SB_VERT));

    v->SetCenter(false);
    EXPECT_EQ(RenderRects(*v).X, 0) << "without centring the picture starts at the client's corner";
}

TEST(ViewGeometry, AWidePictureGetsTheHorizontalBarAndOneExtraColumnOfTravel)
{
    // 150 client rows once the horizontal bar takes its 17.
    TViewOnForm v(200, 167);
    v.Picture(1000, 100);
    EXPECT_TRUE(BarVisible(*v, SB_HORZ));
    EXPECT_FALSE(BarVisible(*v, SB_VERT));
    EXPECT_EQ(v->GetClientWidth(), 200);
    EXPECT_EQ(v->GetClientHeight(), 150);
    EXPECT_EQ(MaxView(*v), (TPoint{801, 0})) << "1001 - 200: W + 1 once the width exceeds the client by 10";
    const SCROLLINFO h = Bar(*v, SB_HORZ);
    EXPECT_EQ(h.nMin, 0);
    EXPECT_EQ(h.nMax, 65535);
    // The bar has a fixed range of 65536 steps, over which the client width plus the travel, 1001
    // columns, is spread. The page is therefore 200 x 65536 / 1001 = 13094 and the position for
    // origin 500 is 32735, both truncated.
    const double scale = (200.0 + 801) / 65536;
    EXPECT_EQ(h.nPage, static_cast<uint32_t>(std::trunc(200 / scale)));

    v->SetViewX(500);
    EXPECT_EQ(Bar(*v, SB_HORZ).nPos, static_cast<int32_t>(std::trunc(500 / scale)));
    // Origins outside 0..801 are pulled to the nearer limit instead of being refused.
    v->SetViewX(-10);
    EXPECT_EQ(v->GetViewX(), 0);
    v->SetViewX(5000);
    EXPECT_EQ(v->GetViewX(), 801);

    // ssNone wins over the always-visible setting. The limit falls back to the plain 1000 - 200.
    v->SetScrollBarsAlwaysVisible(true);
    v->SetScrollBars(ssNone);
    EXPECT_FALSE(BarVisible(*v, SB_HORZ));
    EXPECT_EQ(MaxView(*v), (TPoint{800, 0})) << "without bars there is no extra column";
}

TEST(ViewGeometry, AnAlwaysVisibleBarIsShownDisabledWhenThereIsNothingToScroll)
{
    TViewOnForm v(200, 200);
    v->SetScrollBarsAlwaysVisible(true);
    v.Picture(50, 50);
    EXPECT_TRUE(BarVisible(*v, SB_HORZ));
    // The bar stays on screen, and both its arrows must be disabled since a 50 x 50 picture leaves
    // no travel.
    EXPECT_EQ(v->GetWindow()->ScrollBar(SB_HORZ)->GetDisabledArrows(), ESB_DISABLE_BOTH);
}

TEST(ViewGeometry, ZoomsThatAreNotPositiveFiniteOrUnchangedDoNothing)
{
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    int32_t changes = 0;
    int32_t renders = 0;
    // The counters are attached after the picture is set, so that the setup's own events are not
    // counted.
    v->OnViewChange = [&](TObject*, int32_t) { ++changes; };
    v->OnDrawBackBuffer = [&](TObject*) { ++renders; };
    // Not a number and infinity (a zoom handler's result, say) would poison every factor and conversion.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 100 is in the list because it is the zoom already in force. NaN needs its own case: each
    // ordered comparison with it is false, so a plain "z <= 0" test would let it through.
    for (const double z : {0.0, -5.0, 100.0, nan, inf, -inf}) {
        v->SetZoom(z);
        v->SetZoomX(z);
        v->SetZoomY(z);
    }
    EXPECT_EQ(v->GetZoomX(), 100);
    EXPECT_EQ(v->GetZoomY(), 100);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(renders, 0) << "an unchanged zoom does not repaint";
    // One SetZoom changes both axes but must cause a single repaint and a single report, not one
    // per axis.
    v->SetZoom(150);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(changes, 1);
}

TEST(ViewGeometry, ZoomingKeepsThePicturePointUnderTheClientCentre)
{
    TViewOnForm v(200, 200);
    v->SetScrollBars(ssNone);
    v.Picture(1000, 1000);
    v->SetViewXY(300, 300);
    // The centre shows picture column 400; at 200 % it lies at zoomed 800, so the origin becomes 700.
    v->SetZoom(200);
    EXPECT_EQ(v->GetViewX(), 700);
    EXPECT_EQ(v->GetViewY(), 700);
    // Going back on X alone: the centre is at zoomed 700 + 100 = 800, which is picture column 400,
    // and at 100 % the origin is 400 - 100 = 300.
    v->SetZoomX(100);
    EXPECT_EQ(v->GetViewX(), 300);
    EXPECT_EQ(v->GetViewY(), 700) << "one axis only";
    EXPECT_EQ(v->GetZoomY(), 200);
}

TEST(ViewGeometry, ConversionsAtTheDrawnEdgesAndInside)
{
    struct Case
    {
        double Zoom;
        int32_t ViewX;
        int32_t Step; // picture columns per client column (reducing) or client columns per picture column
        bool Magnifying;
    };
    // The three magnifying cases are wider than the client and take their place from the origin.
    // At 50 and 25 % the picture is only 150 and 75 columns wide, so there the drawn offset comes
    // from centring.
    const Case cases[] = {
        {100, 37, 1, true}, {200, 51, 2, true}, {400, 0, 4, true}, {50, 20, 2, false}, {25, 8, 4, false}};
    for (const Case& c : cases) {
        TViewOnForm v(200, 160);
        v.Picture(300, 240);
        v->SetZoom(c.Zoom);
        v->SetViewXY(c.ViewX, 0);
        const TRenderRects d = RenderRects(*v);
        SCOPED_TRACE(c.Zoom);
        EXPECT_EQ(v->XScr2Bmp(d.X), d.SX) << "the first drawn column shows SX";
        EXPECT_EQ(v->XBmp2Scr(d.SX), d.X) << "SX starts at the drawn offset";
        EXPECT_EQ(v->YScr2Bmp(d.Y), d.SY);
        EXPECT_EQ(v->YBmp2Scr(d.SY), d.Y);
        for (int32_t k = 0; k < 10; ++k) {
            if (c.Magnifying) {
                // Every client column of a magnified pixel leads to the same picture column, while
                // the way back gives only the first of them. At 400 % with k = 2, client offsets 8
                // to 11 all show SX + 2, and SX + 2 leads back to offset 8.
                for (int32_t s = 0; s < c.Step; ++s)
                    EXPECT_EQ(v->XScr2Bmp(d.X + k * c.Step + s), d.SX + k);
                EXPECT_EQ(v->XBmp2Scr(d.SX + k), d.X + k * c.Step);
            } else {
                // When reducing, picture columns are skipped: at 25 % client offset 3 shows SX +
                // 12. The way back is checked only for columns that are really shown.
                EXPECT_EQ(v->XScr2Bmp(d.X + k), d.SX + k * c.Step);
                EXPECT_EQ(v->XBmp2Scr(d.SX + k * c.Step), d.X + k);
            }
        }
        // Outside the drawn area the conversions continue by arithmetic.
        EXPECT_EQ(v->XScr2Bmp(d.X - 10), static_cast<int32_t>(std::trunc(-10 * 100 / c.Zoom + d.SX)));
    }
}

TEST(ViewGeometry, TheOriginStaysOnWholePictureColumnsWhenMagnified)
{
    TViewOnForm v(200, 200);
    v.Picture(300, 300);
    v->SetZoom(400);
    v->SetViewXY(403, 0);
    // 403 is no multiple of the 4 client columns a picture column takes, so it drops to 400, and
    // drawing starts at picture column 400 / 4 = 100.
    EXPECT_EQ(v->QuantizeViewX(v->GetViewX()), 400);
    EXPECT_EQ(RenderRects(*v).SX, 100);
    EXPECT_EQ(v->QuantizeViewX(-5), 0);
}

TEST(ViewGeometry, AutomaticZooms)
{
    struct Case
    {
        bool Fit, Stretch, Shrink;
        int32_t W, H;
        double Zoom;
    };
    // A 204 x 204 control: the fit value of a 100 x 50 picture is (204 - 4) / 1 = 200 %.
    const Case cases[] = {
        {true, false, false, 100, 50, 200},  // a small picture is stretched to the fit value
        {false, false, true, 100, 50, 100},  // only shrinking: it stays at 100 %
        {false, true, false, 100, 50, 200},  // stretching alone enlarges it
        {false, false, true, 800, 400, 25},  // shrinking makes a large one fit
        {false, true, false, 800, 400, 100}, // stretching alone leaves a large one
        {true, false, false, 1, 1, 100},     // a single pixel is shown at 100 %
    };
    for (const Case& c : cases) {
        TViewOnForm v(200, 200);
        // The switches are set before the picture, so the zoom read below is the one chosen when
        // the picture arrives.
        v->SetAutoFit(c.Fit);
        v->SetAutoStretch(c.Stretch);
        v->SetAutoShrink(c.Shrink);
        v.Picture(c.W, c.H);
        EXPECT_DOUBLE_EQ(v->GetZoomX(), c.Zoom) << c.W << " x " << c.H;
        EXPECT_DOUBLE_EQ(v->GetZoomY(), c.Zoom);
    }
}

TEST(ViewGeometry, FittingZoomsOfAnEmptyPictureAre100)
{
    TViewOnForm v(200, 200);
    v->GetCVBitmap()->Allocate(0, 0, cv24RGB);
    v->Update();
    // Starting from 0 makes sure that the 100 below is written by the call and not left over.
    double fx = 0, fy = 0;
    v->GetFitValueXY(fx, fy);
    EXPECT_EQ(fx, 100);
    EXPECT_EQ(fy, 100);
    EXPECT_EQ(v->GetFitValue(), 100);
    EXPECT_EQ(v->GetIdealZoom(), 100);
    EXPECT_EQ(v->GetOptimalZoom(0, 10, 100, 100, true, true), 100);
    // Each of these would have to divide by a picture size of 0, so they must leave the zoom as it
    // is.
    v->Fit();
    v->Stretch();
    v->FitToWidth();
    EXPECT_EQ(v->GetZoomX(), 100) << "nothing to fit";
}

TEST(ViewGeometry, FitStretchAndFitToWidth)
{
    TViewOnForm v(200, 200);
    v.Picture(400, 100);
    double fx = 0, fy = 0;
    v->GetFitValueXY(fx, fy);
    EXPECT_DOUBLE_EQ(fx, 50);
    EXPECT_DOUBLE_EQ(fy, 200);
    // The ideal zoom is measured against the whole 204-wide control, the fit value above against
    // the 200 client columns.
    EXPECT_DOUBLE_EQ(v->GetIdealZoom(), 51); // 204 / 4
    // Fit uses the smaller of the two fit values for both axes, whereas Stretch gives each axis
    // its own and so distorts the picture.
    v->Fit();
    EXPECT_DOUBLE_EQ(v->GetZoomX(), 50);
    EXPECT_DOUBLE_EQ(v->GetZoomY(), 50);
    v->Stretch();
    EXPECT_DOUBLE_EQ(v->GetZoomX(), 50);
    EXPECT_DOUBLE_EQ(v->GetZoomY(), 200);
    v->FitToWidth();
    EXPECT_DOUBLE_EQ(v->GetZoomX(), 50) << "the client's 200 columns over 400 picture columns";
}

TEST(ViewGeometry, CentringZoomingAtAPointAndShowingARectangle)
{
    TViewOnForm v(200, 200);
    v->SetScrollBars(ssNone);
    v.Picture(1000, 1000);
    v->CenterImage();
    EXPECT_EQ(v->GetViewX(), 400);
    EXPECT_EQ(v->GetViewY(), 400);

    v->SetViewXY(0, 0);
    // Picture point (50, 60) comes to the centre at 200 %.
    v->ZoomAt(50, 60, 200, true);
    EXPECT_EQ(v->GetViewX(), 0);
    EXPECT_EQ(v->GetViewY(), 20);
    // Under client (150, 160) lie picture (75, 90); at 400 % the origin puts them back under the mouse, one
    // zoom step further: 75 x 4 - 150 + 4, 90 x 4 - 160 + 4.
    v->ZoomAt(150, 160, 400, false);
    EXPECT_EQ(v->GetViewX(), 154);
    EXPECT_EQ(v->GetViewY(), 204);
    // The drawing uses the quantized origin 152, so client 150 is zoomed column 302, and 302 / 4
    // truncates to 75. Counting from 154 itself would give 76.
    EXPECT_EQ(v->XScr2Bmp(150), 75);

    // The lock count must be back at zero after the compound operations above, or later painting
    // would be held back.
    EXPECT_EQ(v->GetPaintLock(), 0);
}

TEST(ViewGeometry, ShowingARectangleKeepsTheClientsProportions)
{
    TViewOnForm v(200, 200);
    v->SetScrollBars(ssNone);
    v.Picture(400, 400);
    // The client is square, so the 50 rows grow to 100 around the same middle, 25 on each side.
    // The result is not clipped to the picture, hence the top of -25.
    EXPECT_EQ(v->AdjustRectToAspectRatio({0, 0, 100, 50}), (TRect{0, -25, 100, 75}));
    // 100 picture columns over 200 client columns make 200 %, and the corner (100, 150) then lies
    // at zoomed (200, 300).
    v->DisplayImageRect({100, 150, 200, 250});
    EXPECT_DOUBLE_EQ(v->GetZoomX(), 200);
    EXPECT_EQ(v->GetViewX(), 200);
    EXPECT_EQ(v->GetViewY(), 300);
    EXPECT_EQ(v->GetPaintLock(), 0);
}

TEST(ViewGeometry, ExtremeZoomsKeepWorkingWithoutTables)
{
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    // At 1.0e9 % a hundred columns would be 1,000,000,000 pixels wide, and at 0.001 % a thousandth
    // of a pixel. 400 must stay last, because the check after the loop needs an ordinary zoom.
    for (const double zoom : {1.0e9, 0.001, 400.0}) {
        v->SetZoom(zoom);
        // The largest integer asks for the far limit and would overflow if the client size were
        // simply added to it.
        v->SetViewXY(INT32_MAX, INT32_MAX);
        v->Perform(WM_PAINT, 0, 0);
        int32_t mx = 0, my = 0;
        v->GetMaxViewXY(mx, my);
        EXPECT_GE(mx, 0);
        EXPECT_LE(v->GetViewX(), mx);
        (void)v->XScr2Bmp(INT32_MIN);
        (void)v->XBmp2Scr(INT32_MAX);
    }
    EXPECT_EQ(v->XScr2Bmp(RenderRects(*v).X), RenderRects(*v).SX) << "the tables are back at an ordinary zoom";
}

TEST(ViewGeometry, ViewChangesSayWhetherTheViewScrolledOrZoomed)
{
    TViewOnForm v(200, 200);
    v.Picture(1000, 1000);
    std::vector<int32_t> changes;
    v->OnViewChange = [&](TObject*, int32_t change) { changes.push_back(change); };
    v->SetViewXY(10, 20);
    // Repeated on purpose: the second call changes nothing and must add no entry.
    v->SetViewXY(10, 20);
    v->SetZoom(200);
    EXPECT_EQ(changes, (std::vector<int32_t>{0, 1})) << "an unchanged origin reports nothing";

    changes.clear();
    // At 200 % the new picture is 200 pixels wide and fits the client, so the limit is 0. Only the
    // origin moves, which is why the report is 0 and not 1.
    v->GetCVBitmap()->Allocate(100, 100, cv24RGB);
    v->Update();
    EXPECT_EQ(changes, (std::vector<int32_t>{0})) << "a smaller picture pulls the origin back";
    EXPECT_EQ(v->GetViewX(), 0);
}

TEST(ViewGeometry, UpdateNoPaintLeavesTheWindowAlone)
{
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    // This first paint brings the window up to date; without it the paint after UpdateNoPaint
    // could still have work left from the setup.
    v->Perform(WM_PAINT, 0, 0);
    int32_t renders = 0;
    v->OnDrawBackBuffer = [&](TObject*) { ++renders; };
    v->UpdateNoPaint();
    v->Perform(WM_PAINT, 0, 0);
    EXPECT_EQ(renders, 0) << "nothing was invalidated";
    v->Update();
    v->Perform(WM_PAINT, 0, 0);
    EXPECT_EQ(renders, 1);
}

TEST(ViewGeometry, TheIdealComponentSizeHoldsTheZoomedPictureAndTheFrame)
{
    TViewOnForm v(200, 200);
    v.Picture(120, 80);
    v->SetZoom(150);
    // 120 columns at 150 % are 180, and the extra picture column of the scrolling limits is
    // counted here too.
    EXPECT_EQ(v->GetIdealComponentWidth(), 180 + 1 + qm::test::kViewFrame);
    EXPECT_EQ(v->GetIdealComponentHeight(), 120 + 1 + qm::test::kViewFrame);
}

TEST(ViewGeometry, TheClientSizeWithoutAWindowIs50)
{
    // Without an owner or a form there is no window to ask for its client size, so the view must
    // answer with a fixed value.
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    EXPECT_EQ(v->GetClientWidth(), 50);
    EXPECT_EQ(v->GetClientHeight(), 50);
    v->GetCVBitmap()->Allocate(120, 80, cv24RGB);
    v->Update();
    // With no window the frame is taken as the control's width less the assumed 50 client columns.
    EXPECT_EQ(v->GetIdealComponentWidth(), 121 + v->GetWidth() - 50);
}

TEST(ViewGeometry, TheUpdateLockHoldsUpdateUntilItIsReleased)
{
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    v->LockUpdate();
    v->GetCVBitmap()->Allocate(300, 300, cv24RGB);
    v->Update();
    EXPECT_EQ(MaxView(*v), (TPoint{0, 0})) << "the picture size is not seen yet";
    // No further Update follows, so releasing the lock must itself carry out the one that was held
    // back.
    v->UnLockUpdate();
    // The client width is read from the view, since a vertical bar takes part of the 200 columns.
    EXPECT_EQ(MaxView(*v).X, 301 - v->GetClientWidth());
}

} // namespace
