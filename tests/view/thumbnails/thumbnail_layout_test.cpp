// The thumbnail view's grid: where the cells go in each mode, the scroll limits, the scroll bars settling while
// they appear and vanish, the scroll requests of both bars and the mouse wheel.
#include "platform/base/system_colours.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/windows/window.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/thumbnails/thumbnail_view.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using TThumbsOnForm = qm::test::TViewOnForm<TCorvaneMView>;

// Drives thumbnail views through their setters and through Windows scroll and wheel messages, and
// compares cell positions, extents, scroll limits and bar states with numbers worked out by hand.
// Apart from the test of the defaults, each test puts its view on a form, so that real scroll bars
// come and go and change the client size. Expected values therefore often use the client size read
// back from the view. The numbers rest on cells of 100 pixels with gaps of 4, a step of 104 from
// one cell to the next.
bool BarShown(TCorvaneMView& v, int32_t Bar)
{
    return v.GetWindow()->ScrollBar(Bar)->GetVisible();
}

void AddImages(TCorvaneMView& v, int32_t Count)
{
    // The cells keep their size whatever the pictures measure, so tiny pictures are enough.
    qm::test::AppendSolidImages(v, Count, 8, 8, {0x336699});
}

TEST(ThumbnailLayout, TheGridAndDrawingSettingsStartAtTheirDefaults)
{
    const auto v = qm::test::MakeThumbnailView();
    EXPECT_EQ(v->GetGridWidth(), 0);
    EXPECT_EQ(v->GetDisplayMode(), mdGrid);
    EXPECT_EQ(v->GetViewX(), 0);
    EXPECT_EQ(v->GetViewY(), 0);
    EXPECT_DOUBLE_EQ(v->GetHScrollScale(), 1.0);
    EXPECT_EQ(v->GetScrollBars(), ssBoth);
    EXPECT_FALSE(v->GetScrollBarsAlwaysVisible());
    EXPECT_FALSE(v->GetFlatScrollBars());
    // A step of -1 leaves the distance to the view, which then scrolls by one cell and its gap, as
    // the scroll requests further down show.
    EXPECT_EQ(v->GetVScrollBarParams()->LineStep, -1);
    EXPECT_TRUE(v->GetHScrollBarParams()->Tracking);
    EXPECT_EQ(v->GetBackgroundStyle(), cvbsSolid);
    EXPECT_EQ(v->GetChessboardSize(), 16);
    EXPECT_EQ(v->GetGradientEndColor(), 16711680);
    EXPECT_EQ(v->GetWallPaperStyle(), cvwoNormal);
    EXPECT_FALSE(v->GetRemoveCorrupted());
    EXPECT_TRUE(v->GetShowText());
    EXPECT_TRUE(v->GetFillThumbnail());
    EXPECT_EQ(v->GetThumbnailsBackground(), clBtnFace);
    EXPECT_EQ(v->GetThumbnailsBorderColor(), clBtnFace);
    EXPECT_EQ(v->GetThumbnailsInternalBorderColor(), 0);
    EXPECT_EQ(v->GetDrawFilter(), rfNone);
    EXPECT_EQ(v->GetSelectionStyle(), cvssAround);
    EXPECT_EQ(v->GetSelectedBackColor(), clHighlight);
    EXPECT_EQ(v->GetSelectedTextColor(), clHighlightText);
    EXPECT_EQ(v->GetSelectionWidth(), 2);
    EXPECT_EQ(v->GetSelectionWidthNoFocus(), 1);
    EXPECT_EQ(v->GetSelectionColor(), 16752800);
    EXPECT_TRUE(v->GetSelectionAntialiased());
    EXPECT_TRUE(v->GetVisibleSelection());
    EXPECT_TRUE(v->GetEnableAlphaChannel());
    EXPECT_TRUE(v->GetPlayLoop());
    EXPECT_EQ(v->GetTransitionEffect(), cvttNone);
    EXPECT_EQ(v->GetTransitionDuration(), 1000);
    EXPECT_EQ(v->GetVisibleFrame(), 0);
}

TEST(ThumbnailLayout, CellsGoWhereTheModeAndColumnsPutThem)
{
    struct Case
    {
        const char* what;
        int32_t gridWidth;
        TCVMDisplayMode mode;
        int32_t clientWidth, images;
        // Image `probe` lies at (x, y) in column col and row row; the grid's extent.
        int32_t probe, x, y, col, row, extentX, extentY;
    };
    // A cell starts at 4 + 104 x column and 4 + 104 x row, and the extent is 4 + 104 x the number
    // of columns or rows. With three columns, image 6 is in column 0 of row 2, at y 4 + 208 = 212,
    // and the grid is 4 + 312 = 316 wide.
    const Case cases[] = {
        // (420 - 4) div 104 = 4 columns: image 5 starts the second row's second cell.
        {"as many columns as fit", -1, mdGrid, 420, 8, 5, 108, 108, 1, 1, 420, 212},
        {"one row", 0, mdGrid, 300, 5, 4, 420, 4, 4, 0, 524, 108},
        {"three columns", 3, mdGrid, 420, 7, 6, 4, 212, 0, 2, 316, 316},
        {"an empty view spans one cell and its gap", -1, mdGrid, 420, 0, -1, 0, 0, 0, 0, 104, 104},
        {"no column fits: one row", -1, mdGrid, 100, 3, 2, 212, 4, 2, 0, 316, 108},
        {"single frame: every image at 0, 0", -1, mdSingle, 420, 6, 5, 0, 0, 0, 0, 104, 104},
    };
    for (const Case& c : cases) {
        TThumbsOnForm v(c.clientWidth, 400);
        v->SetGridWidth(c.gridWidth);
        v->SetDisplayMode(c.mode);
        AddImages(*v, c.images);
        // The empty view has no image to probe, so only its extent is checked.
        if (c.probe >= 0) {
            EXPECT_EQ(v->GetImageX(c.probe), c.x) << c.what;
            EXPECT_EQ(v->GetImageY(c.probe), c.y) << c.what;
            EXPECT_EQ(v->GetImageCol(c.probe), c.col) << c.what;
            EXPECT_EQ(v->GetImageRow(c.probe), c.row) << c.what;
        }
        EXPECT_EQ(v->GetGridExtentX(), c.extentX) << c.what;
        EXPECT_EQ(v->GetGridExtentY(), c.extentY) << c.what;
    }
}

TEST(ThumbnailLayout, CellsWithoutWidthFitNoColumnAndHugeCellsAreBoundedAndStayWithin32Bits)
{
    TThumbsOnForm v(300, 200);
    v->SetGridWidth(-1);
    v->SetHorizBorder(0);
    // Width 0 and border 0 make the step between columns 0, which cannot divide the client width.
    // The view has to take this as no column fitting, and all three images then share x 0.
    v->SetThumbWidth(0);
    AddImages(*v, 3);
    EXPECT_EQ(v->GetImageRow(2), 0) << "no column fits: one row";
    EXPECT_EQ(v->GetImageX(2), 0);

    // The setter bounds the cell to what a screen shows; huge borders still take the positions past 32 bits.
    v->SetThumbWidth(2000000000);
    EXPECT_EQ(v->GetThumbWidth(), kMaxThumbSize);
    v->SetThumbWidth(-5);
    EXPECT_EQ(v->GetThumbWidth(), 0);
    v->SetThumbWidth(kMaxThumbSize);
    // The step is now 2000000000. Image 1 starts one step after the border and image 2 two steps
    // after it, past INT32_MAX (2147483647), so the position has to be held there instead of
    // wrapping to a negative number.
    v->SetHorizBorder(2000000000 - kMaxThumbSize);
    EXPECT_GE(v->GetImageX(1), 2000000000);
    EXPECT_EQ(v->GetImageX(2), INT32_MAX);
    EXPECT_EQ(v->GetGridExtentX(), INT32_MAX);
    EXPECT_EQ(v->GetMaximumViewX(), INT32_MAX - v->GetClientWidth());
}

TEST(ThumbnailLayout, OneRowScrollsOnlyHorizontallyAndThePositionStaysOnTheGrid)
{
    TThumbsOnForm v(300, 200);
    AddImages(*v, 10);
    EXPECT_TRUE(BarShown(*v, SB_HORZ));
    EXPECT_FALSE(BarShown(*v, SB_VERT));
    // Ten cells in one row span 4 + 10 x 104 = 1044.
    const int32_t maxX = 1044 - v->GetClientWidth();
    EXPECT_EQ(v->GetMaximumViewX(), maxX);
    EXPECT_EQ(v->GetMaximumViewY(), 0);
    // The scale is the number of pixels for one step of the bar. The client width and the limit
    // add up to 1044, so it is 1043 / 65536, and position 300 puts the thumb at 18850.
    EXPECT_DOUBLE_EQ(v->GetHScrollScale(), (v->GetClientWidth() + maxX - 1) / 65536.0);

    v->SetViewX(300);
    SCROLLINFO info;
    // The mask says which fields are to be filled in, so it is set before the call.
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(v->GetHandle(), SB_HORZ, info));
    EXPECT_EQ(info.nPos, static_cast<int32_t>(std::trunc(300 / v->GetHScrollScale()))) << "the thumb follows";
    EXPECT_EQ(info.nMax, 65535);
    // Both coordinates are out of range: x is cut to the limit, and y goes to 0 because a single
    // row fits the height.
    v->SetViewXY(100000, 50);
    EXPECT_EQ(v->GetViewX(), maxX);
    EXPECT_EQ(v->GetViewY(), 0);
    v->SetViewX(-5);
    EXPECT_EQ(v->GetViewX(), 0);

    // The position outside a shrunken grid is pulled back by the next refresh.
    v->SetViewX(maxX);
    // Two images span 4 + 2 x 104 = 212, less than the client of 300, so 0 is the only position
    // left.
    while (v->GetImageCount() > 2)
        v->DeleteImage(v->GetImageCount() - 1);
    EXPECT_EQ(v->GetViewX(), 0);
    EXPECT_FALSE(BarShown(*v, SB_HORZ)) << "two cells fit: the bar goes";
}

TEST(ThumbnailLayout, TheRefreshSettlesBarsThatBringEachOtherAndTakesThemAwayAgain)
{
    // One row 108 high in a client 120 high: the horizontal bar makes it too low, so the vertical bar follows in
    // a second pass and the third finds the size settled.
    TThumbsOnForm v(300, 120);
    // With painting locked the six images reach the refresh together. Added one by one, the bars
    // could already be up before the last image, and the number of passes would say nothing about
    // how they settle.
    v->LockPaint();
    AddImages(*v, 6);
    v->UnLockPaint();
    EXPECT_TRUE(BarShown(*v, SB_HORZ));
    EXPECT_TRUE(BarShown(*v, SB_VERT));
    EXPECT_EQ(v->GetLastRefreshPasses(), 3);
    EXPECT_EQ(v->GetMaximumViewY(), 108 - v->GetClientHeight());
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(v->GetHandle(), SB_VERT, info));
    // The page is given in steps of the bar, not in pixels, so the client height is divided by the
    // scale.
    EXPECT_EQ(info.nPage, static_cast<uint32_t>(std::trunc(v->GetClientHeight() / v->GetVScrollScale())))
        << "the page is the settled client's";

    // A single image needs 108 x 108, which fits 300 x 120 without bars, so both must go and the
    // client must get its full size back.
    while (v->GetImageCount() > 1)
        v->DeleteImage(v->GetImageCount() - 1);
    EXPECT_FALSE(BarShown(*v, SB_HORZ));
    EXPECT_FALSE(BarShown(*v, SB_VERT));
    EXPECT_EQ(v->GetClientWidth(), 300);
    EXPECT_EQ(v->GetClientHeight(), 120);

    TThumbsOnForm one(300, 200);
    AddImages(*one, 1);
    // One image leaves nothing to scroll, so bars that are forced to show have both arrows
    // disabled.
    one->SetScrollBarsAlwaysVisible(true);
    for (const int32_t bar : {SB_HORZ, SB_VERT}) {
        EXPECT_TRUE(BarShown(*one, bar)) << bar;
        EXPECT_EQ(one->GetWindow()->ScrollBar(bar)->GetDisabledArrows(), ESB_DISABLE_BOTH) << bar;
    }
    // Flat bars are hidden on the switch; the resize that follows refreshes them at once.
    one->SetFlatScrollBars(true);
    EXPECT_TRUE(BarShown(*one, SB_VERT));
    EXPECT_EQ(one->GetWindow()->ScrollBar(SB_VERT)->GetDisabledArrows(), ESB_DISABLE_BOTH);
    one->SetScrollBars(ssHorizontal);
    EXPECT_FALSE(BarShown(*one, SB_VERT)) << "a bar the style leaves out is hidden";
    EXPECT_TRUE(BarShown(*one, SB_HORZ));
}

TEST(ThumbnailLayout, ScrollRequestsMoveByCellsPagesAndTheThumb)
{
    // One column of 20 cells: a grid 2084 high in a client 300 high.
    TThumbsOnForm v(200, 300);
    v->SetGridWidth(1);
    AddImages(*v, 20);
    // Twenty cells make a column of 4 + 20 x 104 = 2084.
    const int32_t maxY = 2084 - v->GetClientHeight();
    ASSERT_EQ(v->GetMaximumViewY(), maxY);
    const double scale = v->GetVScrollScale();
    struct Case
    {
        const char* what;
        int32_t code, thumb, lineStep, pageStep;
        bool tracking;
        int32_t expected;
    };
    // Each case starts at position 500. With steps of -1 a line is one cell and its gap, giving
    // 396 or 604, and a page is the client height; a positive step counts pixels, so 10 gives 510.
    // A page up of 5000 would end at -4500 and is held at 0.
    const Case cases[] = {
        {"line up: one cell and its gap", SB_LINEUP, 0, -1, -1, true, 396},
        {"line down", SB_LINEDOWN, 0, -1, -1, true, 604},
        {"line down by the line step", SB_LINEDOWN, 0, 10, -1, true, 510},
        {"page up: one client height", SB_PAGEUP, 0, -1, -1, true, 500 - v->GetClientHeight()},
        {"page down", SB_PAGEDOWN, 0, -1, -1, true, 500 + v->GetClientHeight()},
        {"page down by the page step", SB_PAGEDOWN, 0, -1, 50, true, 550},
        {"thumb track", SB_THUMBTRACK, 1000, -1, -1, true, static_cast<int32_t>(std::trunc(1000 * scale))},
        {"thumb track without tracking", SB_THUMBTRACK, 1000, -1, -1, false, 500},
        {"final thumb position without tracking", SB_THUMBPOSITION, 1000, -1, -1, false,
         static_cast<int32_t>(std::trunc(1000 * scale))},
        {"top", SB_TOP, 0, -1, -1, true, 0},
        {"bottom", SB_BOTTOM, 0, -1, -1, true, maxY},
        {"end of scrolling", SB_ENDSCROLL, 0, -1, -1, true, 500},
        {"page up past the top", SB_PAGEUP, 0, -1, 5000, true, 0},
    };
    for (const Case& c : cases) {
        // The cases share one view, so the position and all three parameters are set again before
        // each request.
        v->SetViewY(500);
        TCVScrollBarParams& params = *v->GetVScrollBarParams();
        params.LineStep = c.lineStep;
        params.PageStep = c.pageStep;
        params.Tracking = c.tracking;
        // The low 16 bits of the first parameter carry the request and the next 16 the thumb
        // position, so positions up to 65535 fit.
        v->Perform(WM_VSCROLL, static_cast<WPARAM>(c.code) | static_cast<WPARAM>(c.thumb) << 16, 0);
        EXPECT_EQ(v->GetViewY(), c.expected) << c.what;
    }

    // The horizontal bar has its own parameters and moves by a column.
    TThumbsOnForm row(300, 200);
    AddImages(*row, 10);
    row->SetViewX(300);
    // The vertical step of 1 must not affect the horizontal request, which still moves by a
    // column: 300 + 104 = 404. Only the bar's own step of 7 counts in the next request: 404 - 7 =
    // 397.
    row->GetVScrollBarParams()->LineStep = 1;
    // SB_LINEDOWN and SB_LINERIGHT have the same value, so the vertical names work for this bar
    // too.
    row->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(row->GetViewX(), 404);
    row->GetHScrollBarParams()->LineStep = 7;
    row->Perform(WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(row->GetViewX(), 397);
}

TEST(ThumbnailLayout, TheWheelScrollsByACellAndOnlyItTellsOfTheChange)
{
    TThumbsOnForm v(200, 300);
    v->SetGridWidth(1);
    AddImages(*v, 20);
    std::vector<int32_t> changes;
    v->OnViewChange = [&](TObject*, int32_t Change) { changes.push_back(Change); };
    // The handler is already in place, yet the list below holds just the three wheel messages:
    // setting the position in code raises no event.
    v->SetViewY(500);
    // The wheel's turn is in the high word, 120 for one notch. A positive turn scrolls up: 500 -
    // 104 = 396.
    v->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
    EXPECT_EQ(v->GetViewY(), 396);
    // The cast to 16 bits keeps the sign of -120 from filling the bits above the high word. Two
    // notches down give 396 + 208 = 604.
    v->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
    v->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
    EXPECT_EQ(v->GetViewY(), 604);
    EXPECT_EQ(changes, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_FALSE(v->GetUserAction()) << "the user's action ends with the wheel message";

    v->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(v->GetViewY(), 708);
    EXPECT_EQ(changes.size(), 3U) << "a scroll outside the user's input raises no event";
}

TEST(ThumbnailLayout, VisibilityOfCellsAndCentring)
{
    TThumbsOnForm v(300, 200);
    AddImages(*v, 10);
    // Cells at x 4, 108, 212, 316, ... in a client about 300 wide.
    EXPECT_EQ(v->GetImageVisibility(0), 2);
    // The result is 2 for a cell wholly shown, 1 for one partly shown and 0 for one out of sight.
    // Image 2 covers 212 to 312 and is cut at about 300; index 10 is one past the last image and
    // counts as out of sight.
    EXPECT_EQ(v->GetImageVisibility(2), 1);
    EXPECT_EQ(v->GetImageVisibility(5), 0);
    EXPECT_EQ(v->GetImageVisibility(10), 0);
    EXPECT_TRUE(v->IsVisible(2));
    EXPECT_FALSE(v->IsVisible(5));
    v->SetSelectedItem(5);
    v->CenterSelected();
    // Image 5 starts at 4 + 5 x 104 = 524. In a client 300 wide, 100 pixels stay free on either
    // side of the cell, so the view moves to 424, well past image 0.
    EXPECT_EQ(v->GetViewX(), 524 - (v->GetClientWidth() - 100) / 2);
    EXPECT_EQ(v->GetImageVisibility(5), 2);
    EXPECT_FALSE(v->IsVisible(0));
}

} // namespace
