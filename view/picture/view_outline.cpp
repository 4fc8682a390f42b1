// TCorvaneView's selection display: the outline pass the timer and every paint run (the marching outline of the
// mask, the dashes of animated polygons and the grips, drawn straight onto the window), the adaptive timer interval,
// the selection effects painted into the back buffer, and the interaction hint.
#include "view/picture/corvane_view.h"

#include "platform/base/tick_count.h"
#include "platform/gfx/gdi_line.h"
#include "render/cv_canvas.h"
#include "render/interface_utils.h"

#include <algorithm>
#include <climits>

namespace {

// The dash pattern of polygon edges: four pixels of the first colour, four of the second; a pixel drawn at seven or
// more starts the pattern again.
class TDashPen
{
public:
    // Start is taken as it comes, and a polygon's phase runs from 0 to 9: starting at 6 gives two
    // pixels of the second colour before the pattern restarts, while 8 or 9 gives one.
    TDashPen(TCanvas& Canvas, TColor Color1, TColor Color2, int32_t Start)
        : FCanvas(Canvas), FColor1(Color1), FColor2(Color2), FCounter(Start)
    {
    }

    void Restart() { FCounter = 0; }

    // The pixels of the line from From towards To (To itself excluded), inside Clip.
    void Line(TPoint From, TPoint To, const TRect& Clip)
    {
        // The counter is kept between calls, so the dashes run on round a corner. As To is left
        // out, a corner shared by two joined lines is drawn once, by the line that starts there.
        for (const TPoint& p : qm::GdiLinePixels(From, To, Clip)) {
            FCanvas.SetPixel(p.X, p.Y, FCounter <= 3 ? FColor1 : FColor2);
            FCounter = FCounter >= 7 ? 0 : FCounter + 1;
        }
    }

private:
    TCanvas& FCanvas;
    TColor FColor1;
    TColor FColor2;
    int32_t FCounter;
};

} // namespace

// The timer passes itself as Sender and Paint passes the view. Both calls draw and count the two
// delays down, but only the timer's call moves the phases on.
void TCorvaneView::AniPolyFunc(TObject* Sender, bool HonourCanvasLock)
{
    // The canvas is only drawn on from the user-interface thread, so no pass ever finds it locked.
    (void)HonourCanvasLock;
    // Leaving here also holds the countdowns and leaves the timer's state as it was.
    if (!HasParentWindow() || !FVisibleSelection)
        return;
    const TCVSelectionInteraction& st = FInteraction;
    // A paint may come at any moment, so letting it advance the phases would make the marching
    // speed depend on how often the window is redrawn. The phases also stand still while the user
    // is shaping or moving something.
    const bool steps = dynamic_cast<TTimer*>(Sender) != nullptr && !st.RectDrag && !st.PolygonOpen && !st.GripDrag &&
                       st.Moving == -1 && !st.CircleDrag;
    bool animated = false;
    for (size_t i = 0; i < FPolygons.size(); ++i) {
        TCVAnimPolygon& polygon = FPolygons[i];
        if (!polygon.Enabled)
            continue;
        // This is noted before the drawing checks below, so a locked or fully clipped view still
        // keeps its timer running.
        if (polygon.Animated) {
            animated = true;
            if (steps) {
                polygon.Phase = polygon.Phase >= 9 ? 0 : polygon.Phase + 1;
                // This counter belongs to the view, not to one polygon, and each enabled animated
                // polygon advances it. It goes back to 0 at the top because signed overflow is
                // undefined.
                FOutlinePhase = FOutlinePhase == INT32_MAX ? 0 : FOutlinePhase + 1;
            }
        }
        const TRect clip = GetClipRect();
        if (clip.Right <= clip.Left || clip.Bottom <= clip.Top || FPaintLock != 0 || FMouse.AutoScrolling)
            continue;
        TCanvas& canvas = *GetCanvas();
        if (polygon.Sizeable && polygon.IsRectangle() && !st.RectDrag && st.Moving == -1)
            DrawPolygonGrips(polygon, canvas);
        const bool shaping = st.GripDrag || st.RectDrag || st.CircleDrag || st.PolygonOpen || st.Moving == 1;
        // For polygon 0 a non-empty mask takes the place of the dashes. The continue applies
        // during a pause too, so neither is drawn then; while the selection is being shaped, the
        // dashes are drawn instead.
        if (i == 0 && !FSelectionMask.IsEmpty() && !shaping) {
            if (FOutlinePause <= 0)
                DrawMaskOutline(canvas);
            continue;
        }
        DrawPolygonDashes(static_cast<int32_t>(i), polygon, canvas);
    }
    if (GetOwner() != nullptr || HasParentWindow()) {
        EnsureOutlineTimer();
        // The timer is set before the countdowns below are decremented, so the pass that brings
        // one to 0 leaves it running, and a later pass switches it off if nothing else needs it.
        FOutlineTimer->SetEnabled(FFilterDelay > 0 || FOutlinePause > 0 || animated);
    }
    // PaintToEx uses no resample filter while this delay is 1 or more, so reaching 0 calls for a
    // redraw with the filter. The first test keeps the count from going below 0.
    if (FFilterDelay > 0 && --FFilterDelay == 0)
        Update();
    if (FOutlinePause > 0)
        --FOutlinePause;
}

void TCorvaneView::DrawMaskOutline(TCanvas& Canvas)
{
    const TCVLayer& layer = *GetCurrentLayer();
    const uint32_t start = qm::GetTickCount();
    FSelectionMask.DrawOutline(Canvas, layer.DrawX, layer.DrawY, layer.DrawWidth, layer.DrawHeight, layer.SrcX,
                               layer.SrcY, layer.SrcWidth, layer.SrcHeight, FOutlinePhase, FSelColor1, FSelColor2);
    // The tick count wraps: the unsigned difference is the elapsed time all the same.
    const uint32_t elapsed = qm::GetTickCount() - start;
    // A negative FDelayTimer asks for an interval that follows the drawing time; zero or a
    // positive value leaves the interval alone here.
    if (FDelayTimer < 0 && (GetOwner() != nullptr || HasParentWindow())) {
        EnsureOutlineTimer();
        // The negated setting is the percentage of time drawing may take. With -10, a drawing time
        // of 30 gives 30 * 100 / 10 = 300, while 5 gives 50, raised to 210. Widening before the
        // negation keeps INT32_MIN from overflowing.
        const uint64_t share = uint64_t{elapsed} * 100 / static_cast<uint64_t>(-static_cast<int64_t>(FDelayTimer));
        FOutlineTimer->SetInterval(static_cast<uint32_t>(std::clamp<uint64_t>(share, 210, UINT32_MAX)));
    }
}

void TCorvaneView::DrawPolygonGrips(const TCVAnimPolygon& Polygon, TCanvas& Canvas)
{
    const TCVLayer& layer = *GetCurrentLayer();
    TCVCanvas smooth(&Canvas, true, true);
    smooth.GetPen()->SetStyle(psSolid);
    smooth.GetPen()->SetWidth(1);
    smooth.GetPen()->SetMode(pmCopy);
    smooth.GetPen()->SetTColor(FSelectionGripPenColor);
    smooth.GetBrush()->SetStyle(FSelectionGripBrushStyle);
    smooth.GetBrush()->SetTColor(FSelectionGripBrushColor);
    const int32_t g = FSelectionGripSize;
    // The size is the distance from the centre to each edge, so a size of 4 at x = 20 spans 16 to
    // 24.
    const auto grip = [&](int32_t x, int32_t y) {
        if (FSelectionGripShape == cvgsBox)
            smooth.Rectangle(x - g, y - g, x + g, y + g);
        else
            smooth.Ellipse(x - g, y - g, x + g, y + g);
    };
    // The limits start inverted, so left stays greater than right when no real point was found,
    // and the side grips are then skipped.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const TPoint& p : Polygon.Points) {
        // A break only separates sub-polygons; counted as a point, it would get a grip and distort
        // the bounds.
        if (TCVAnimPolygon::IsBreak(p))
            continue;
        const int32_t x = layer.ConvXBmp2Scr(p.X);
        const int32_t y = layer.ConvYBmp2Scr(p.Y);
        grip(x, y);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    if (!FSelectionSideGrips || left > right)
        return;
    // The sum is made in 64 bits, as two large screen coordinates could overflow 32. Bounds of 10
    // and 21 give 15.
    const int32_t mx = static_cast<int32_t>((int64_t{left} + right) / 2);
    const int32_t my = static_cast<int32_t>((int64_t{top} + bottom) / 2);
    grip(mx, top);
    grip(left, my);
    grip(right, my);
    grip(mx, bottom);
}

void TCorvaneView::DrawPolygonDashes(int32_t Index, TCVAnimPolygon& Polygon, TCanvas& Canvas)
{
    // Only the selection polygon has the pixel the dashes are drawn with; the others show their grips alone.
    if (Index != 0 || Polygon.Points.empty())
        return;
    if (Polygon.IsRectangle()) {
        DrawRectangleDashes(Index, Polygon, Canvas);
        return;
    }
    const TCVLayer& layer = *GetCurrentLayer();
    const TRect clip = GetClipRect();
    // One pen serves all the sub-polygons, so the pattern carries on across breaks. Starting it at
    // the polygon's phase is what makes the dashes march from one timer step to the next.
    TDashPen pen(Canvas, Polygon.Color1, Polygon.Color2, Polygon.Phase);
    const auto client = [&](const TPoint& p) { return TPoint{layer.ConvXBmp2Scr(p.X), layer.ConvYBmp2Scr(p.Y)}; };
    const auto& points = Polygon.Points;
    const size_t count = points.size();
    // Each turn handles one run of points between breaks. With A, B, C, break, D, E, the first run
    // covers indexes 0 to 2 and draws A-B, B-C and C-A; the next starts at 4. Two breaks in a row
    // give an empty run that draws nothing.
    for (size_t first = 0; first < count;) {
        size_t end = first;
        while (end < count && !TCVAnimPolygon::IsBreak(points[end]))
            ++end;
        for (size_t k = first; k < end; ++k) {
            // The last point closes its sub-polygon, except the last one of a polygon still being built.
            const bool closing = k + 1 == end;
            if (closing && end == count && FInteraction.PolygonOpen)
                break;
            const TPoint from = client(points[k]);
            pen.Line(from, client(points[closing ? first : k + 1]), clip);
            // The handler gets the index within Points, where breaks count too, so D above is
            // reported as 4.
            DoOnDrawPolygon(Index, static_cast<int32_t>(k), Canvas, from.X, from.Y);
        }
        first = end + 1;
    }
}

void TCorvaneView::DrawRectangleDashes(int32_t Index, TCVAnimPolygon& Polygon, TCanvas& Canvas)
{
    const TCVLayer& layer = *GetCurrentLayer();
    const TRect clip = GetClipRect();
    const int32_t x1 = layer.ConvXBmp2Scr(Polygon.X1);
    const int32_t y1 = layer.ConvYBmp2Scr(Polygon.Y1);
    // X2 and Y2 are exclusive limits: if X2 converts to 20, the right side is drawn at 19, the
    // last column inside.
    const int32_t x2 = layer.ConvXBmp2Scr(Polygon.X2) - 1;
    const int32_t y2 = layer.ConvYBmp2Scr(Polygon.Y2) - 1;
    TDashPen pen(Canvas, Polygon.Color1, Polygon.Color2, Polygon.Phase);
    const auto side = [&](TPoint from, TPoint to) {
        // The selection polygon starts each side afresh, so a rectangle being dragged does not march.
        if (Index == 0)
            pen.Restart();
        pen.Line(from, to, clip);
    };
    side({x1, y1}, {x2, y1});
    side({x2, y1}, {x2, y2});
    side({x2, y2}, {x1, y2});
    side({x1, y1}, {x1, y2});
    // The corners are reported after all four sides are drawn, so the dashes don't cover what a
    // handler paints.
    DoOnDrawPolygon(Index, 1, Canvas, x2, y1);
    DoOnDrawPolygon(Index, 2, Canvas, x2, y2);
    DoOnDrawPolygon(Index, 3, Canvas, x1, y2);
    DoOnDrawPolygon(Index, 0, Canvas, x1, y1);
}

void TCorvaneView::DoOnDrawPolygon(int32_t Polygon, int32_t Point, TCanvas& Canvas, int32_t X, int32_t Y)
{
    if (OnDrawPolygon)
        OnDrawPolygon(this, Polygon, Point, &Canvas, X, Y);
}

// The style is only stored; it shows when an outline pass next draws the grips.
void TCorvaneView::SetSelectionGripStyle(TColor PenColor, TColor BrushColor, TBrushStyle BrushStyle, int32_t Size,
                                         bool SideGrips, TCVGripShape Shape)
{
    FSelectionGripPenColor = PenColor;
    FSelectionGripBrushColor = BrushColor;
    FSelectionGripBrushStyle = BrushStyle;
    FSelectionGripSize = Size;
    FSelectionSideGrips = SideGrips;
    FSelectionGripShape = Shape;
}

// This draws into the back buffer while PaintToEx renders it, so a changed option shows only once
// the buffer is rendered again. The two effects are independent and may both apply.
void TCorvaneView::PaintSelection(TBitmap& Bitmap)
{
    if (!FVisibleSelection || !SelPolygon().Enabled)
        return;
    const TCVLayer& layer = *GetCurrentLayer();
    if (FSelectionOptions.Contains(cvsoFilled))
        FSelectionMask.InvertCanvas(*Bitmap.GetCanvas(), layer.DrawX, layer.DrawY, layer.DrawWidth, layer.DrawHeight,
                                    layer.SrcX, layer.SrcY, layer.SrcWidth, layer.SrcHeight);
    if (FSelectionOptions.Contains(cvsoMarkOuter))
        FSelectionMask.DrawOuter(Bitmap, layer.DrawX, layer.DrawY, layer.DrawWidth, layer.DrawHeight, layer.SrcX,
                                 layer.SrcY, layer.SrcWidth, layer.SrcHeight);
}

// The interaction hint -------------------------------------------------------------------------------------------

void TCorvaneView::SetInteractionHint(const std::string& Text, int32_t X, int32_t Y, const std::string& Template)
{
    FHintText = Text;
    FHintX = X;
    FHintY = Y;
    FHintTemplate = Template;
}

// Paint calls this after the picture and the outline, so the hint lies on top of them and never
// enters the back buffer.
void TCorvaneView::DrawInteractionHint(TCanvas& Canvas)
{
    if (FHintText.empty() || !FEnableInteractionHints)
        return;
    // The call gets local copies, so the stored position stays as set for the next paint.
    int32_t x = FHintX;
    int32_t y = FHintY;
    CVDrawHint2(Canvas, x, y, FHintText, FHintTemplate);
}
