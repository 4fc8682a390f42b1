// The thumbnail view's grid: placing the cells, the scroll position and its bars, the refresh, and the messages
// that scroll, resize and focus the view.
#include "view/thumbnails/thumbnail_view.h"

#include "core/base/numeric.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "render/device_render.h"
#include "view/common/view_scroll_bars.h"

#include <algorithm>

namespace {

// The bars' fixed range: grids larger than it scroll through the scale factor.
constexpr double kScrollUnits = 65536.0;
// The refresh gives up settling the bars after this many passes.
constexpr int32_t kMaxRefreshPasses = 9;

bool ShowsHorizontal(TScrollStyle s)
{
    return s == ssHorizontal || s == ssBoth;
}

bool ShowsVertical(TScrollStyle s)
{
    return s == ssVertical || s == ssBoth;
}

int32_t Trunc(double v)
{
    return qm::TruncToInt32(v);
}

// A position moved by a step, kept within 32 bits (the setters clamp it to the grid).
int32_t Moved(int32_t View, int64_t Step)
{
    return qm::ClampToInt32(int64_t{View} + Step);
}

// The new position on one axis for a scroll request; false when the request leaves it alone.
bool ScrolledPosition(int32_t Code, int32_t Thumb, int32_t View, int32_t Max, const TCVScrollBarParams& Params,
                      int32_t Cell, int32_t Client, double Scale, int32_t& Result)
{
    // A step of -1 stands for the natural one: a line is one cell with its border, a page is one
    // client size.
    const int64_t line = Params.LineStep == -1 ? Cell : Params.LineStep;
    const int64_t page = Params.PageStep == -1 ? Client : Params.PageStep;
    switch (Code) {
    case SB_LINEUP:
        Result = Moved(View, -line);
        return true;
    case SB_LINEDOWN:
        Result = Moved(View, line);
        return true;
    case SB_PAGEUP:
        Result = Moved(View, -page);
        return true;
    case SB_PAGEDOWN:
        Result = Moved(View, page);
        return true;
    case SB_THUMBTRACK:
        // Without tracking the view stays put while the thumb is dragged and moves only on
        // SB_THUMBPOSITION.
        if (!Params.Tracking)
            return false;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        // The thumb comes in bar units and Scale is pixels per unit: at a scale of 2, thumb 300
        // means pixel 600.
        Result = Trunc(Thumb * Scale);
        return true;
    case SB_TOP:
        Result = 0;
        return true;
    case SB_BOTTOM:
        Result = Max;
        return true;
    default:
        // Other codes answer with the current position, which the setters then ignore as
        // unchanged.
        Result = View;
        return true;
    }
}

} // namespace

// Layout -----------------------------------------------------------------------------------------------------------

void TCorvaneMView::UpdateCoords()
{
    // Cell steps of 0 or less fit no column instead of dividing by zero; places are computed in 64 bits and kept
    // within 32, whatever sizes a caller sets.
    const int64_t stepX = int64_t{FThumbWidth} + FHorizBorder;
    const int64_t stepY = int64_t{FThumbHeight} + FVertBorder;
    const int64_t columns = GridColumns();
    // The loader thread reads the cells' places to tell which images are visible.
    const auto lock = LockView();
    // During the loop the extents hold the greatest cell origin; the last cell's size is added
    // after it.
    FGridExtentX = 0;
    FGridExtentY = 0;
    const bool grid = FDisplayMode == mdGrid;
    int32_t col = 0, row = 0;
    for (const auto& info : FImageInfo) {
        // Outside grid mode there is no leading border and row and column stay 0, so the cells all
        // lie on top of each other at the origin.
        info->X = qm::ClampToInt32(col * stepX + (grid ? FHorizBorder : 0));
        info->Y = qm::ClampToInt32(row * stepY + (grid ? FVertBorder : 0));
        info->Row = row;
        info->Col = col;
        FGridExtentX = std::max(FGridExtentX, info->X);
        FGridExtentY = std::max(FGridExtentY, info->Y);
        ++col;
        if (!grid) {
            col = 0;
            row = 0;
        } else if (col == columns) {
            col = 0;
            ++row;
        }
    }
    // One step past the last origin takes in the closing border: width 100, border 10 and 3
    // columns put the origins at 10, 120 and 230, so the extent is 340. An empty list still yields
    // one step.
    FGridExtentX = qm::ClampToInt32(FGridExtentX + stepX);
    FGridExtentY = qm::ClampToInt32(FGridExtentY + stepY);
}

void TCorvaneMView::GetMaxViewXY(int32_t& X, int32_t& Y)
{
    // A grid smaller than the client gives 0, so the setters' clamp always has a valid range.
    X = static_cast<int32_t>(std::max<int64_t>(int64_t{FGridExtentX} - GetClientWidth(), 0));
    Y = static_cast<int32_t>(std::max<int64_t>(int64_t{FGridExtentY} - GetClientHeight(), 0));
}

int32_t TCorvaneMView::GetMaximumViewX()
{
    int32_t x = 0, y = 0;
    GetMaxViewXY(x, y);
    return x;
}

int32_t TCorvaneMView::GetMaximumViewY()
{
    int32_t x = 0, y = 0;
    GetMaxViewXY(x, y);
    return y;
}

// Scroll position --------------------------------------------------------------------------------------------------

void TCorvaneMView::SetViewX(int32_t Value)
{
    if (Value == FViewX)
        return;
    {
        // The loader thread asks which images are visible.
        const auto lock = LockView();
        // The limit comes from the extents of the last UpdateCoords, so after a change of layout
        // the cells must be placed before the view is moved.
        FViewX = std::clamp(Value, 0, GetMaximumViewX());
    }
    Invalidate();
    // The bar takes units, not pixels, hence the division by the scale that UpdateScrollBar worked
    // out.
    if (ShowsHorizontal(FScrollBars) && HandleAllocated())
        CVSetScrollPos(GetHandle(), SB_HORZ, Trunc(FViewX / FHScrollScale), true, FFlatScrollBars);
}

void TCorvaneMView::SetViewY(int32_t Value)
{
    if (Value == FViewY)
        return;
    {
        const auto lock = LockView();
        FViewY = std::clamp(Value, 0, GetMaximumViewY());
    }
    Invalidate();
    if (ShowsVertical(FScrollBars) && HandleAllocated())
        CVSetScrollPos(GetHandle(), SB_VERT, Trunc(FViewY / FVScrollScale), true, FFlatScrollBars);
}

void TCorvaneMView::SetViewXY(int32_t X, int32_t Y)
{
    if (X == FViewX && Y == FViewY)
        return;
    // Each setter clamps its own axis and returns early if it is unchanged, so a move along one
    // axis leaves the other bar alone.
    SetViewX(X);
    SetViewY(Y);
}

bool TCorvaneMView::IsVisible(int32_t idx)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return false;
    // Measures against the size BoundsChanged stored under the lock, not the live client size that
    // GetImageVisibility asks for. One pixel inside is enough: a cell 100 wide at -99 still
    // counts, at -100 it does not.
    const int64_t x1 = int64_t{info->X} - FViewX, y1 = int64_t{info->Y} - FViewY;
    const int64_t x2 = x1 + FThumbWidth - 1, y2 = y1 + FThumbHeight - 1;
    return x1 <= FVisibleWidth - 1 && x2 >= 0 && y1 <= FVisibleHeight - 1 && y2 >= 0;
}

int32_t TCorvaneMView::GetImageVisibility(int32_t idx)
{
    // Returns 0 for hidden or no such image, 1 for partly and 2 for wholly visible. A cell larger
    // than the client never reaches 2, so callers that test for 2 keep scrolling to it.
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return 0;
    const int64_t x1 = int64_t{info->X} - FViewX, y1 = int64_t{info->Y} - FViewY;
    const int64_t x2 = x1 + FThumbWidth - 1, y2 = y1 + FThumbHeight - 1;
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    if (x1 > cw - 1 || x2 < 0 || y1 > ch - 1 || y2 < 0)
        return 0;
    return x1 >= 0 && y1 >= 0 && x2 <= cw - 1 && y2 <= ch - 1 ? 2 : 1;
}

void TCorvaneMView::UpdateImage(int32_t idx)
{
    const TCVImageInfo* info = RecordOrNil(idx);
    if (info == nullptr)
        return;
    // Only this image's cache is dropped; the refresh below is told to keep the others.
    ClearImageCache(idx);
    UpdateEx(false);
    // The platform cannot take back what the refresh marked, so the cell is repainted with the rest.
    const TRect cell{info->X - FViewX, info->Y - FViewY, info->X - FViewX + FThumbWidth,
                     info->Y - FViewY + FThumbHeight};
    InvalidateRect(&cell);
}

void TCorvaneMView::CenterSelected()
{
    const TCVImageInfo* info = RecordOrNil(FSelectedIndex);
    // Splits the spare room evenly: X 500, width 100 and a client of 400 give 500 - 150 = 350.
    // Near the grid's edges the setters clamp, and the image then sits off centre.
    if (info != nullptr)
        SetViewXY(info->X - (GetClientWidth() - FThumbWidth) / 2, info->Y - (GetClientHeight() - FThumbHeight) / 2);
}

void TCorvaneMView::CenterFrame()
{
    const TCVImageInfo* info = RecordOrNil(FVisibleFrame);
    // Centres the visible frame, not the selected image, yet does so only while there is a
    // selection.
    if (FSelectedIndex >= 0 && info != nullptr)
        SetViewXY(info->X - (GetClientWidth() - FThumbWidth) / 2, info->Y - (GetClientHeight() - FThumbHeight) / 2);
}

void TCorvaneMView::ViewChange(int32_t Change)
{
    // Moves made by program code pass here without an event; the key and wheel handlers set
    // FUserAction first.
    if (OnViewChange && FUserAction)
        OnViewChange(this, Change);
}

// Refresh ----------------------------------------------------------------------------------------------------------

void TCorvaneMView::Update()
{
    UpdateEx(true);
}

void TCorvaneMView::UpdateEx(bool ClearCacheFirst)
{
    // FUpdating turns away nested calls, such as the WM_SIZE that a bar appearing during the
    // refresh can cause.
    if (FPaintLocks >= 1 || FUpdating || FDestroying || !HandleAllocated())
        return;
    TComponentState state = GetComponentState();
    state.Exclude(csDesigning);
    state.Exclude(csFreeNotification);
    // With designing and free notification taken out, any state left over, such as loading, puts
    // the refresh off.
    if (state.Bytes() != TComponentState{}.Bytes() || !HasParentWindow())
        return;
    if (!GetComponentState().Contains(csDesigning)) {
        FUpdating = true;
        try {
            if (ClearCacheFirst)
                ClearCache();
            // The order matters: the bars are computed from the extents that UpdateCoords has just
            // set.
            UpdateCoords();
            UpdateScrollBarsPasses();
            CallBitmapChangeEvents();
        } catch (...) {
            // Left set, the flag would make every later refresh return at once.
            FUpdating = false;
            throw;
        }
        FUpdating = false;
    }
    Invalidate();
}

void TCorvaneMView::UpdateScrollBarsPasses()
{
    FLastRefreshPasses = 0;
    for (int32_t pass = 0; pass < kMaxRefreshPasses; ++pass) {
        ++FLastRefreshPasses;
        // The client size is noted before the bars are touched, to be compared at the end of the
        // pass. The cap on passes stops a bar that keeps appearing and vanishing from looping for
        // ever.
        const int32_t cw = GetClientWidth();
        const int32_t ch = GetClientHeight();
        int32_t mx = 0, my = 0;
        GetMaxViewXY(mx, my);
        // The grid may have shrunk under the view: at position 900 with a new maximum of 600 the
        // view goes back to 600. The fields are written directly because the bars get their
        // position further down.
        const int32_t vx = std::clamp(FViewX, 0, mx);
        const int32_t vy = std::clamp(FViewY, 0, my);
        if (vx != FViewX || vy != FViewY) {
            {
                const auto lock = LockView();
                FViewX = vx;
                FViewY = vy;
            }
            ViewChange(0);
        }
        try {
            if (ShowsHorizontal(FScrollBars))
                UpdateScrollBar(SB_HORZ, mx, cw, FViewX, FHScrollScale);
            if (ShowsVertical(FScrollBars))
                UpdateScrollBar(SB_VERT, my, ch, FViewY, FVScrollScale);
        } catch (...) {
            // A bar that cannot be set leaves the refresh to go on.
        }
        // A bar that appeared or vanished changes the client size: lay the bars out again for it.
        if (cw == GetClientWidth() && ch == GetClientHeight())
            return;
    }
}

void TCorvaneMView::UpdateScrollBar(int32_t Bar, int32_t Max, int32_t Client, int32_t View, double& Scale)
{
    const HWND h = GetHandle();
    if (Max >= 1) {
        // Spreads the scrollable length over the fixed units: a client of 1073 and a maximum of
        // 130000 make 131072 / 65536 = 2 pixels per unit, and so a page size of 536.
        Scale = (static_cast<double>(Client) + Max - 1) / kScrollUnits;
        CVSetScrollRange(h, Bar, 0, kViewScrollRange, false, FFlatScrollBars);
        CVSetSBPageSize(h, Bar, std::max(Trunc(Client / Scale), 0), false, FFlatScrollBars);
        CVSetScrollPos(h, Bar, Trunc(View / Scale), false, FFlatScrollBars);
        CVShowScrollBar(h, Bar, true, FFlatScrollBars);
        CVEnableScrollBar(h, Bar, ESB_ENABLE_BOTH, FFlatScrollBars);
    } else if (FScrollBarsAlwaysVisible) {
        // Nothing to scroll: the bar stays but is disabled, so the client size does not change
        // with the contents.
        CVShowScrollBar(h, Bar, true, FFlatScrollBars);
        CVEnableScrollBar(h, Bar, ESB_DISABLE_BOTH, FFlatScrollBars);
    } else {
        CVShowScrollBar(h, Bar, false, FFlatScrollBars);
    }
}

void TCorvaneMView::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    if (HasParentWindow() && HandleAllocated()) {
        // The refresh handles only the bars the style includes, so a bar dropped from the style
        // has to be hidden here or it would stay on screen.
        if (!ShowsVertical(Value))
            CVShowScrollBar(GetHandle(), SB_VERT, false, FFlatScrollBars);
        if (!ShowsHorizontal(Value))
            CVShowScrollBar(GetHandle(), SB_HORZ, false, FFlatScrollBars);
    }
    UpdateEx(false);
}

void TCorvaneMView::SetFlatScrollBars(bool Value)
{
    if (Value == FFlatScrollBars)
        return;
    FFlatScrollBars = Value;
    // The platform's flat bars are its plain bars: switching them on or off needs no set-up of its own.
    if (Value && HandleAllocated()) {
        CVResetFlatScrollBars(GetHandle());
    }
}

// Messages ---------------------------------------------------------------------------------------------------------

void TCorvaneMView::HandleScroll(const TMessage& Message)
{
    const bool horizontal = Message.Msg == WM_HSCROLL;
    const auto code = static_cast<int32_t>(Message.WParam & 0xFFFF);
    // The message carries just 16 bits of thumb position, so larger grids depend on the scale to
    // be reached in full.
    const auto thumb = static_cast<int32_t>((Message.WParam >> 16) & 0xFFFF);
    int32_t mx = 0, my = 0;
    GetMaxViewXY(mx, my);
    int32_t position = 0;
    if (horizontal) {
        if (ScrolledPosition(code, thumb, FViewX, mx, FHScrollBarParams, FThumbWidth + FHorizBorder, GetClientWidth(),
                             FHScrollScale, position))
            SetViewX(position);
    } else if (ScrolledPosition(code, thumb, FViewY, my, FVScrollBarParams, FThumbHeight + FVertBorder,
                                GetClientHeight(), FVScrollScale, position)) {
        SetViewY(position);
    }
    ViewChange(0);
}

void TCorvaneMView::HandleWheel(const TMessage& Message)
{
    const int32_t delta = HiWord(static_cast<intptr_t>(Message.WParam));
    const int32_t step = FThumbHeight + FVertBorder;
    // Only the sign of the delta counts: 120 and 240 both move the view up by one row.
    SetViewY(Moved(FViewY, delta > 0 ? -step : step));
    ViewChange(0);
}

void TCorvaneMView::PaletteChanged()
{
    TCustomForm* form = Application()->GetMainForm();
    // Without a main form there is no canvas to realize the palette on, so the view is repainted
    // regardless.
    if (form == nullptr) {
        Invalidate();
        return;
    }
    const HDRAWDIB drawDib = CVDrawDibOpen();
    if (CVDrawDibRealize(drawDib, *form->GetCanvas(), false) > 0)
        Invalidate();
    CVDrawDibClose(drawDib);
}

void TCorvaneMView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        // The back buffer covers the whole client: erasing would only flicker.
        Message.Result = 0;
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The base handles the message before the view moves, so handlers it calls still see the
        // old position.
        TCVView::WndProc(Message);
        HandleScroll(Message);
        return;
    case WM_MOUSEWHEEL: {
        // The wheel counts as user input, so that HandleWheel's ViewChange raises its event. The
        // previous value is restored rather than false, which keeps an enclosing user action
        // marked.
        const bool was = FUserAction;
        FUserAction = true;
        try {
            TCVView::WndProc(Message);
            HandleWheel(Message);
        } catch (...) {
            FUserAction = was;
            throw;
        }
        FUserAction = was;
        return;
    }
    case WM_SIZE:
        TCVView::WndProc(Message);
        // The cached pictures do not depend on the client size, so they are kept and just the
        // places and bars are redone.
        UpdateEx(false);
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The selection frame's width follows the focus.
        TCVView::WndProc(Message);
        Invalidate();
        return;
    case WM_PALETTECHANGED:
        PaletteChanged();
        return;
    case CVM_UPDATE:
        // A loader stored a picture.
        TakeLoaderStores();
        Invalidate();
        return;
    case CM_WANTSPECIALKEY:
        // This handler calls the base itself, so the message must not be passed on again here.
        WantSpecialKey(Message);
        return;
    default:
        TCVView::WndProc(Message);
        return;
    }
}

// Settings that refresh the grid -----------------------------------------------------------------------------------

void TCorvaneMView::BoundsChanged(bool SizeChanged)
{
    {
        const auto lock = LockView();
        // Stored before the base runs, so that whatever it sets off already tests visibility
        // against the new size.
        FVisibleWidth = GetWidth();
        FVisibleHeight = GetHeight();
    }
    TCVView::BoundsChanged(SizeChanged);
}

void TCorvaneMView::SetThumbWidth(int32_t Value)
{
    {
        // The loader thread reads the cell size for its visibility checks and its loads.
        const auto lock = LockView();
        FThumbWidth = std::clamp(Value, 0, kMaxThumbSize);
    }
    // Update returns early while paint is locked or there is no window handle, and would then
    // leave pictures cached for the old cell size; hence the separate call.
    ClearCache();
    Update();
}

void TCorvaneMView::SetThumbHeight(int32_t Value)
{
    {
        const auto lock = LockView();
        FThumbHeight = std::clamp(Value, 0, kMaxThumbSize);
    }
    ClearCache();
    Update();
}

void TCorvaneMView::SetHorizBorder(int32_t Value)
{
    FHorizBorder = Value;
    // If the refresh is held back, the new border is still stored and takes effect at the next one
    // that runs.
    Update();
}

void TCorvaneMView::SetVertBorder(int32_t Value)
{
    FVertBorder = Value;
    Update();
}

void TCorvaneMView::SetGridWidth(int32_t Value)
{
    // The value 0 is special to the keys: SelectSeek then moves up and down image by image.
    FGridWidth = Value;
    Update();
}

void TCorvaneMView::SetScrollBarsAlwaysVisible(bool Value)
{
    FScrollBarsAlwaysVisible = Value;
    Update();
}

void TCorvaneMView::SetDisplayMode(TCVMDisplayMode Value)
{
    if (FPlaying) {
        // During playback the current mode must not change, so the request goes to the saved mode
        // and nothing is refreshed.
        FSavedDisplayMode = Value;
        return;
    }
    FDisplayMode = Value;
    Update();
}

void TCorvaneMView::SetRemoveCorrupted(bool Value)
{
    FRemoveCorrupted = Value;
    Update();
}
