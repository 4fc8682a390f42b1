// TCorvaneView's mouse interaction: the interaction set and the items that exclude one another, the press, move and
// release of the button in each mode (click zoom, drag scroll, rectangle, ellipse, polygon and lasso selections,
// the magic wand, zoom to a rectangle, selection grips and moves), automatic scrolling and the cursors that follow
// the pointer. The layer drags are in view_mouse_layers.cpp.
#include "view/picture/corvane_view.h"

#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "platform/ui/windows/forms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

using qm::RoundToInt32;
using qm::TruncToInt32;

namespace {

// The zooms a click steps through below 100 %.
constexpr std::array<double, 8> kZoomSteps{2, 5, 10, 25, 33, 50, 75, 100};

constexpr TCursor kGripCursorDiagonal = 1786;     // top-left and bottom-right grips
constexpr TCursor kGripCursorVertical = 1787;     // top and bottom grips
constexpr TCursor kGripCursorAntiDiagonal = 1788; // top-right and bottom-left grips
constexpr TCursor kGripCursorHorizontal = 1789;   // left and right grips
constexpr TCursor kMoveCursor = 1790;
constexpr TCursor kHandCursor = 1782;

// An interaction added by the new set and what it keeps besides itself; the first that applies trims the set.
struct TExclusionRule
{
    // Trimmed puts this item back into the kept set, so Keeps need not list it.
    TCVMouseInteractItems Item;
    // For the layer modes this is false: their rules also apply when the item was already in the
    // old set.
    bool WhenAdded; // else: whenever the new set holds it
    TCVMouseInteract Keeps;
};

// The order of the rules decides conflicts, as SetMouseInteract stops at the first that applies.
// Going from an empty set to miScroll with miSelect, the miScroll rule comes first and miSelect is
// dropped. Going from miScroll alone to the same pair, miScroll is not new, so the miSelect rule
// applies and scrolling is dropped.
const std::array<TExclusionRule, 11>& ExclusionRules()
{
    static const std::array<TExclusionRule, 11> rules{{
        {miScroll, true, {miZoom, miMovingScroll}},
        {miSelect, true, {miZoom, miMovingScroll}},
        {miSelectPolygon, true, {miMovingScroll}},
        {miSelectCircle, true, {miZoom, miMovingScroll}},
        {miSelectLasso, true, {miZoom, miMovingScroll}},
        {miSelectZoom, true, {miZoom, miMovingScroll}},
        {miZoom, true, {miScroll, miSelect, miSelectCircle, miSelectZoom, miSelectLasso, miMovingScroll}},
        {miSelectMagicWand, true, {miMovingScroll}},
        {miRotateLayers, false, {miMoveLayers, miMovingScroll}},
        {miMoveLayers, false, {miResizeLayers, miMovingScroll}},
        {miResizeLayers, false, {miMovingScroll}},
    }};
    return rules;
}

// The set trimmed to the rule's items, keeping the four bits above the last item as they are.
TCVMouseInteract Trimmed(const TCVMouseInteract& Value, TCVMouseInteractItems Item, const TCVMouseInteract& Keeps)
{
    // Works on a copy of the rule's set, since the rules are shared constants. The AND can only
    // take items away, so an item in Keeps that Value lacks is not switched on.
    TCVMouseInteract kept = Keeps;
    kept.Include(Item);
    auto bytes = Value.Bytes();
    const auto& keep = kept.Bytes();
    bytes[0] = static_cast<uint8_t>(bytes[0] & keep[0]);
    bytes[1] = static_cast<uint8_t>(bytes[1] & (keep[1] | 0xF0));
    return TCVMouseInteract::FromBytes(bytes.data());
}

// miSelectZoom is left out on purpose of the callers: MouseDown tests it separately, and MouseMove
// must not give it the hover cursors of a lasting selection.
bool HasAnySelectionMode(const TCVMouseInteract& m)
{
    return m.Contains(miSelect) || m.Contains(miSelectPolygon) || m.Contains(miSelectCircle) ||
           m.Contains(miSelectMagicWand) || m.Contains(miSelectLasso);
}

bool HasAnyLayerMode(const TCVMouseInteract& m)
{
    return m.Contains(miMoveLayers) || m.Contains(miResizeLayers) || m.Contains(miRotateLayers);
}

} // namespace

// The interaction set --------------------------------------------------------------------------------------------

void TCorvaneView::SetMouseInteract(TCVMouseInteract Value)
{
    // An equal set returns here, so neither the rotations are fixed nor the view updated again.
    if (Value == FMouseInteract)
        return;
    // Tests the old set, because the polygon belongs to the mode being left. This must run before
    // FMouseInteract is overwritten.
    if (FInteraction.PolygonOpen && FMouseInteract.Contains(miSelectPolygon)) {
        // The point the last press added goes; the polygon closes as it is.
        AnimPolygonRemoveLastPoint(SelPolygon().Handle);
        // The mask is emptied before EndSelect, in the order FinishMouseShape uses for a shape
        // that replaces the selection.
        FSelectionMask.Empty();
        EndSelect();
        FInteraction.PolygonOpen = false;
        FInteraction.LassoOpen = false;
        Invalidate();
    }
    // The rules compare the wanted set with the one still in force, so FMouseInteract is assigned
    // after this loop. At most one rule trims the set.
    for (const TExclusionRule& rule : ExclusionRules()) {
        const bool applies = rule.WhenAdded ? Value.Contains(rule.Item) && !FMouseInteract.Contains(rule.Item)
                                            : Value.Contains(rule.Item);
        if (applies) {
            Value = Trimmed(Value, rule.Item, rule.Keeps);
            break;
        }
    }
    // Looks at the trimmed set: a rotate mode that a rule has just removed counts as absent here.
    if (!Value.Contains(miRotateLayers))
        LayersFixRotations(-1);
    else if (LayersAutoFixBorders)
        LayersFixBorders(-1);
    FMouseInteract = Value;
    // The layer gadgets drawn depend on the interactions.
    Update();
}

// Helpers ----------------------------------------------------------------------------------------------------------

TCorvaneView::TClientBaseScope::TClientBaseScope(TCorvaneView& View) : FView(View)
{
    // The old base is kept in the view, not in the scope object, so scopes must not be nested: an
    // inner one would save cvsbClientArea over the value the outer one has to restore.
    FView.FSavedSelectionBase = FView.FSelectionBase;
    FView.FSelectionBase = cvsbClientArea;
}

TCorvaneView::TClientBaseScope::~TClientBaseScope()
{
    // Runs on every way out of the mouse handlers, early returns included.
    FView.FSelectionBase = FView.FSavedSelectionBase;
}

TPoint TCorvaneView::ClampToLayerBox(int32_t X, int32_t Y)
{
    // The limit is one past Right and Bottom: with Left 10 and Right 109, an X of 200 becomes 110.
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow, so an empty box yields Left and Top.
    const TRect& b = GetCurrentLayer()->ClientAreaBox;
    return {std::clamp(X, b.Left, std::max(b.Left, b.Right + 1)), std::clamp(Y, b.Top, std::max(b.Top, b.Bottom + 1))};
}

TPoint TCorvaneView::SnapToLastPoint(TPoint P)
{
    // Without a last point, or straight after a break, there is nothing to align with and the
    // point comes back unchanged.
    const TCVAnimPolygon& polygon = SelPolygon();
    if (polygon.Points.empty() || TCVAnimPolygon::IsBreak(polygon.Points.back()))
        return P;
    // Polygon points are in bitmap coordinates and P is in client coordinates, so the last point
    // is converted before the two are compared.
    const TCVLayer& layer = *GetCurrentLayer();
    _CastPolySelCC(layer.ConvXBmp2Scr(polygon.Points.back().X), layer.ConvYBmp2Scr(polygon.Points.back().Y), P.X, P.Y);
    return P;
}

// Takes a plain integer because both selection grips and the numbers from FindLayerGrip are passed
// in. A value outside the eight grips leaves the cursor as it is.
void TCorvaneView::ShowGripCursor(int32_t Grip)
{
    switch (Grip) {
    case cvTopLeft:
    case cvBottomRight:
        SetTempCursor(kGripCursorDiagonal);
        break;
    case cvTopRight:
    case cvBottomLeft:
        SetTempCursor(kGripCursorAntiDiagonal);
        break;
    case cvLeftSide:
    case cvRightSide:
        SetTempCursor(kGripCursorHorizontal);
        break;
    case cvTopSide:
    case cvBottomSide:
        SetTempCursor(kGripCursorVertical);
        break;
    default:
        break;
    }
}

// Two remembered cursors, 1785 and 1793, have a counterpart for adding. With another cursor, or
// when not adding, the remembered one is restored.
void TCorvaneView::ShowAddingCursor(TShiftState Shift)
{
    if (AddsToSelection(Shift) && FRememberedCursor == 1785)
        SetTempCursor(1791);
    else if (AddsToSelection(Shift) && FRememberedCursor == 1793)
        SetTempCursor(1794);
    else
        RestoreCursor();
}

void TCorvaneView::DoMouseInResizingGrip(TCVGrip Grip)
{
    // Leaves before the base is swapped when there is no handler. The swap lasts until the end of
    // this method, so it covers the handler call.
    if (!OnMouseInResizingGrip)
        return;
    const TSwappedSelectionBase swapped(*this);
    OnMouseInResizingGrip(this, Grip);
}

void TCorvaneView::DoMouseInSel()
{
    FireSwapped(OnMouseInSel);
}

// Grips ------------------------------------------------------------------------------------------------------------

TCVGrip TCorvaneView::GetGripAt(int32_t X, int32_t Y)
{
    // Grips exist on an enabled, sizeable rectangle, and not while a new rectangle is being
    // dragged. The IsRectangle test also stands before the reads of Points 0 to 3 below.
    const TCVAnimPolygon& polygon = SelPolygon();
    if (!polygon.Enabled || !polygon.Sizeable || !polygon.IsRectangle() || FInteraction.RectDrag)
        return cvNone;
    const TCVLayer& layer = *GetCurrentLayer();
    // The grip size reaches out to both sides of the corner: with 5 and a corner at 100, the
    // positions 95 to 105 hit.
    const int32_t g = FSelectionGripSize;
    // Corners are tried before sides, since the ends of the sides lie within the corner squares
    // and would otherwise win there. The cast relies on the points being stored in the order of
    // the grip values 1 to 4.
    for (size_t i = 0; i < 4; ++i) {
        const int32_t cx = layer.ConvXBmp2Scr(polygon.Points[i].X);
        const int32_t cy = layer.ConvYBmp2Scr(polygon.Points[i].Y);
        if (cx - g <= X && X <= cx + g && cy - g <= Y && Y <= cy + g)
            return static_cast<TCVGrip>(i + 1);
    }
    const int32_t x1 = layer.ConvXBmp2Scr(polygon.X1);
    const int32_t y1 = layer.ConvYBmp2Scr(polygon.Y1);
    const int32_t x2 = layer.ConvXBmp2Scr(polygon.X2);
    const int32_t y2 = layer.ConvYBmp2Scr(polygon.Y2);
    // A side is hit at a distance below 3 client pixels. On a very narrow rectangle where two
    // sides are in reach, the first test wins: left before right, top before bottom.
    if (_DistPoint2Seg(X, Y, x1, y1, x1, y2) < 3)
        return cvLeftSide;
    if (_DistPoint2Seg(X, Y, x2, y1, x2, y2) < 3)
        return cvRightSide;
    if (_DistPoint2Seg(X, Y, x1, y1, x2, y1) < 3)
        return cvTopSide;
    if (_DistPoint2Seg(X, Y, x1, y2, x2, y2) < 3)
        return cvBottomSide;
    return cvNone;
}

TCVGrip TCorvaneView::GetResizingGrip(int32_t X, int32_t Y, TShiftState Shift)
{
    // Shift turns the grips off, so a press on an edge can start a new shape instead of a resize.
    return Shift.Contains(ssShift) ? cvNone : GetGripAt(X, Y);
}

int32_t TCorvaneView::GetMovingGrip(int32_t X, int32_t Y, TShiftState Shift)
{
    // The result is stored in FInteraction.Moving, where -1 stands for no move and 0 for a press
    // inside a moveable selection. While a polygon is open it is -1, so further presses add points
    // even inside an existing mask.
    const TCVSelectionInteraction& st = FInteraction;
    if (Shift.Contains(ssShift) || FSelectionMask.IsEmpty() || st.RectDrag || st.PolygonOpen || st.CircleDrag)
        return -1;
    return FSelectionMask.IsPointInside(ConvXScr2Bmp(X), ConvYScr2Bmp(Y)) && FSelectionOptions.Contains(cvsoMoveable)
               ? 0
               : -1;
}

// Shapes by mouse ------------------------------------------------------------------------------------------------

void TCorvaneView::MouseSelectRectangle(int32_t X, int32_t Y, TShiftState Shift)
{
    // Scrolling comes first because it shifts FMouse.Start, from which the rectangle is built
    // below.
    MouseMoveScroll();
    // An aspect ratio of 0 means a fixed size centred on the pointer. A fixed width of 100 at 50 %
    // zoom is 50 client pixels, so hw is 25; with X at 200 the rectangle runs from 175 to 224,
    // both included. Start must be set before X and Y are changed.
    if (FSelectionAspectRatio == 0) {
        const int32_t hw = RoundToInt32(FSelectionFixedWidth * FZoomX / 100) / 2;
        const int32_t hh = RoundToInt32(FSelectionFixedHeight * FZoomY / 100) / 2;
        FMouse.Start = {X - hw, Y - hh};
        X = X + hw - 1;
        Y = Y + hh - 1;
    }
    TCVSelOp op = cvspReplace;
    if (AddsToSelection(Shift)) {
        // A count that differs from the one at the press means an earlier move has already
        // appended its preview. That part is removed before the new one is added, or each move
        // would leave another rectangle behind.
        if (SelPolygon().PointCount() != FMouse.CountAtPress)
            AnimPolygonRemoveLast(SelPolygon().Handle);
        op = cvspAdd;
    }
    SelectEx(FMouse.Start.X, FMouse.Start.Y, X, Y, op, AltHeld(Shift), !FSelectionOptions.Contains(cvsoSizeable));
    DoSelectionChanging();
}

void TCorvaneView::MouseSelectCircle(int32_t X, int32_t Y, TShiftState Shift)
{
    MouseMoveScroll();
    // With a fixed size the pointer is the centre, and X and Y are pushed out by half the size.
    // The distances taken below then give the radii: a width of 100 at 100 % zoom gives rx 50.
    if (FSelectionAspectRatio == 0) {
        FMouse.Start = {X, Y};
        X += RoundToInt32(FSelectionFixedWidth * FZoomX / 100) / 2;
        Y += RoundToInt32(FSelectionFixedHeight * FZoomY / 100) / 2;
    }
    const int32_t handle = SelPolygon().Handle;
    // When adding, the preview of the previous move is taken off and a break separates the new
    // outline from the existing ones. Otherwise the whole polygon is rebuilt from nothing at each
    // move.
    if (AddsToSelection(Shift)) {
        if (SelPolygon().PointCount() != FMouse.CountAtPress)
            AnimPolygonRemoveLast(handle);
        AnimPolygonAddBreak(handle);
    } else {
        AnimPolygonClear(handle);
    }
    const int32_t dx = std::abs(X - FMouse.Start.X);
    const int32_t dy = std::abs(Y - FMouse.Start.Y);
    // Start is the centre of the ellipse, not a corner, so the distances to the pointer are the
    // radii. A ratio of -1 leaves both free, and Alt then makes a circle. A positive ratio derives
    // the height: dx 40, dy 30 and ratio 0.5 give rx 40 and ry 20.
    int32_t rx = dx, ry = dy;
    if (AltHeld(Shift) && FSelectionAspectRatio == -1) {
        rx = ry = std::max(dx, dy);
    } else if (FSelectionAspectRatio > 0) {
        rx = std::max(dx, dy);
        ry = RoundToInt32(rx * FSelectionAspectRatio);
    }
    // The radii go from client to bitmap pixels: 40 at 200 % zoom becomes 20.
    const int32_t erx = TruncToInt32(rx * 100.0 / FZoomX);
    const int32_t ery = TruncToInt32(ry * 100.0 / FZoomY);
    // The number of points follows the circumference for the smaller radius, with a minimum of 50
    // so that small shapes stay round. Radii of 20 and 10 give 62 points; a radius of 5 would give
    // 31 and gets 50.
    const int32_t n = std::max(50, TruncToInt32(std::min(erx, ery) * 2 * std::numbers::pi));
    const int32_t cx = ConvXScr2Bmp(FMouse.Start.X);
    const int32_t cy = ConvYScr2Bmp(FMouse.Start.Y);
    for (int32_t k = 0; k < n; ++k) {
        const double theta = 2 * std::numbers::pi * k / n;
        AddClampedPoint(RoundToInt32(std::cos(theta) * erx + cx), RoundToInt32(std::sin(theta) * ery + cy));
    }
    ShowSelectionEx(true);
    DoSelectionChanging();
}

// The mask keeps what it held only when the shape is added to the selection; a replacing shape
// starts from an empty mask.
void TCorvaneView::FinishMouseShape(TShiftState Shift)
{
    if (!AddsToSelection(Shift))
        FSelectionMask.Empty();
    EndSelect();
}

// Automatic scroll -------------------------------------------------------------------------------------------------

bool TCorvaneView::MouseMoveScroll()
{
    bool moved = false;
    FMouse.AutoScrolling = true;
    // Clears the flag on each way out of the loop, including an exception thrown while scrolling.
    struct TEnd
    {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{FMouse.AutoScrolling};
    // No delay between steps: the view scrolls until the pointer is over the picture again or it cannot move on.
    for (;;) {
        // The position is read anew at each step, because the loop handles no mouse messages in
        // which a new one could arrive.
        const TPoint c = ScreenToClient(qm::GetCursorPos());
        // Gives the signed distance past the edge, or 0 inside. For a range from 0 of size 100, -5
        // gives -5, 99 gives 0 and 104 gives 5. A pointer further out therefore scrolls in larger
        // steps.
        const auto outside = [](int32_t v, int32_t from, int32_t size) {
            if (v < from)
                return v - from;
            if (v > from + size - 1)
                return v - (from + size - 1);
            return 0;
        };
        const int32_t dx = outside(c.X, FOffsetX, FDDW);
        const int32_t dy = outside(c.Y, FOffsetY, FDDH);
        if (dx == 0 && dy == 0)
            break;
        const int32_t oldX = FViewX;
        const int32_t oldY = FViewY;
        SetViewXY(FViewX + dx, FViewY + dy);
        // An unchanged view means its limit is reached. Without this test the loop would not end
        // while the pointer stays outside.
        if (FViewX == oldX && FViewY == oldY)
            break;
        // The press points must stay on the same spot of the picture. When the view goes from 100
        // to 110 the shift is -10, and a Start at 50 moves to 40.
        const TPoint shift{oldX - FViewX, oldY - FViewY};
        FMouse.Start = {FMouse.Start.X + shift.X, FMouse.Start.Y + shift.Y};
        FMouse.DrawnStart = {FMouse.DrawnStart.X + shift.X, FMouse.DrawnStart.Y + shift.Y};
        // The step the view really took: at its edge it moves less than asked.
        SubMouseMoveScroll(-shift.X, -shift.Y);
        moved = true;
    }
    return moved;
}

void TCorvaneView::SubMouseMoveScroll(int32_t DX, int32_t DY)
{
    // These are the points the next move measures from; MouseMoveScroll shifts the two start
    // points itself. Moving Last back makes the scrolled distance count as pointer movement, so a
    // dragged selection travels along with the scrolling.
    for (TPoint* p : {&FMouse.Rubber, &FMouse.Last, &FMouse.LastRaw}) {
        p->X -= DX;
        p->Y -= DY;
    }
}

// Draws the line from the last polygon point to the pointer by inverting pixels, so a second call
// with the same ends erases it. Neither FMouse.Rubber nor the last point may change between the
// drawing and the erasing call. The lasso has no such line.
void TCorvaneView::PolyDraw1()
{
    const TCVAnimPolygon& polygon = SelPolygon();
    if (!FInteraction.PolygonOpen || FInteraction.LassoOpen || polygon.Points.empty() ||
        TCVAnimPolygon::IsBreak(polygon.Points.back()))
        return;
    const TCVLayer& layer = *GetCurrentLayer();
    TCanvas& canvas = *GetCanvas();
    TPen& pen = *canvas.GetPen();
    const TPenMode mode = pen.GetMode();
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    pen.SetMode(pmNot);
    canvas.MoveTo(FMouse.Rubber.X, FMouse.Rubber.Y);
    canvas.LineTo(layer.ConvXBmp2Scr(polygon.Points.back().X), layer.ConvYBmp2Scr(polygon.Points.back().Y));
    pen.SetMode(mode);
}

// Press ------------------------------------------------------------------------------------------------------------

void TCorvaneView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCVView::MouseDown(Button, Shift, X, Y);
    if (TCustomForm* form = GetParentForm(this); form != nullptr && form->GetVisible() && CanFocus())
        SetFocus();
    // A right press during a left drag does nothing; it is ignored before the zoom filter is saved, which would
    // otherwise save the filter the drag switched off and restore that one for good.
    if (Button == mbRight && FMouse.Captured) {
        FMouse.RightIgnored = true;
        return;
    }
    // Captured marks a left drag: MouseMove takes the drag path while it is set, and MouseUp
    // clears it.
    if (Button == mbLeft)
        FMouse.Captured = true;
    // Must be saved before the filter is switched off below; MouseUp puts this value back.
    FMouse.SavedZoomFilter = FZoomFilter;
    FMouse.LayerMoved = false;
    // Other buttons go on for two purposes: a zoom click, which needs Start for the comparison in
    // MouseUp, and choosing layers with the right button.
    if (Button != mbLeft && !FMouseInteract.Contains(miZoom) &&
        !(Button == mbRight && FSelectionOptions.Contains(cvsoRightButtonSelectLayers)))
        return;
    if (!FMouseInteract.Contains(miScroll) && FDelayZoomFilter)
        FZoomFilter = rfNone;
    const TClientBaseScope base(*this);
    FMouse.DrawnStart = {std::clamp(X, FOffsetX, std::max(FOffsetX, FOffsetX + FDDW - 1)),
                         std::clamp(Y, FOffsetY, std::max(FOffsetY, FOffsetY + FDDH - 1))};
    // Start is held inside the layer's box while Down and LastRaw keep the raw position. A zoom
    // click outside the box therefore fails the comparison with Start in MouseUp.
    FMouse.Start = ClampToLayerBox(X, Y);
    FMouse.Down = FMouse.LastRaw = {X, Y};
    FMouse.Last = FMouse.Rubber = FMouse.Start;
    // Drag scrolling works from this view origin and from Down, not from the previous move, so the
    // truncation of single moves does not add up.
    FMouse.OriginX = FViewX;
    FMouse.OriginY = FViewY;
    // Taken before PressSelection can add a shape; the rectangle and ellipse previews compare
    // against it to see whether they have already been appended.
    FMouse.CountAtPress = SelPolygon().PointCount();
    const bool selection =
        Button == mbLeft && (HasAnySelectionMode(FMouseInteract) || FMouseInteract.Contains(miSelectZoom));
    if (selection)
        PressSelection(Shift, X, Y);
    else if ((Button == mbLeft || (Button == mbRight && FSelectionOptions.Contains(cvsoRightButtonSelectLayers))) &&
             HasAnyLayerMode(FMouseInteract))
        PressLayers(X, Y);
    if (Button == mbLeft && FMouseInteract.Contains(miScroll) && RequiresScrollBars())
        SetTempCursor(kHandCursor);
}

void TCorvaneView::PressSelection(TShiftState Shift, int32_t X, int32_t Y)
{
    const TPoint s = FMouse.Start;
    TCVSelectionInteraction& st = FInteraction;
    // Polygon and lasso share the press. A press inside a moveable selection starts a move
    // instead, and the early return then leaves the points alone.
    if (FMouseInteract.Contains(miSelectPolygon) || FMouseInteract.Contains(miSelectLasso)) {
        LayersFixRotations(-1);
        DoBeforeSelectionChange();
        st.Moving = GetMovingGrip(s.X, s.Y, Shift);
        if (st.Moving != -1)
            return;
        const TPoint p = AltHeld(Shift) ? SnapToLastPoint(s) : s;
        // Just the first press of a polygon clears the selection or adds a break; later presses
        // continue the same outline.
        if (!st.PolygonOpen) {
            if (AddsToSelection(Shift))
                AddSelBreak();
            else
                DeSelect();
        }
        AddSelPointEx(p.X, p.Y);
        // Stays set after the release of a polygon press, so the shape grows from press to press.
        // ReleaseSelection clears it for a finished lasso.
        st.PolygonOpen = true;
        st.LassoOpen = FMouseInteract.Contains(miSelectLasso);
        DoSelectionChanging();
    } else if (FMouseInteract.Contains(miSelect)) {
        LayersFixRotations(-1);
        DoBeforeSelectionChange();
        // Uses the raw position, since a grip may reach beyond the layer's box to which Start is
        // clamped. A grip goes before a move, because the rectangle's edge also borders its
        // inside.
        FMouse.Grip = GetResizingGrip(X, Y, Shift);
        if (FMouse.Grip == cvNone)
            st.Moving = GetMovingGrip(X, Y, Shift);
        if (FMouse.Grip != cvNone) {
            const TCVAnimPolygon& polygon = SelPolygon();
            st.GripDrag = true;
            st.GripX1 = polygon.X1;
            st.GripY1 = polygon.Y1;
            st.GripX2 = polygon.X2;
            st.GripY2 = polygon.Y2;
        } else if (st.Moving == -1) {
            // Neither grip nor move: a new rectangle begins. One of fixed size appears at the
            // press, without waiting for a mouse move.
            st.RectDrag = true;
            if (FSelectionAspectRatio == 0)
                MouseSelectRectangle(s.X, s.Y, Shift);
            DoSelectionChanging();
        }
    } else if (FMouseInteract.Contains(miSelectZoom)) {
        // The rectangle to zoom to is drawn with the ordinary selection. SaveSelection keeps the
        // user's own, which MouseUp restores after the zoom.
        st.RectDrag = true;
        DoSelectionChanging();
        SaveSelection();
    } else if (FMouseInteract.Contains(miSelectCircle)) {
        LayersFixRotations(-1);
        DoBeforeSelectionChange();
        st.Moving = GetMovingGrip(s.X, s.Y, Shift);
        if (st.Moving != -1)
            return;
        st.CircleDrag = true;
        HideSelectionEx(false);
        if (FSelectionAspectRatio == 0)
            MouseSelectCircle(s.X, s.Y, Shift);
        DoSelectionChanging();
    } else if (FMouseInteract.Contains(miSelectMagicWand)) {
        LayersFixRotations(-1);
        DoBeforeSelectionChange();
        // The press just finds out whether a move begins; the wand itself runs in
        // ReleaseSelection.
        st.Moving = GetMovingGrip(s.X, s.Y, Shift);
    }
}

// Move -------------------------------------------------------------------------------------------------------------

void TCorvaneView::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCVView::MouseMove(Shift, X, Y);
    const TClientBaseScope base(*this);
    TPoint p = ClampToLayerBox(X, Y);
    if (!FMouse.Captured) {
        // An open polygon follows the pointer with the button up. The first PolyDraw1 erases the
        // line at the old Rubber and the second draws it at the new one, so Rubber must change
        // exactly between them.
        if (FInteraction.PolygonOpen && !FInteraction.LassoOpen) {
            PolyDraw1();
            if (AltHeld(Shift))
                p = SnapToLastPoint(p);
            FMouse.Rubber = p;
            PolyDraw1();
            DoSelectionChanging();
        } else if (HasAnySelectionMode(FMouseInteract)) {
            HoverSelection(Shift, X, Y);
        } else {
            HoverLayers(X, Y);
        }
    } else {
        DragMove(Shift, X, Y, p);
    }
    // Scrolls by pointer position without a button. The comparison with LastRaw ignores messages
    // that arrive without any movement.
    if (FMouseInteract.Contains(miMovingScroll) && TPoint{X, Y} != FMouse.LastRaw && !FMouse.Captured) {
        const int32_t w = GetClientWidth();
        const int32_t h = GetClientHeight();
        int32_t maxX = 0, maxY = 0;
        GetMaxViewXY(maxX, maxY);
        const double x = std::clamp(X, 0, std::max(0, w - 1));
        const double y = std::clamp(Y, 0, std::max(0, h - 1));
        // Maps the pointer's share of the window to the view, slightly stretched so that both ends
        // are reached before the window's edges. With a width of 200 and maxX 1000, x 100 gives
        // 504, x 4 gives about 0 and x 199 gives 1023. The size test prevents a division by zero.
        if (w > 0 && h > 0)
            SetViewXYSmooth(TruncToInt32((x / w - 0.02) * 1.05 * maxX), TruncToInt32((y / h - 0.02) * 1.05 * maxY));
    }
    if (FSelectionMask.IsPointInside(ConvXScr2Bmp(p.X), ConvYScr2Bmp(p.Y)))
        DoMouseInSel();
    // Stored last, because the drag code above measures its step from the old Last and LastRaw.
    FMouse.Rubber = FMouse.Last = p;
    FMouse.LastRaw = {X, Y};
}

void TCorvaneView::HoverSelection(TShiftState Shift, int32_t X, int32_t Y)
{
    // The event is raised for cvNone too, so a handler also learns that the pointer has left the
    // grips. Grips take precedence over the move cursor, as they do in PressSelection.
    const TCVGrip grip = GetResizingGrip(X, Y, Shift);
    DoMouseInResizingGrip(grip);
    if (grip != cvNone)
        ShowGripCursor(grip);
    else if (GetMovingGrip(X, Y, Shift) == 0)
        SetTempCursor(kMoveCursor);
    else
        ShowAddingCursor(Shift);
}

void TCorvaneView::DragMove(TShiftState Shift, int32_t X, int32_t Y, TPoint P)
{
    TCVSelectionInteraction& st = FInteraction;
    // Drag scrolling goes before any selection or layer drag. With a rate of 2, a pointer 50
    // pixels left of the press moves the view 100 to the right of its origin.
    if (FMouseInteract.Contains(miScroll)) {
        SetViewXY(FMouse.OriginX - TruncToInt32((X - FMouse.Down.X) * MouseScrollRate),
                  FMouse.OriginY - TruncToInt32((Y - FMouse.Down.Y) * MouseScrollRate));
        return;
    }
    if (st.GripDrag) {
        MouseMoveScroll();
        // The grip returned replaces the stored one and is used for the next move.
        FMouse.Grip = SelectResizeEx(FMouse.Grip, P.X, P.Y, AltHeld(Shift) || FSelectionAspectRatio > 0);
        DoSelectionChanging();
        return;
    }
    if (st.Moving == -1) {
        if (st.RectDrag) {
            MouseSelectRectangle(P.X, P.Y, Shift);
        } else if (st.PolygonOpen) {
            // With the button held, each move adds a point, which is how the lasso traces its
            // outline. Invalidate and PaintHandler come before the drawing calls, so that these
            // draw over the repainted picture.
            MouseMoveScroll();
            Invalidate();
            PaintHandler();
            PolyDraw1();
            AnimPolygonAddPtEx(SelPolygon().Handle, ConvXScr2Bmp(P.X), ConvYScr2Bmp(P.Y));
            AniPolyFunc(this, false);
            DoSelectionChanging();
        } else if (st.CircleDrag) {
            MouseSelectCircle(P.X, P.Y, Shift);
        } else {
            // Raw coordinates are passed on, so a layer can be dragged beyond the box that P is
            // clamped to.
            DragLayer(Shift, X, Y);
        }
        return;
    }
    if (FSelectionOptions.Contains(cvsoCanScroll))
        MouseMoveScroll();
    // Both ends are converted to bitmap coordinates before subtracting. At 300 % zoom,
    // single-pixel moves thus add up to one bitmap pixel after three, where converting each
    // difference would lose them. The scrolling above must come first, as it shifts Last.
    SelectMoveEx(st.Moving, ConvXScr2Bmp(P.X) - ConvXScr2Bmp(FMouse.Last.X),
                 ConvYScr2Bmp(P.Y) - ConvYScr2Bmp(FMouse.Last.Y), FSelectionOptions.Contains(cvsoCutBorders));
    DoSelectionChanging();
}

// Release ----------------------------------------------------------------------------------------------------------

void TCorvaneView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCVView::MouseUp(Button, Shift, X, Y);
    if (Button == mbRight && FMouse.RightIgnored) {
        FMouse.RightIgnored = false;
        return;
    }
    if (!FHintText.empty()) {
        // The hint was drawn over the window: the next paint leaves it out.
        FHintText.clear();
        Invalidate();
    }
    const TPoint p = ClampToLayerBox(X, Y);
    const TClientBaseScope base(*this);
    TCVSelectionInteraction& st = FInteraction;
    // Read before the reset below sets Moving to -1.
    const bool movingRectangle = st.Moving == 1;
    bool changed = false;
    // A click counts as a zoom when the button is released exactly where it was pressed; this goes
    // before the scroll and selection branches.
    if (FMouseInteract.Contains(miZoom) && TPoint{X, Y} == FMouse.Start && !GetIsEmpty()) {
        ZoomClick(Button, X, Y);
    } else if (Button == mbLeft && FMouseInteract.Contains(miScroll) && RequiresScrollBars()) {
        SetViewXY(FMouse.OriginX - TruncToInt32((X - FMouse.Down.X) * MouseScrollRate),
                  FMouse.OriginY - TruncToInt32((Y - FMouse.Down.Y) * MouseScrollRate));
        RestoreCursor();
    } else if (Button == mbLeft && FMouseInteract.Contains(miSelectZoom)) {
        ZoomSelectionEx(SelectZoomKeepAspect, true);
        // The rectangle drag is over before the saved selection is brought back.
        st.RectDrag = false;
        RestoreSelection(true, cvrsMoveToAdapt);
    } else if (Button == mbLeft) {
        changed = ReleaseSelection(Shift, X, Y, p);
    }
    // Each left release resets the drag state, whichever branch ran above. ReleaseSelection and
    // ReleaseLayers need it before that, so the order matters.
    if (Button == mbLeft) {
        if (movingRectangle) {
            FSelectionMask.Empty();
            EndSelect();
        }
        ReleaseLayers(p);
        st.RectDrag = st.CircleDrag = st.GripDrag = false;
        st.Moving = -1;
        FMouse.Grip = cvNone;
        FMouse.Captured = false;
    }
    // Raised after the reset, so the handler finds no drag in progress.
    if (changed)
        DoSelectionChange();
    if (FZoomFilter != FMouse.SavedZoomFilter) {
        FZoomFilter = FMouse.SavedZoomFilter;
        Update();
    }
}

void TCorvaneView::ZoomClick(TMouseButton Button, int32_t X, int32_t Y)
{
    const double zoom = FZoomX;
    double zoomTo = zoom;
    if (Button == mbLeft) {
        // The press showed the hand cursor, and the scroll branch of MouseUp that would restore it
        // is not reached for a zoom click.
        if (FMouseInteract.Contains(miScroll))
            RestoreCursor();
        // From 100 % on a click adds 100, so 150 becomes 250. Below that it takes the next greater
        // step: 33 becomes 50 and 60 becomes 75.
        if (zoom >= 100) {
            zoomTo = zoom + 100;
        } else {
            const auto* next =
                std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [zoom](double s) { return s > zoom; });
            zoomTo = *next; // 100 is always greater here
        }
        DoZoomIn(zoomTo);
    } else if (Button == mbRight) {
        // The way back mirrors this: 250 becomes 150. Below 200 it takes the greatest step under
        // the zoom, so 150 becomes 100 and 100 becomes 75; at 2 or less the result is 2.
        if (zoom >= 200) {
            zoomTo = zoom - 100;
        } else {
            zoomTo = 2;
            for (const double s : kZoomSteps)
                if (s < zoom)
                    zoomTo = s;
        }
        DoZoomOut(zoomTo);
    }
    // The middle button can also get here and must not zoom, even when FZoomX and FZoomY differ.
    // Both are compared because zoomTo is derived from FZoomX alone.
    if (Button != mbMiddle && (zoomTo != FZoomX || zoomTo != FZoomY))
        ZoomAt(X, Y, zoomTo, false);
    FInteraction.PolygonOpen = false;
    FInteraction.LassoOpen = false;
}

// The result tells MouseUp whether to raise the selection change event.
bool TCorvaneView::ReleaseSelection(TShiftState Shift, int32_t X, int32_t Y, TPoint P)
{
    TCVSelectionInteraction& st = FInteraction;
    const bool atStart = P == FMouse.Start;
    if (FMouseInteract.Contains(miSelect)) {
        // A plain click removes the selection. A rectangle of fixed size normally escapes this,
        // because MouseSelectRectangle has moved Start to its corner, away from the pointer.
        if (atStart && !st.GripDrag && st.Moving == -1) {
            DeSelect();
            return true;
        }
        if (st.RectDrag || st.GripDrag)
            FinishMouseShape(Shift);
        Update();
        return true;
    }
    if (FMouseInteract.Contains(miSelectCircle)) {
        // A fixed-size ellipse has its Start at the pointer, so a plain click would look like no
        // drag at all. The test for ratio 0 keeps the shape placed by the press.
        if (atStart && st.Moving == -1 && FSelectionAspectRatio != 0) {
            DeSelect();
            return false;
        }
        if (st.CircleDrag)
            FinishMouseShape(Shift);
        Update();
        return true;
    }
    if (FMouseInteract.Contains(miSelectLasso)) {
        if (atStart && st.Moving == -1) {
            DeSelect();
            return false;
        }
        if (st.LassoOpen)
            FinishMouseShape(Shift);
        // LassoOpen is tested before being cleared. Both flags go together, since the press set
        // PolygonOpen for the lasso too.
        st.LassoOpen = st.PolygonOpen = false;
        Update();
        return true;
    }
    if (FMouseInteract.Contains(miSelectPolygon)) {
        // Releasing after a press that added a point leaves the polygon open, so no change is
        // reported yet; only a finished move is.
        if (st.Moving == -1)
            return false;
        Update();
        return true;
    }
    if (FMouseInteract.Contains(miSelectMagicWand)) {
        // A press inside a moveable selection was a move, so the wand runs only when none took
        // place.
        if (st.Moving == -1) {
            SetTempCursor(crHourGlass);
            SelectMagicWand(X, Y, AddsToSelection(Shift) ? cvspAdd : cvspReplace);
            RestoreCursor();
        }
        Update();
        return true;
    }
    return false;
}
