// TCorvaneView's geometry: zoom and origin, their limits, centring, the automatic and fitting zooms, Update with
// its scroll-bar settings, the paint coordinates and the coordinate tables with the conversions built on them.
#include "view/picture/corvane_view.h"

#include "core/base/numeric.h"
#include "platform/ui/controls/scroll_bar.h"
#include "view/common/view_scroll_bars.h"
#include "view/common/view_unit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The scroll bars' units: one more than their range.
constexpr double kScrollUnits = 65536.0;

int32_t Trunc(double v)
{
    return qm::TruncToInt32(v);
}

int32_t Round(double v)
{
    return qm::RoundToInt32(v);
}

// A zoom the view can take: a positive finite percentage. NaN or an infinite zoom would make every factor,
// table and conversion meaningless.
bool UsableZoom(double Value)
{
    return std::isfinite(Value) && Value > 0;
}

// A picture size as a zoom divisor: an empty picture has no fit, and every fitting zoom is then 100.
bool HasArea(int32_t W, int32_t H)
{
    return W != 0 && H != 0;
}

// An origin on one axis moved back to the first zoomed pixel of its picture pixel, where the axis' table knows it;
// a negative origin counts as 0.
int32_t QuantizedOrigin(const qm::TCoordAxis& Axis, int32_t Extent, int32_t V)
{
    V = std::max(V, 0);
    int32_t q = V;
    // The table is asked only for origins inside the zoomed extent. One at or past the extent, or
    // one the table cannot answer, comes back as it is apart from the lower bound of 0.
    if (V < Extent && Axis.Quantize(V, q))
        return q;
    return V;
}

} // namespace

// Client size ------------------------------------------------------------------------------------------------------

int32_t TCorvaneView::GetClientWidth()
{
    // Until the view has both a parent and a window handle, 50 stands in for the client size, so
    // the zoom and limit arithmetic has a non-zero size to work with.
    return HasParentWindow() && HandleAllocated() ? TCVView::GetClientWidth() : 50;
}

int32_t TCorvaneView::GetClientHeight()
{
    return HasParentWindow() && HandleAllocated() ? TCVView::GetClientHeight() : 50;
}

// Zoom -------------------------------------------------------------------------------------------------------------

void TCorvaneView::SetFactors()
{
    // FFX and FFY are screen pixels per picture pixel, FIX and FIY the reverse: a zoom of 200
    // gives 2.0 and 0.5. Whoever changes FZoomX or FZoomY must call this afterwards, and neither
    // zoom may be 0, since both are divisors here.
    FFX = FZoomX / 100.0;
    FFY = FZoomY / 100.0;
    FIX = 100.0 / FZoomX;
    FIY = 100.0 / FZoomY;
}

// Finds the picture pixel at the client's centre under the old zoom and returns the origin that
// puts it back there under the new one. With a client of 400, origin 100, no offset and a change
// from 100 to 200 percent, the centre 200 shows column 300, and the new origin is 600 - 200 = 400.
// The result can be negative, so the caller bounds it.
int32_t TCorvaneView::KeptOrigin(int32_t Client, int32_t View, int32_t Offset, double OldInverse,
                                 double NewFactor) const
{
    const int32_t centre = Client / 2;
    const int32_t column = Round((static_cast<double>(centre) + View - Offset) * OldInverse);
    return Trunc(column * NewFactor - centre);
}

void TCorvaneView::ZoomAxesNoUpdate(double Value, bool AxisX, bool AxisY)
{
    const double f = Value / 100.0;
    // Both origins are worked out while FIX and FIY still belong to the old zoom; SetFactors
    // replaces them at the end. An axis that is not selected keeps both its origin and its zoom.
    const int32_t x = KeptOrigin(GetClientWidth(), FViewX, FOffsetX, FIX, f);
    const int32_t y = KeptOrigin(GetClientHeight(), FViewY, FOffsetY, FIY, f);
    int32_t mx = 0, my = 0;
    GetMaxViewXY(mx, my);
    if (AxisX) {
        FViewX = std::clamp(x, 0, mx);
        FZoomX = Value;
    }
    if (AxisY) {
        FViewY = std::clamp(y, 0, my);
        FZoomY = Value;
    }
    SetFactors();
}

void TCorvaneView::SetZoomNoUpdate(double Value)
{
    ZoomAxesNoUpdate(Value, true, true);
}

void TCorvaneView::SetZoomXNoUpdate(double Value)
{
    ZoomAxesNoUpdate(Value, true, false);
}

void TCorvaneView::SetZoomYNoUpdate(double Value)
{
    ZoomAxesNoUpdate(Value, false, true);
}

void TCorvaneView::LoadPaintDelays(bool OldZoomDiffers)
{
    // The filter delay is reloaded only if the zoom before the change, or the current one when
    // just the origin moves, was not 100. The outline pause is reloaded in every case.
    if (FDelayZoomFilter && FZoomFilter != rfNone && OldZoomDiffers)
        FFilterDelay = FFilterDelayReload;
    FOutlinePause = FOutlinePauseReload;
}

void TCorvaneView::ApplyZoom(double Value, bool OldZoomDiffers, bool AxisX, bool AxisY)
{
    LoadPaintDelays(OldZoomDiffers);
    LockPaint();
    // The virtual no-update forms, so that a derived view's own zoom steps take part.
    if (AxisX && AxisY)
        SetZoomNoUpdate(Value);
    else if (AxisX)
        SetZoomXNoUpdate(Value);
    else
        SetZoomYNoUpdate(Value);
    // The first pass may show or hide scroll bars, and so change the client size the second one works with.
    Update();
    Update();
    // The order matters: the paint coordinates need the extents and drawn sizes that Update has
    // just settled, and the tables are keyed on the lengths the paint coordinates produce.
    // Painting waits until both fit the new zoom.
    CalcPaintCoords();
    CreateCoordConvLUT();
    NPUnLockPaint();
    Paint();
    ViewChange(1);
}

void TCorvaneView::SetZoom(double Value)
{
    // A view whose axes have different zooms never equals a single Value, so this call then brings
    // both axes to one zoom.
    if (!UsableZoom(Value) || (Value == FZoomX && Value == FZoomY))
        return;
    ApplyZoom(Value, FZoomX != 100 || FZoomY != 100, true, true);
}

void TCorvaneView::SetZoomX(double Value)
{
    if (!UsableZoom(Value) || Value == FZoomX)
        return;
    ApplyZoom(Value, FZoomX != 100, true, false);
}

void TCorvaneView::SetZoomY(double Value)
{
    if (!UsableZoom(Value) || Value == FZoomY)
        return;
    ApplyZoom(Value, FZoomY != 100, false, true);
}

void TCorvaneView::ZoomAt(int32_t X, int32_t Y, double Zoom, bool Centre)
{
    LockPaint();
    // The picture point under X, Y has to be read before SetZoom, which rebuilds the tables these
    // conversions use.
    const int32_t bx = XScr2Bmp(X);
    const int32_t by = YScr2Bmp(Y);
    SetZoom(Zoom);
    // The factor is taken from the zoom in force, not from the argument, because SetZoom ignores a
    // value it cannot use.
    const double f = FZoomX / 100.0;
    // Centre brings the point to the middle of the client area; otherwise it stays at X, Y to
    // within about a picture pixel. SetViewXY then holds either origin within the limits.
    if (Centre)
        SetViewXY(Trunc(bx * f - GetClientWidth() / 2), Trunc(by * f - GetClientHeight() / 2));
    else
        SetViewXY(Trunc(bx * f - X + f), Trunc(by * f - Y + f));
    UnLockPaint();
    // SetViewXY does not recompute the coordinates or tables itself, so they are brought in line
    // here with the origin it left.
    CalcPaintCoords();
    CreateCoordConvLUT();
    ViewChange(1);
}

// Gives the edge on one side of each axis; callers subtract it twice. The cropped and shadow
// styles fix the edge and ignore the two flags. For other styles a set flag takes the edge from
// the border settings, and a clear one takes half of what the control's size exceeds its client
// size by, scroll bars included: 220 outside and 200 inside gives 10.
void TCorvaneView::CalcEdges(int32_t& EX, int32_t& EY, bool BorderX, bool BorderY)
{
    const qm::TViewUnitValues& unit = qm::ViewUnit();
    switch (FBackgroundStyle) {
    case cvbsCropped:
        EX = unit.EdgeX;
        EY = unit.EdgeY;
        return;
    case cvbsCropShadow:
        EX = EY = 5;
        return;
    case cvbsSoftShadow:
        EX = EY = 9;
        return;
    default:
        break;
    }
    const auto border = [this](int32_t edge, int32_t line) {
        return GetBorderStyle() == bsNone ? 0 : GetCtl3D() ? edge : line;
    };
    EX = BorderX ? border(unit.EdgeX, unit.BorderX) : (GetWidth() - GetClientWidth()) / 2;
    EY = BorderY ? border(unit.EdgeY, unit.BorderY) : (GetHeight() - GetClientHeight()) / 2;
}

void TCorvaneView::GetFitValueXY(double& FitX, double& FitY)
{
    FitX = FitY = 100;
    if (!HasArea(FPictureWidth, FPictureHeight))
        return;
    int32_t ex = 0, ey = 0;
    CalcEdges(ex, ey, true, true);
    // The fit is measured on the control's outer size less its edges, so a visible scroll bar does
    // not reduce it. A width of 404 with an edge of 2 and a picture 800 wide gives 400 / 8 = 50
    // percent. A control smaller than its edges gives zero or less, which SetZoom refuses and
    // AutoZoom raises to 1.
    FitX = (GetWidth() - 2 * ex) / (FPictureWidth / 100.0);
    FitY = (GetHeight() - 2 * ey) / (FPictureHeight / 100.0);
}

double TCorvaneView::GetFitValue()
{
    double fx = 100, fy = 100;
    GetFitValueXY(fx, fy);
    return std::min(fx, fy);
}

double TCorvaneView::GetIdealZoom()
{
    if (!HasArea(FPictureWidth, FPictureHeight))
        return 100;
    // Unlike GetFitValueXY this takes the whole outer size, with no edges subtracted.
    return std::min(GetHeight() / (FPictureHeight / 100.0), GetWidth() / (FPictureWidth / 100.0));
}

double TCorvaneView::GetOptimalZoom(int32_t W, int32_t H, int32_t AvailWidth, int32_t AvailHeight, bool Stretch,
                                    bool Shrink)
{
    if (W == 0 || H == 0 || AvailWidth == 0 || AvailHeight == 0)
        return 100;
    const auto pick = [&](int32_t avail, int32_t size) {
        return (avail < size && Shrink) || (avail >= size && Stretch) ? GetFitValue() : 100.0;
    };
    // The axis where the picture is larger in relation to the room decides. For 800 x 300 in 400 x
    // 300 the ratios are 2 and 1, so the width is tested: with Shrink the result is the fitting
    // zoom, with Stretch alone it is 100. An exact match counts as a case for Stretch. W and H
    // only make this choice; the fitting zoom itself comes from the view's own picture.
    if (static_cast<double>(W) / AvailWidth > static_cast<double>(H) / AvailHeight)
        return pick(AvailWidth, W);
    return pick(AvailHeight, H);
}

void TCorvaneView::Fit()
{
    if (!HasArea(FPictureWidth, FPictureHeight))
        return;
    HideHorizScrollBar();
    HideVertScrollBar();
    SetZoom(GetFitValue());
}

void TCorvaneView::Stretch()
{
    if (!HasArea(FPictureWidth, FPictureHeight))
        return;
    HideHorizScrollBar();
    HideVertScrollBar();
    LockPaint();
    double fx = 100, fy = 100;
    GetFitValueXY(fx, fy);
    SetZoomX(fx);
    SetZoomY(fy);
    UnLockPaint();
    // The bars are hidden again because each of the two zooms runs Update, which may have shown
    // one, for instance while just the first axis was fitted.
    HideHorizScrollBar();
    HideVertScrollBar();
}

void TCorvaneView::FitToAxis(bool Horizontal)
{
    // The fitted axis takes its edge from the frame, the other from the border.
    int32_t ex = 0, ey = 0;
    CalcEdges(ex, ey, !Horizontal, Horizontal);
    if (!HasArea(FPictureWidth, FPictureHeight))
        return;
    // Picture pixels per percent of zoom, so that dividing a length by it gives a percentage: 800
    // pixels make 8, and 400 / 8 is 50.
    const double size = (Horizontal ? FPictureWidth : FPictureHeight) / 100.0;
    LockPaint();
    SetZoom((Horizontal ? GetWidth() - 2 * ex : GetHeight() - 2 * ey) / size);
    // The first zoom may have shown or hidden a bar: the client size it left is the one to fill.
    SetZoom((Horizontal ? GetClientWidth() : GetClientHeight()) / size);
    UnLockPaint();
}

void TCorvaneView::FitToWidth()
{
    FitToAxis(true);
}

void TCorvaneView::FitToHeight()
{
    FitToAxis(false);
}

void TCorvaneView::ZoomSelectionEx(bool Fit, bool FireZoomEvent)
{
    if (!FSelected)
        return;
    // The box is read before DeSelect gives up the selection it describes. Selections narrower or
    // lower than two pixels, or starting outside the picture at the left or top, are left alone.
    const int32_t x1 = GetSelX1();
    const int32_t y1 = GetSelY1();
    const int32_t w = GetSelX2() - x1 + 1;
    const int32_t h = GetSelY2() - y1 + 1;
    if (x1 < 0 || y1 < 0 || w < 2 || h < 2)
        return;
    DeSelect();
    const double zx = GetWidth() / (w / 100.0);
    const double zy = GetHeight() / (h / 100.0);
    double z = std::min(zy, zx);
    // DoZoomIn takes z by reference, so the value it leaves there is the zoom applied when Fit is
    // set. Without Fit the separate zooms zx and zy are used and z has no effect.
    if (FireZoomEvent)
        DoZoomIn(z);
    if (Fit) {
        SetZoom(z);
    } else {
        SetZoomX(zx);
        SetZoomY(zy);
    }
    // Centres the former selection using the factors after the zoom. With x1 = 100, w = 50, a
    // factor of 4 and a client 240 wide, the origin is 400 - (240 - 200) / 2 = 380.
    SetViewXY(Trunc(x1 * FFX) - (GetClientWidth() - Trunc(w * FFX)) / 2,
              Trunc(y1 * FFY) - (GetClientHeight() - Trunc(h * FFY)) / 2);
}

TRect TCorvaneView::AdjustRectToAspectRatio(const TRect& Rect)
{
    const int32_t cw = GetClientWidth();
    const int32_t ch = GetClientHeight();
    if (GetIsEmpty() || cw <= 0 || ch <= 0)
        return Rect;
    int32_t left = std::max(0, Rect.Left);
    int32_t top = std::max(0, Rect.Top);
    int32_t w = std::min(FPictureWidth, Rect.Right - Rect.Left);
    int32_t h = std::min(FPictureHeight, Rect.Bottom - Rect.Top);
    // The side that is short for the client's proportions grows about its middle; the other side
    // keeps its length. With a client of 400 x 200, a rectangle 100 x 20 at 0, 0 becomes 50 high
    // and its top moves to -15. Left or top can therefore be negative, which SetViewXY later
    // bounds to 0.
    if (static_cast<double>(w) / cw >= static_cast<double>(h) / ch) {
        const int32_t h2 = Round(static_cast<double>(w) * ch / cw);
        top -= (h2 - h) / 2;
        h = h2;
    } else {
        const int32_t w2 = Round(static_cast<double>(h) * cw / ch);
        left -= (w2 - w) / 2;
        w = w2;
    }
    return {left, top, left + w, top + h};
}

void TCorvaneView::DisplayImageRect(const TRect& Rect)
{
    LockPaint();
    try {
        const TRect r = AdjustRectToAspectRatio(Rect);
        const int32_t height = r.Bottom - r.Top;
        if (height != 0) {
            // The height alone gives the zoom, because the rectangle now has the client's
            // proportions. A height of 0 has no zoom and leaves the view as it was.
            const double f = static_cast<double>(GetClientHeight()) / height;
            SetZoom(f * 100);
            SetViewX(Round(r.Left * f));
            SetViewY(Round(r.Top * f));
        }
    } catch (...) {
        // The paint lock must be released on a failure too, or it would stay held after the
        // exception has left.
        UnLockPaint();
        throw;
    }
    UnLockPaint();
}

void TCorvaneView::FireZoomEvent(const TCVZoomEvent& Event, double& Zoom)
{
    if (!Event)
        return;
    // The handler sees the application's selection base, whatever a mouse handler has forced meanwhile.
    const TSwappedSelectionBase swapped(*this);
    Event(this, Zoom);
}

void TCorvaneView::DoZoomIn(double& Zoom)
{
    FireZoomEvent(OnZoomIn, Zoom);
}

void TCorvaneView::DoZoomOut(double& Zoom)
{
    FireZoomEvent(OnZoomOut, Zoom);
}

// Origin -----------------------------------------------------------------------------------------------------------

void TCorvaneView::GetMaxViewXY(int32_t& MaxX, int32_t& MaxY)
{
    // The limit on each axis is the zoomed picture size less the client size, set back to 0 where
    // there is nothing worth scrolling.
    const int32_t cw = GetClientWidth();
    const int32_t ch = GetClientHeight();
    int32_t sw = Trunc(FPictureWidth * FFX);
    int32_t sh = Trunc(FPictureHeight * FFY);
    // One more picture pixel lets the last column and row scroll fully into view.
    const int32_t wideW = Trunc((static_cast<double>(FPictureWidth) + 1) * FFX);
    const int32_t wideH = Trunc((static_cast<double>(FPictureHeight) + 1) * FFY);
    // With different zooms each axis is judged by itself. With equal zooms an overflow of more
    // than 10 pixels on either axis adds the extra pixel to both, provided scroll bars are
    // configured. A picture 1000 wide at 200 percent in a client of 800 counts as 2002, so the
    // limit is 1202.
    if (FZoomX != FZoomY) {
        if (sw > cw + 10)
            sw = wideW;
        if (sh > ch + 10)
            sh = wideH;
    } else if ((sw > cw + 10 || sh > ch + 10) && FScrollBars != ssNone) {
        sw = wideW;
        sh = wideH;
    }
    MaxX = MaxY = 0;
    if (sw < 1 || sh < 1)
        return;
    MaxX = sw - cw;
    MaxY = sh - ch;
    // A limit that still converts to picture column or row 0 counts as no scrolling at all.
    if (MaxX < 0 || XScr2Bmp(MaxX) == 0)
        MaxX = 0;
    if (MaxY < 0 || YScr2Bmp(MaxY) == 0)
        MaxY = 0;
    // This test uses the outer size. Otherwise a bar could keep itself alive: with 420 outside,
    // 400 inside because of the bar and a picture of 410, the picture fits once the bar is gone.
    // With equal zooms both axes must fit before either limit is dropped.
    if (FZoomX != FZoomY) {
        if (sw <= GetWidth())
            MaxX = 0;
        if (sh <= GetHeight())
            MaxY = 0;
    } else if (sw <= GetWidth() && sh <= GetHeight()) {
        MaxX = MaxY = 0;
    }
}

bool TCorvaneView::RequiresScrollBars()
{
    int32_t mx = 0, my = 0;
    GetMaxViewXY(mx, my);
    return mx > 0 || my > 0;
}

void TCorvaneView::SetViewXY(int32_t X, int32_t Y)
{
    if (X == FViewX && Y == FViewY)
        return;
    int32_t mx = 0, my = 0;
    GetMaxViewXY(mx, my);
    X = std::clamp(X, 0, mx);
    Y = std::clamp(Y, 0, my);
    // Tested again after bounding, so that pushing against a limit does nothing: at a limit of
    // 600, a request for 700 from 600 neither repaints nor fires the change event.
    if (X == FViewX && Y == FViewY)
        return;
    FViewX = X;
    FViewY = Y;
    LoadPaintDelays(FZoomX != 100 || FZoomY != 100);
    FBackBufferDirty = true;
    FFullRepaint = true;
    Paint();
    ViewChange(0);
    // The selection's outline needs no pass of its own: Paint ran the outline step (held back by the outline pause
    // loaded above), except while a rectangle is being moved, when the outline timer alone draws it.
    SetScrollBarPositions();
}

void TCorvaneView::SetViewX(int32_t X)
{
    SetViewXY(X, FViewY);
}

void TCorvaneView::SetViewY(int32_t Y)
{
    SetViewXY(FViewX, Y);
}

void TCorvaneView::SetScrollBarPositions()
{
    // The origin can be moved before a window exists; there are no bars to set then.
    if (!HandleAllocated())
        return;
    const HWND h = GetHandle();
    if (ShowsHorizontal(FScrollBars))
        CVSetScrollPos(h, SB_HORZ, Trunc(FViewX / FScrollScaleX), true, FFlatScrollBars);
    if (ShowsVertical(FScrollBars))
        CVSetScrollPos(h, SB_VERT, Trunc(FViewY / FScrollScaleY), true, FFlatScrollBars);
}

void TCorvaneView::CenterImage()
{
    // A picture smaller than the client gives a negative value here, which SetViewXY bounds to 0.
    // Centring such a picture is the work of the offsets in UpdateLimits.
    SetViewXY(Trunc((FPictureWidth * FFX - GetClientWidth()) / 2),
              Trunc((FPictureHeight * FFY - GetClientHeight()) / 2));
}

void TCorvaneView::ViewChange(int32_t Change)
{
    // Change is 0 when the origin moved and 1 when the zoom changed. The handler runs before the
    // navigator's rectangle is refreshed, so the rectangle reflects whatever the handler did to
    // the view.
    if (OnViewChange)
        OnViewChange(this, Change);
    if (FNavigator)
        SetNavigatorRect();
}

// Settings that refresh the view ---------------------------------------------------------------------------------

void TCorvaneView::SetCenter(bool Value)
{
    if (Value == FCenter)
        return;
    FCenter = Value;
    Update();
}

void TCorvaneView::SetAutoFit(bool Value)
{
    StoreAndUpdate(FAutoFit, Value);
}

void TCorvaneView::SetAutoStretch(bool Value)
{
    StoreAndUpdate(FAutoStretch, Value);
}

void TCorvaneView::SetAutoShrink(bool Value)
{
    StoreAndUpdate(FAutoShrink, Value);
}

// Update -----------------------------------------------------------------------------------------------------------

void TCorvaneView::UnLockUpdate()
{
    // Just the release of the last lock runs Update, and a release without a lock is ignored.
    if (FUpdateLock > 0 && --FUpdateLock == 0)
        Update();
}

void TCorvaneView::UnLockUpdateEx()
{
    // Releases a lock without the Update; a caller that needs the view refreshed has to ask for
    // it.
    if (FUpdateLock > 0)
        --FUpdateLock;
}

void TCorvaneView::Update()
{
    // While RunUpdate is at work, a call coming back in, for example from a change handler,
    // returns here instead of starting a second pass.
    if (FUpdateLock > 0 || FInUpdate)
        return;
    // csFreeNotification is the one state that does not hold an update back; any other flag does.
    TComponentState state = GetComponentState();
    state.Exclude(csFreeNotification);
    if (!state.IsEmpty())
        return;
    RunUpdate(false);
}

void TCorvaneView::UpdateNoPaint()
{
    // The earlier value is put back instead of false, so a call inside another one does not end
    // the outer one's suppression.
    const bool before = FNoPaintUpdate;
    FNoPaintUpdate = true;
    try {
        Update();
    } catch (...) {
        FNoPaintUpdate = before;
        throw;
    }
    FNoPaintUpdate = before;
}

void TCorvaneView::AutoZoom()
{
    const int32_t cw = GetClientWidth();
    const int32_t ch = GetClientHeight();
    // The margins are the edges without the border rule: the style's own, else half the frame.
    int32_t mx = 0, my = 0;
    CalcEdges(mx, my, false, false);
    if (FPictureWidth > 1 || FPictureHeight > 1) {
        // FAutoFit stands for both directions, so it enlarges and reduces; the other two settings
        // each allow one.
        FZoomX = GetOptimalZoom(FPictureWidth, FPictureHeight, cw - 2 * mx, ch - 2 * my, FAutoStretch || FAutoFit,
                                FAutoShrink || FAutoFit);
        FZoomY = FZoomX;
    } else {
        FZoomX = FZoomY = 100;
    }
    // The floor of 1 percent keeps the divisions in SetFactors valid when the control is too small
    // to give a positive fit.
    FZoomX = std::max(FZoomX, 1.0);
    FZoomY = std::max(FZoomY, 1.0);
    SetFactors();
    CalcPaintCoords();
    CreateCoordConvLUT();
    ViewChange(1);
    // An automatic zoom drops pending delays, including those ApplyZoom loaded just before its
    // Update led here.
    FFilterDelay = 0;
    FOutlinePause = 0;
}

void TCorvaneView::RunUpdate(bool Nested)
{
    // The previous value is kept because the nested pass below must leave the flag set for the
    // outer pass. The restoring object also covers exits by exception.
    const bool wasInUpdate = FInUpdate;
    FInUpdate = true;
    struct TRestore
    {
        TCorvaneView& View;
        bool InUpdate;
        ~TRestore() { View.FInUpdate = InUpdate; }
    } restore{*this, wasInUpdate};

    // Layers keep no combined mask alpha yet: syncing refreshes the picture size.
    SyncLayers();
    // The automatic zoom has to come first, since the scroll limits, origin and extents below all
    // follow from its factors.
    if ((FAutoStretch || FAutoShrink || FAutoFit) && HasArea(FPictureWidth, FPictureHeight))
        AutoZoom();

    if (FPictureWidth != FSeenWidth || FPictureHeight != FSeenHeight) {
        FSeenWidth = FPictureWidth;
        FSeenHeight = FPictureHeight;
        if (FSelectionMask.GetWidth() != FPictureWidth || FSelectionMask.GetHeight() != FPictureHeight) {
            if (FSelected)
                FSelectionMask.Resize(FPictureWidth, FPictureHeight);
            else // a new picture keeps the chosen mask depth
                FSelectionMask.AllocateBits(FPictureWidth, FPictureHeight,
                                            FSelectionMask.GetBitsPerPixel() == 8 ? 8 : 1);
        }
    }
    TCVBitmap* picture = FLayers.empty() ? nullptr : FLayers.front()->Bitmap;
    if (picture != nullptr && picture->GetHasAlphaChannel()) {
        TCVBitmap* alpha = picture->GetAlphaChannel();
        // An alpha channel that does not match the picture's size is replaced by one that does,
        // filled with the 8-bit maximum; its old values are not kept.
        if (alpha->GetWidth() != picture->GetWidth() || alpha->GetHeight() != picture->GetHeight()) {
            alpha->Allocate(picture->GetWidth(), picture->GetHeight(), cv8g);
            alpha->Fill(255);
        }
    }

    if (HandleAllocated() && !GetComponentState().Contains(csDesigning) && HasParentWindow()) {
        const int32_t cw = GetClientWidth();
        const int32_t ch = GetClientHeight();
        int32_t mx = 0, my = 0;
        GetMaxViewXY(mx, my);
        // A smaller picture or zoom may have left the origin beyond the new limits. It is
        // corrected directly, since SetViewXY would paint in the middle of the update.
        const int32_t vx = std::clamp(FViewX, 0, mx);
        const int32_t vy = std::clamp(FViewY, 0, my);
        if (vx != FViewX || vy != FViewY) {
            FViewX = vx;
            FViewY = vy;
            ViewChange(0);
        }
        try {
            UpdateScrollBars(mx, my);
        } catch (...) {
            // A bar that cannot be set leaves the view as it is.
        }
        // Showing or hiding a bar changes the client size and with it the limits, so the work is
        // done once more. The nested pass does not repeat itself, which stops a bar that toggles
        // on each pass from recursing without end.
        if ((cw != GetClientWidth() || ch != GetClientHeight()) && !Nested)
            RunUpdate(true);
    }

    UpdateLimits();
    FBackBufferDirty = true;
    FFullRepaint = true;
    if (!FNoPaintUpdate)
        Invalidate();
    if (FNavigator) {
        FNavigator->Update();
        SetNavigatorRect();
    }
}

void TCorvaneView::UpdateScrollBars(int32_t MaxX, int32_t MaxY)
{
    const HWND h = GetHandle();
    const auto setBar = [&](int32_t bar, int32_t max, int32_t client, int32_t view, double& scale, bool& shown) {
        // Nothing to scroll on this axis: the bar is hidden, or shown disabled if bars are to stay
        // visible, and its scale keeps its last value.
        if (max < 1) {
            if (FScrollBarsAlwaysVisible) {
                CVShowScrollBar(h, bar, true, FFlatScrollBars);
                CVEnableScrollBar(h, bar, ESB_DISABLE_BOTH, FFlatScrollBars);
                shown = true;
            } else {
                CVShowScrollBar(h, bar, false, FFlatScrollBars);
                shown = false;
            }
            return;
        }
        CVShowScrollBar(h, bar, true, FFlatScrollBars);
        CVEnableScrollBar(h, bar, ESB_ENABLE_BOTH, FFlatScrollBars);
        shown = true;
        // The scale is zoomed pixels per scroll unit. With a client of 400 and a limit of 1200,
        // 1600 pixels spread over 65536 units: the page is 16384 units and the furthest origin
        // sits at 49152, so page and position together reach the end. SetScrollBarPositions reuses
        // this scale.
        scale = (static_cast<double>(client) + max) / kScrollUnits;
        CVSetScrollRange(h, bar, 0, kViewScrollRange, false, FFlatScrollBars);
        CVSetSBPageSize(h, bar, std::max(Trunc(client / scale), 0), false, FFlatScrollBars);
        CVSetScrollPos(h, bar, Trunc(view / scale), true, FFlatScrollBars);
    };
    if (ShowsHorizontal(FScrollBars))
        setBar(SB_HORZ, MaxX, GetClientWidth(), FViewX, FScrollScaleX, FHScrollShown);
    if (ShowsVertical(FScrollBars))
        setBar(SB_VERT, MaxY, GetClientHeight(), FViewY, FScrollScaleY, FVScrollShown);
}

void TCorvaneView::UpdateLimits()
{
    // The extent is the whole zoomed picture, the drawn size the part of it that the client has
    // room for. Factors and client size must be final by now, which is why RunUpdate calls this
    // after the scroll bars.
    FExtentW = Round(FPictureWidth * FFX);
    FExtentH = Round(FPictureHeight * FFY);
    FOffsetX = FOffsetY = 0;
    if (GetComponentState().Contains(csDesigning)) {
        FDrawnW = std::min(FExtentW, GetWidth());
        FDrawnH = std::min(FExtentH, GetHeight());
        return;
    }
    const int32_t cw = GetClientWidth();
    const int32_t ch = GetClientHeight();
    FDrawnW = std::min(FExtentW, cw);
    FDrawnH = std::min(FExtentH, ch);
    if (FCenter) {
        // An offset arises only where the picture leaves room: 300 drawn in a client of 400 starts
        // at 50. At design time the offsets stay 0.
        if (FDrawnW < cw)
            FOffsetX = (cw - FDrawnW) / 2;
        if (FDrawnH < ch)
            FOffsetY = (ch - FDrawnH) / 2;
    }
}

// Paint coordinates and tables -----------------------------------------------------------------------------------

void TCorvaneView::CalcPaintCoordsEx(int32_t OriginX, int32_t OriginY, int32_t& SX, int32_t& SY, int32_t& SW,
                                     int32_t& SH, int32_t& DDW, int32_t& DDH)
{
    // One axis: the source start and length for a drawn length, then the screen length of that source.
    const auto axis = [](int32_t quantised, int32_t size, int32_t extent, int32_t drawn, double zoom, double f,
                         int32_t& s, int32_t& sl, int32_t& dl) {
        s = sl = 0;
        if (extent != 0) {
            // Picture pixels per zoomed pixel, taken from the rounded extent so that the full
            // extent maps back to exactly the picture size.
            const double r = static_cast<double>(size) / extent;
            s = Round(quantised * r);
            sl = Round(r * drawn);
            // At the far end the source can run one pixel over. A picture of 1000 at 200 percent
            // with origin 1202 and 800 drawn starts at 601 and asks for 400, which makes 1001, so
            // 399 are taken.
            if (s + sl > size)
                --sl;
        }
        // Above 100 percent the screen length is made of whole source pixels, with one more taken
        // if they fall short and the picture has it. At 300 percent, 400 drawn pixels need 133
        // source pixels, covering 399; a 134th brings the length to 402, so it may exceed the
        // drawn size. At 100 percent or less the drawn size is used as it is.
        if (zoom > 100) {
            dl = Trunc(sl * f);
            if (dl < drawn && s + sl + 1 <= size) {
                ++sl;
                dl = Trunc(sl * f);
            }
        } else {
            dl = drawn;
        }
    };
    axis(FExtentW != 0 ? QuantizeViewX(OriginX) : 0, FPictureWidth, FExtentW, FDrawnW, FZoomX, FFX, SX, SW, DDW);
    axis(FExtentH != 0 ? QuantizeViewY(OriginY) : 0, FPictureHeight, FExtentH, FDrawnH, FZoomY, FFY, SY, SH, DDH);
}

void TCorvaneView::CalcPaintCoords()
{
    CalcPaintCoordsEx(FViewX, FViewY, FSX, FSY, FSW, FSH, FDDW, FDDH);
}

void TCorvaneView::CreateCoordConvLUT()
{
    // FDDW and FDDH come from CalcPaintCoords, which must therefore have run for the current zoom
    // and origin.
    const qm::TCoordTables::TKey key{FZoomX, FZoomY, FDDW, FDDH, FPictureWidth, FPictureHeight};
    FTables.Build(key, FExtentW, FExtentH);
    if (FTables.X.ScrWindow() > 0) {
        // The origin is quantised after Build because it is looked up in the tables just built;
        // each table is then placed at that origin and its matching source start.
        const int32_t qx = QuantizeViewX(FViewX);
        const int32_t qy = QuantizeViewY(FViewY);
        FTables.X.Place(qx, FSX);
        FTables.Y.Place(qy, FSY);
    }
}

int32_t TCorvaneView::QuantizeViewX(int32_t V)
{
    return QuantizedOrigin(FTables.X, FExtentW, V);
}

int32_t TCorvaneView::QuantizeViewY(int32_t V)
{
    return QuantizedOrigin(FTables.Y, FExtentH, V);
}

void TCorvaneView::GetRenderRectangles(int32_t& XDst, int32_t& YDst, int32_t& DXDst, int32_t& DYDst, int32_t& XSrc,
                                       int32_t& YSrc, int32_t& DXSrc, int32_t& DYSrc)
{
    // Syncing the layers refreshes the picture size, which the coordinates and the table key both
    // read.
    SyncLayers();
    CalcPaintCoords();
    CreateCoordConvLUT();
    PaintCoords(XDst, YDst, DXDst, DYDst, XSrc, YSrc, DXSrc, DYSrc);
}

void TCorvaneView::PaintCoords(int32_t& XDst, int32_t& YDst, int32_t& DXDst, int32_t& DYDst, int32_t& XSrc,
                               int32_t& YSrc, int32_t& DXSrc, int32_t& DYSrc) const
{
    XDst = FOffsetX;
    YDst = FOffsetY;
    DXDst = FDDW;
    DYDst = FDDH;
    XSrc = FSX;
    YSrc = FSY;
    DXSrc = FSW;
    DYSrc = FSH;
}

namespace {

// Client to picture on one axis: a table look-up inside the drawn area, arithmetic outside it.
int32_t ScrToBmp(const qm::TCoordAxis& axis, int32_t v, int32_t offset, double inverse, int32_t source)
{
    // The difference is taken in 64 bits so that an extreme coordinate cannot overflow before the
    // range test.
    const int64_t a = static_cast<int64_t>(v) - offset;
    int32_t b = 0;
    if (a >= 0 && a <= INT32_MAX && axis.ScrToBmp(static_cast<int32_t>(a), b))
        return b;
    // Outside the table the result is not held to the picture. At 200 percent with a source start
    // of 100 and no offset, client 900 gives 450 + 100 = 550, even if the picture is narrower.
    return Trunc(static_cast<double>(a) * inverse + source);
}

// Picture to client on one axis, from the quantised origin outside the tables' window.
int32_t BmpToScr(const qm::TCoordAxis& axis, int32_t v, int32_t source, int32_t offset, int32_t quantised,
                 double factor, double inverse)
{
    const int64_t d = static_cast<int64_t>(v) - source;
    int32_t s = 0;
    if (d >= 0 && d <= INT32_MAX && axis.BmpToScr(static_cast<int32_t>(d), s))
        return s + offset;
    // The rounded term is minus the first visible picture pixel. With a quantised origin of 200 at
    // 200 percent it is -100, so column 90 lands at -20, left of the client area.
    return Round((static_cast<double>(v) + Round(-quantised * inverse)) * factor + offset);
}

} // namespace

int32_t TCorvaneView::XScr2Bmp(int32_t X)
{
    return ScrToBmp(FTables.X, X, FOffsetX, FIX, FSX);
}

int32_t TCorvaneView::YScr2Bmp(int32_t Y)
{
    return ScrToBmp(FTables.Y, Y, FOffsetY, FIY, FSY);
}

int32_t TCorvaneView::XBmp2Scr(int32_t X)
{
    return BmpToScr(FTables.X, X, FSX, FOffsetX, QuantizeViewX(FViewX), FFX, FIX);
}

int32_t TCorvaneView::YBmp2Scr(int32_t Y)
{
    return BmpToScr(FTables.Y, Y, FSY, FOffsetY, QuantizeViewY(FViewY), FFY, FIY);
}

int32_t TCorvaneView::GetIdealComponentWidth()
{
    // The sum is carried in 64 bits and capped at the end, because the extra pixel and the frame
    // could take a very large zoomed width past the 32-bit range.
    int64_t w = int64_t{Trunc(FPictureWidth / 100.0 * FZoomX)} + 1;
    if (ShowsHorizontal(FScrollBars))
        w += GetWidth() - GetClientWidth();
    return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

int32_t TCorvaneView::GetIdealComponentHeight()
{
    // Worked out as for the width: a picture 300 high at 50 percent gives 150 + 1 = 151 before any
    // frame is added.
    int64_t h = int64_t{Trunc(FPictureHeight / 100.0 * FZoomY)} + 1;
    if (ShowsVertical(FScrollBars))
        h += GetHeight() - GetClientHeight();
    return static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX));
}
