// TCorvaneView's scroll bars, mouse wheel and smooth scrolling: the messages that move the origin or change the
// zoom, and the timer that glides the origin toward a target.
#include "view/picture/corvane_view.h"

#include "core/base/numeric.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls/scroll_bar.h"
#include "view/common/view_scroll_bars.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// One picture pixel in zoomed pixels, at least 1.
int32_t PictureStep(double Factor)
{
    // The lower bound keeps line steps from vanishing at small zooms: a factor of 0.4 gives 1, and
    // 2.7 gives 2.
    return std::max(qm::TruncToInt32(Factor), 1);
}

// The scroll kind a scroll-bar code asks for: 0 with a position, 1 the end, 2 the start, 3 / 4 a line forward /
// back, 5 / 6 a page forward / back. False for a thumb track the bar does not follow.
bool ScrollKind(int32_t Code, bool Tracking, int32_t& Kind, bool& UsesThumb)
{
    UsesThumb = false;
    switch (Code) {
    case SB_LINEUP:
        Kind = 4;
        return true;
    case SB_LINEDOWN:
        Kind = 3;
        return true;
    case SB_PAGEUP:
        Kind = 6;
        return true;
    case SB_PAGEDOWN:
        Kind = 5;
        return true;
    case SB_TOP:
        Kind = 2;
        return true;
    case SB_BOTTOM:
        Kind = 1;
        return true;
    case SB_THUMBTRACK:
        // Without tracking the drag messages are dropped, and the view moves once, when
        // SB_THUMBPOSITION arrives at the end of the drag.
        if (!Tracking)
            return false;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        Kind = 0;
        UsesThumb = true;
        return true;
    default:
        // Other codes, such as SB_ENDSCROLL, become kind 0 without the thumb; HandleScrollMessage
        // then passes the current origin, so the view stays where it is.
        Kind = 0;
        return true;
    }
}

// An origin moved by a step, kept within 32 bits (the origin setters clamp it to the picture).
int32_t Moved(int32_t View, int64_t Step)
{
    // Step is 64 bits wide, so the sum is too, and a large step saturates instead of wrapping to
    // the opposite end.
    return static_cast<int32_t>(std::clamp<int64_t>(View + Step, INT32_MIN, INT32_MAX));
}

// The new origin on one axis for a scroll kind.
int32_t ScrolledOrigin(int32_t Kind, int32_t Position, int32_t View, int32_t Max, const TCVScrollBarParams& Params,
                       double Factor, int32_t Client)
{
    const int64_t step = PictureStep(Factor);
    // A LineStep of -1 means one picture pixel and a PageStep of -1 the whole client area; other
    // values count picture pixels. With a factor of 3.5 the step is 3, so a LineStep of 10 moves
    // 30 zoomed pixels.
    const int64_t line = Params.LineStep == -1 ? step : step * Params.LineStep;
    const int64_t page = Params.PageStep == -1 ? Client : step * Params.PageStep;
    switch (Kind) {
    case 0:
        return Position;
    case 1:
        return Max;
    case 3:
        return Moved(View, line);
    case 4:
        return Moved(View, -line);
    case 5:
        return Moved(View, page);
    case 6:
        return Moved(View, -page);
    // Kind 2, the start, ends up here.
    default:
        return 0;
    }
}

} // namespace

// Scroll bars ------------------------------------------------------------------------------------------------------

void TCorvaneView::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    if (!ShowsVertical(Value))
        HideVertScrollBar();
    if (!ShowsHorizontal(Value))
        HideHorizScrollBar();
    Update();
}

void TCorvaneView::SetScrollBarsAlwaysVisible(bool Value)
{
    StoreAndUpdate(FScrollBarsAlwaysVisible, Value);
}

void TCorvaneView::SetFlatScrollBars(bool Value)
{
    if (Value == FFlatScrollBars)
        return;
    FFlatScrollBars = Value;
    // The platform's flat bars are its plain bars: switching needs no set-up of its own.
    if (Value && HandleAllocated()) {
        CVResetFlatScrollBars(GetHandle());
        FHScrollShown = FVScrollShown = false;
    }
}

void TCorvaneView::HideScrollBar(int32_t Bar, bool& Shown)
{
    // The flag spares the platform call for a bar already hidden. It is cleared even when no
    // window exists yet, so it stays in step with the request.
    if (!Shown)
        return;
    Shown = false;
    if (HandleAllocated())
        CVShowScrollBar(GetHandle(), Bar, false, FFlatScrollBars);
}

void TCorvaneView::HideHorizScrollBar()
{
    HideScrollBar(SB_HORZ, FHScrollShown);
}

void TCorvaneView::HideVertScrollBar()
{
    HideScrollBar(SB_VERT, FVScrollShown);
}

void TCorvaneView::DoHorizScroll(int32_t Kind, int32_t Position)
{
    // The largest origin is fetched just for kind 1, the one kind for which ScrolledOrigin reads
    // Max; otherwise the zero is never looked at. DoVertScroll does the same for its axis.
    int32_t mx = 0, my = 0;
    if (Kind == 1)
        GetMaxViewXY(mx, my);
    SetViewX(ScrolledOrigin(Kind, Position, FViewX, mx, FHScrollBarParams, FFX, GetClientWidth()));
}

void TCorvaneView::DoVertScroll(int32_t Kind, int32_t Position)
{
    int32_t mx = 0, my = 0;
    if (Kind == 1)
        GetMaxViewXY(mx, my);
    SetViewY(ScrolledOrigin(Kind, Position, FViewY, my, FVScrollBarParams, FFY, GetClientHeight()));
}

bool TCorvaneView::HandleScrollMessage(const TMessage& Message)
{
    // Whatever is not WM_HSCROLL is handled as vertical, so callers should pass scroll messages
    // only.
    const bool horizontal = Message.Msg == WM_HSCROLL;
    const TCVScrollBarParams& params = horizontal ? FHScrollBarParams : FVScrollBarParams;
    const auto code = static_cast<int32_t>(Message.WParam & 0xFFFF);
    // The message carries the thumb in 16 bits, at most 65535, so the scale stretches it to the
    // real range: thumb 1000 at scale 2.5 gives origin 2500.
    const auto thumb = static_cast<int32_t>((Message.WParam >> 16) & 0xFFFF);
    int32_t kind = 0;
    bool usesThumb = false;
    if (!ScrollKind(code, params.Tracking, kind, usesThumb))
        return true;
    const double scale = horizontal ? FScrollScaleX : FScrollScaleY;
    const int32_t position = usesThumb ? qm::RoundToInt32(thumb * scale) : horizontal ? FViewX : FViewY;
    if (horizontal)
        DoHorizScroll(kind, position);
    else
        DoVertScroll(kind, position);
    return true;
}

// Mouse wheel ------------------------------------------------------------------------------------------------------

void TCorvaneView::DoMouseWheelScroll(int32_t Delta, int32_t X, int32_t Y, bool Ctrl)
{
    const TCVMouseWheelParams& p = FMouseWheelParams;
    if (p.Action == cvmwNone || FAutoFit)
        return;
    // Only the sign of Delta matters, so each call is one step however far the wheel turned. Zero
    // or negative gives 1, which moves the origin forward or raises the zoom; a positive Delta
    // does the reverse.
    int32_t e = Delta <= 0 ? 1 : -1;
    if (p.InvertWheel)
        e = -e;
    if (p.Action == cvmwVScroll) {
        int32_t mx = 0, my = 0;
        GetMaxViewXY(mx, my);
        // The wheel scrolls sideways with Ctrl held, or when the picture has room to move only
        // horizontally.
        const bool horizontal = Ctrl || (mx > 0 && my == 0);
        int64_t step = 0;
        if (p.Variation == cvmwAbsolute)
            step = int64_t{p.Value} * PictureStep(horizontal ? FFX : FFY);
        else if (p.Variation == cvmwPercentage)
            step = std::max(qm::RoundToInt32(static_cast<double>(horizontal ? GetClientWidth() : GetClientHeight()) *
                                             p.Value / 100.0),
                            1);
        else
            return;
        if (horizontal)
            SetViewX(Moved(FViewX, e * step));
        else
            SetViewY(Moved(FViewY, e * step));
        return;
    }
    if (p.Action != cvmwZoom)
        return;
    double zoom = FZoomX;
    if (p.Variation == cvmwAbsolute)
        zoom = FZoomX + e * p.Value;
    else if (p.Variation == cvmwPercentage)
        zoom = FZoomX + e * std::max(qm::RoundToInt32(p.Value * FZoomX / 100.0), 1);
    // DoZoomIn and DoZoomOut run before the zoom is applied, and neither runs if it would not
    // change.
    if (zoom > FZoomX)
        DoZoomIn(zoom);
    else if (zoom < FZoomX)
        DoZoomOut(zoom);
    if (p.ZoomPosition == cvmwCenter)
        SetZoom(zoom);
    else if (p.ZoomPosition == cvmwMouse)
        ZoomAt(X, Y, zoom, false);
}

void TCorvaneView::HandleWheelMessage(const TMessage& Message)
{
    const int32_t delta = HiWord(static_cast<intptr_t>(Message.WParam));
    // Wheel messages give the pointer in screen coordinates, whereas ZoomAt needs the point inside
    // the view.
    const TPoint point = ScreenToClient({LoWord(Message.LParam), HiWord(Message.LParam)});
    DoMouseWheelScroll(delta, point.X, point.Y, qm::KeyboardShiftState().Contains(ssCtrl));
}

// Smooth scrolling -------------------------------------------------------------------------------------------------

void TCorvaneView::SetViewXYSmooth(int32_t X, int32_t Y)
{
    // The value is the divisor used by SmoothScrollStep, so zero must be caught here; it means
    // jumping straight to the target.
    if (FSmoothScrollValue == 0) {
        SetViewXY(X, Y);
        return;
    }
    FSmoothTargetX = X;
    FSmoothTargetY = Y;
    // A glide already running takes up the new target at its next tick, so no second timer is
    // made.
    if (FSmoothTimer)
        return;
    FSmoothTimer = MakeComponent<TTimer>(nullptr);
    FSmoothTimer->SetInterval(30);
    FSmoothTimer->SetOnTimer([this](TObject* Sender) { SmoothScrollStep(Sender); });
    FSmoothTimer->SetEnabled(true);
    // The first step is taken at once, so the view reacts without waiting 30 ms.
    SmoothScrollStep(FSmoothTimer.get());
}

void TCorvaneView::SmoothScrollStep(TObject* Sender)
{
    (void)Sender;
    if (!FSmoothTimer)
        return;
    const int32_t a = FViewX;
    const int32_t b = FViewY;
    const double divisor = FSmoothScrollValue;
    // Each step covers one part in FSmoothScrollValue of the distance left, so the glide slows as
    // it nears the target. From 0 to 100 with a divisor of 4 the origin goes 25, 44, 58 and so on.
    SetViewXY(qm::RoundToInt32(a - (a - FSmoothTargetX) / divisor),
              qm::RoundToInt32(b - (b - FSmoothTargetY) / divisor));
    // A step that moves nothing ends the glide, whether the rest rounds away or the origin is held
    // at the picture's edge. Pressing the left button ends it too, leaving the view to the user.
    if ((FViewX == a && FViewY == b) || GetAsyncKeyState(VK_LBUTTON) < 0)
        FreeSmoothTimer();
}

void TCorvaneView::FreeSmoothTimer()
{
    // The step runs inside the timer's own handler: the timer goes once that call is over.
    std::shared_ptr<TTimer> timer(FSmoothTimer.release(), TComponentFree());
    // FSmoothTimer is already empty at this point, so a late tick returns early in
    // SmoothScrollStep and SetViewXYSmooth may start a new timer straight away.
    if (!timer)
        return;
    timer->SetEnabled(false);
    // The empty lambda exists for its capture: it holds the last reference to the timer until the
    // current dispatch has finished.
    qm::ReleaseAfterDispatch([timer] {});
}
