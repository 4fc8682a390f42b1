// Mouse editing of the vector view: the vector mode set, drawing objects by press, move and release, selection by
// click and rubber band, moving and resizing by grips, polyline vertices, the inverted previews and the cursors.
#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "render/cv_canvas.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// A coordinate moved by Delta, held at the ends of the coordinate range.
void ShiftCoordinate(int32_t& Value, int32_t Delta)
{
    // The sum is taken in 64 bits, because a 32-bit addition would overflow before the clamp could
    // act: 2147483647 moved by 1 stays at 2147483647.
    Value = qm::ClampToInt32(int64_t{Value} + Delta);
}

// The insertion modes in the order a press looks at them, with the kind each inserts.
struct TInsertMode
{
    TCVMouseInteractVtItems Mode;
    TCVVObjectKind Kind;
};
// MouseDown takes the first entry whose mode is set, so the order matters when two are set
// together. Angles and polylines are absent because they are built over several presses, in
// AnglePress and PolylinePress.
constexpr std::array<TInsertMode, 10> kInsertModes{{{miPutLine, cvkLINE},
                                                    {miPutLineLabel, cvkLINELABEL},
                                                    {miPutRuler, cvkRULER},
                                                    {miPutBox, cvkBOX},
                                                    {miPutEllipse, cvkELLIPSE},
                                                    {miPutBitmap, cvkBITMAP},
                                                    {miPutText, cvkTEXT},
                                                    {miPutMemo, cvkMEMO},
                                                    {miDragLen, cvkLINE},
                                                    {miPutExtendedObject, cvkEXTENDED}}};

// Of several modes added at once, the first in this order is the one kept.
constexpr std::array<TCVMouseInteractVtItems, 16> kExclusiveOrder{
    miArea,        miLineLen,  miPutLine,           miPutLineLabel, miPutBox,  miPutEllipse,
    miPutBitmap,   miPutText,  miPutMemo,           miObjectSelect, miDragLen, miPutRuler,
    miPutPolyLine, miPutAngle, miPutExtendedObject, miEditPolyline};

// The cursors the view registers for grips and vertices.
constexpr TCursor kCursorDiagonalMain = 1786;
constexpr TCursor kCursorVertical = 1787;
constexpr TCursor kCursorDiagonalOther = 1788;
constexpr TCursor kCursorHorizontal = 1789;
constexpr TCursor kCursorMove = 1790;
constexpr TCursor kCursorInsertVertex = 1791;
constexpr TCursor kCursorDeleteVertex = 1792;

// Starting edges for an angle or polyline whose extent is not known yet. The low edge lies beyond
// the high one, so the box is inverted until real points give it a size.
constexpr int32_t kUnsetBoxLow = 1000000;
constexpr int32_t kUnsetBoxHigh = -1000000;
// How near, in window pixels, a press must come to a vertex or a segment of the edited polyline.
constexpr double kVertexReach = 3.0;
constexpr double kSegmentReach = 1.5;
// Bitmap pixels around a dragged vertex's old and new boxes that are repainted (its pen and marks).
constexpr int32_t kVertexRepaintMargin = 8;

bool IsLineKind(TCVVObjectKind Kind)
{
    return Kind == cvkLINE || Kind == cvkRULER || Kind == cvkLINELABEL;
}

// Kinds whose box follows the dragged rectangle rather than their own points.
bool HasFreeBox(TCVVObjectKind Kind)
{
    return !IsLineKind(Kind) && Kind != cvkPOLYLINE;
}

// Sorts each axis on its own: a box dragged from (50, 40) to (10, 60) becomes (10, 40, 50, 60). It
// must not be used on line kinds, where the two corners are the line's ends: the same swap would
// turn the line into the other diagonal.
void OrderBox(TCVVObject& O)
{
    if (O.x1 > O.x2)
        std::swap(O.x1, O.x2);
    if (O.y1 > O.y2)
        std::swap(O.y1, O.y2);
}

double SegmentDistance(double X, double Y, TPoint A, TPoint B)
{
    // The point is projected onto the segment as a fraction t from A to B, held to 0..1 so that
    // beyond an end the distance is to that end. For A (0, 0) and B (10, 0), the point (5, 3)
    // gives t = 0.5 and distance 3, while (14, 3) gives t = 1 and distance 5.
    const double vx = B.X - A.X, vy = B.Y - A.Y;
    const double len2 = vx * vx + vy * vy;
    // Two equal ends would divide by zero; t = 0 then measures the distance to A.
    const double t = len2 == 0 ? 0 : std::clamp(((X - A.X) * vx + (Y - A.Y) * vy) / len2, 0.0, 1.0);
    return std::hypot(X - (A.X + t * vx), Y - (A.Y + t * vy));
}

// Anchor and P must be in the same coordinates; the callers here pass window pixels. P is taken by
// value, so the caller's point stays as it was and the result must be assigned.
TPoint Snapped(TPoint Anchor, TPoint P)
{
    _CastPolySelCC(Anchor.X, Anchor.Y, P.X, P.Y);
    return P;
}

TCursor GripCursor(TCVVGripping Grip)
{
    switch (Grip) {
    case cvgrTopLeft:
    case cvgrBottomRight:
        return kCursorDiagonalMain;
    case cvgrTranslation:
        return kCursorMove;
    case cvgrLeft:
    case cvgrRight:
        return kCursorHorizontal;
    case cvgrUpper:
    case cvgrBottom:
        return kCursorVertical;
    // The other diagonal, top right and bottom left, and the three angle grips end here. HoverMove
    // deals with cvgrNone before calling.
    default:
        return kCursorDiagonalOther;
    }
}

} // namespace

// Modes --------------------------------------------------------------------------------------------------------------

void TCorvaneVect::SetMouseInteractVt(TCVMouseInteractVt Value)
{
    // Done before the comparison, so setting the mode that is already set still ends a text edit
    // and drops a pending insertion or grip.
    CancelInteracts();
    if (Value == FMouseInteractVt)
        return;
    // A copy is needed: FMouseInteractVt is overwritten below, and both the search for added modes
    // and the final repaint test need the old set.
    const TCVMouseInteractVt previous = FMouseInteractVt;
    // Modes that were already set do not compete. Going from {miPutBox} to {miPutBox,
    // miObjectSelect} finds miObjectSelect, so the box mode is dropped; adding miPutText and
    // miPutLine together keeps miPutLine, which comes first in the order.
    const auto added = std::find_if(kExclusiveOrder.begin(), kExclusiveOrder.end(), [&](TCVMouseInteractVtItems m) {
        return Value.Contains(m) && !previous.Contains(m);
    });
    if (added != kExclusiveOrder.end()) {
        TCVMouseInteractVt kept;
        kept.Include(*added);
        if (Value.Contains(miUnStampMode))
            kept.Include(miUnStampMode);
        // The measuring modes work on the view's selection and leave its modes alone.
        if (*added != miArea && *added != miLineLen)
            TCorvaneView::SetMouseInteract(TCVMouseInteract{});
        FMouseInteractVt = kept;
    } else {
        // No exclusive mode was added, as when a mode is taken away or miUnStampMode is switched,
        // so the requested set is used whole.
        FMouseInteractVt = Value;
    }
    if (FMouseInteractVt.Contains(miArea) || FMouseInteractVt.Contains(miLineLen)) {
        // HintShow replaces a zero measure with FLastMeasured, so this must be cleared first or
        // the hint would open with the value of an earlier measuring.
        FLastMeasured = 0;
        SwitchMeasureHint(true);
        // There is no mouse position to follow yet, so the hint starts in the middle of the
        // window. HintShow remembers the place for later calls that ask for the last position.
        HintShow(GetClientWidth() / 2, GetClientHeight() / 2);
    } else {
        SwitchMeasureHint(false);
        FLastMeasured = 0;
    }
    if (previous.Contains(miEditPolyline))
        Update();
}

void TCorvaneVect::SetMouseInteract(TCVMouseInteract Value)
{
    TCorvaneView::SetMouseInteract(Value);
    // A view mode turns off the drawing and object modes, but the two measuring modes work on the
    // view's own selection and stay. An empty Value leaves the vector modes untouched.
    if (Value != TCVMouseInteract{}) {
        TCVMouseInteractVt kept;
        for (const TCVMouseInteractVtItems m : {miArea, miLineLen, miUnStampMode})
            if (FMouseInteractVt.Contains(m))
                kept.Include(m);
        FMouseInteractVt = kept;
    }
    CancelInteracts();
}

void TCorvaneVect::CancelInteracts()
{
    // Forgetting the object under the mouse makes the next move treat an extended object there as
    // newly entered. FInsertHandle is not reset here, so a polyline or angle still being drawn
    // keeps its handle.
    FObjectUnder = -1;
    FInsertKind = cvkNONE;
    FGripping = cvgrNone;
    FPreviewShown = false;
    if (RemoveTextEdit())
        Update();
}

// Geometry -----------------------------------------------------------------------------------------------------------

void TCorvaneVect::ChangeObjectCoor(int32_t HObj, int32_t Dx1, int32_t Dy1, int32_t Dx2, int32_t Dy2, bool KeepAspect,
                                    TCVVGripping Grip)
{
    // The deltas are in bitmap pixels and go to the edges in the order left, top, right, bottom.
    // With KeepAspect the vertical delta of a corner grip is then overridden by a height worked
    // out from the new width.
    TCVVObject* o = GetObj(HObj);
    if (o == nullptr)
        return;
    // Each edge stops at the end of the coordinate range rather than wrapping to the other end.
    ShiftCoordinate(o->x1, Dx1);
    ShiftCoordinate(o->y1, Dy1);
    ShiftCoordinate(o->x2, Dx2);
    ShiftCoordinate(o->y2, Dy2);
    if (!KeepAspect)
        return;
    // The proportion comes from the box saved at the press, so rounding does not build up over the
    // moves of a drag. From a start box of 100 x 50, widening to 140 gives n = 140 * 50 = 7000 and
    // a height of 7000 / 100 = 70.
    const TRect& start = o->DragStartBox;
    const double n = (static_cast<double>(o->x2) - o->x1) * (static_cast<double>(start.Bottom) - start.Top);
    const double w0 = static_cast<double>(start.Right) - start.Left;
    // A start box without width would divide by zero, and a zero n gives no height to set; in both
    // cases the edges stay as shifted above.
    if (n == 0 || w0 == 0)
        return;
    // The edge opposite the grip stays put: top grips move y1, bottom grips move y2. Side grips
    // match neither branch, so they stretch the object freely even with KeepAspect.
    if (Grip == cvgrTopLeft || Grip == cvgrTopRight)
        o->y1 = qm::RoundToInt32(o->y2 - n / w0);
    else if (Grip == cvgrBottomRight || Grip == cvgrBottomLeft)
        o->y2 = qm::RoundToInt32(o->y1 + n / w0);
}

void TCorvaneVect::TraslateObject(int32_t HObj, int32_t Dx, int32_t Dy)
{
    TCVVObject* o = GetObj(HObj);
    if (o == nullptr)
        return;
    // A move that would carry a point past the coordinate range is not made: clamping one point and not another
    // would change the object's shape.
    std::vector<TPoint*> points{reinterpret_cast<TPoint*>(&o->x1), reinterpret_cast<TPoint*>(&o->x2)};
    // An angle still being drawn has points marked with kUnsetAnglePoint. Shifting the marker
    // would make such a point look like a placed one, so those are left out.
    if (o->Kind == cvkANGLE)
        for (TPoint& p : o->AnglePoints)
            if (p.X != kUnsetAnglePoint)
                points.push_back(&p);
    const auto fits = [](int64_t V) { return V >= INT32_MIN && V <= INT32_MAX; };
    // Every point is checked before the first one is changed, so the object moves whole or not at
    // all.
    for (const TPoint* p : points)
        if (!fits(int64_t{p->X} + Dx) || !fits(int64_t{p->Y} + Dy))
            return;
    for (TPoint* p : points) {
        p->X += Dx;
        p->Y += Dy;
    }
}

int32_t TCorvaneVect::FindPolylinePoint(int32_t X, int32_t Y)
{
    // Vertices can be edited only while a single polyline is selected; otherwise the answer is -1,
    // which callers read as no vertex.
    if (FSelection.size() != 1 || GetObjKind(FSelection[0]) != cvkPOLYLINE)
        return -1;
    const TCVVObject& o = *GetObj(FSelection[0]);
    for (size_t i = 0; i < o.PolylinePoints.size(); ++i) {
        TPoint p;
        GetObjPolylinePoints(FSelection[0], static_cast<int32_t>(i), p);
        // Compared in window pixels, so the reach feels the same at every zoom. With a vertex
        // shown at (100, 100), a press at (102, 102) is 2.83 away and hits, while (103, 101) is
        // 3.16 away and misses.
        if (std::hypot(XBmp2Scr(p.X) - X, YBmp2Scr(p.Y) - Y) <= kVertexReach)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The result is the index of the point the segment starts from. ReleaseEdit inserts the new vertex
// right after that index.
int32_t TCorvaneVect::FindPolylineIntraPoint(int32_t X, int32_t Y)
{
    if (FSelection.size() != 1 || GetObjKind(FSelection[0]) != cvkPOLYLINE)
        return -1;
    const int32_t h = FSelection[0];
    const int32_t n = GetObjPolylinePointsCount(h);
    const auto window = [&](int32_t I) {
        TPoint p;
        GetObjPolylinePoints(h, I, p);
        return TPoint{XBmp2Scr(p.X), YBmp2Scr(p.Y)};
    };
    // A closed polyline has one more segment, from the last point back to the first: four points
    // give 4 segments closed and 3 open. With two points the closing segment would be the same
    // line again, so it is not counted.
    const int32_t segments = GetObjPolylineClosed(h) && n > 2 ? n : n - 1;
    for (int32_t i = 0; i < segments; ++i)
        if (SegmentDistance(X, Y, window(i), window((i + 1) % n)) < kSegmentReach)
            return i;
    return -1;
}

TPoint TCorvaneVect::ClampToPicture(TPoint P)
{
    // Right and Bottom lie just past the last pixel, hence the - 1. The std::max keeps the upper
    // limit from falling below the lower one when the area is empty, which std::clamp does not
    // allow.
    const TRect a = DrawnArea();
    return {std::clamp(P.X, a.Left, std::max(a.Left, a.Right - 1)),
            std::clamp(P.Y, a.Top, std::max(a.Top, a.Bottom - 1))};
}

// Gives the bitmap pixels to move since the previous call, and records them as used, so it must be
// called once per handled move. MouseDown resets FDragOffset for a new drag.
TPoint TCorvaneVect::DragStep(TPoint Clamped)
{
    // Truncating the whole distance from the press, rather than each small move, loses nothing. At
    // zoom 300, three moves of one window pixel give totals of 0, 0 and 1, so the third returns a
    // step of 1; truncated one by one they would never add up to a pixel.
    const TPoint total{qm::TruncToInt32((Clamped.X - FPress.X) * 100.0 / GetZoomX()),
                       qm::TruncToInt32((Clamped.Y - FPress.Y) * 100.0 / GetZoomY())};
    const TPoint step{total.X - FDragOffset.X, total.Y - FDragOffset.Y};
    FDragOffset = total;
    return step;
}

void TCorvaneVect::SubMouseMoveScroll(int32_t DX, int32_t DY)
{
    TCorvaneView::SubMouseMoveScroll(DX, DY);
    // The press point stays on the same picture pixel; the drag offset keeps counting from it.
    FPress = {FPress.X - DX, FPress.Y - DY};
    // FPressRaw is deliberately absent from this shift: it stays the position the mouse reported,
    // against which moves and releases are compared to recognise a click.
    FCurrent = {FCurrent.X - DX, FCurrent.Y - DY};
    FLastPolylineClick = {FLastPolylineClick.X - DX, FLastPolylineClick.Y - DY};
}

// Previews -----------------------------------------------------------------------------------------------------------

namespace {

// The canvas's pen and brush set for an inverted outline for the scope, then put back.
class TInvertingPen
{
public:
    explicit TInvertingPen(TCanvas& Canvas)
        : FCanvas(Canvas), FMode(Canvas.GetPen()->GetMode()), FStyle(Canvas.GetPen()->GetStyle()),
          FWidth(Canvas.GetPen()->GetWidth()), FBrush(Canvas.GetBrush()->GetStyle())
    {
        // pmNot inverts the pixels beneath, so the same outline drawn a second time restores the
        // picture. The clear brush keeps closed shapes from being filled.
        TPen& pen = *Canvas.GetPen();
        pen.SetMode(pmNot);
        pen.SetStyle(psSolid);
        pen.SetWidth(1);
        Canvas.GetBrush()->SetStyle(bsClear);
    }
    ~TInvertingPen()
    {
        TPen& pen = *FCanvas.GetPen();
        pen.SetMode(FMode);
        pen.SetStyle(FStyle);
        pen.SetWidth(FWidth);
        FCanvas.GetBrush()->SetStyle(FBrush);
    }
    // A copy would put the pen and brush back a second time, possibly over settings made in
    // between.
    TInvertingPen(const TInvertingPen&) = delete;
    TInvertingPen& operator=(const TInvertingPen&) = delete;

private:
    TCanvas& FCanvas;
    TPenMode FMode;
    TPenStyle FStyle;
    int32_t FWidth;
    TBrushStyle FBrush;
};

} // namespace

void TCorvaneVect::DrawLineInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    TCanvas& canvas = *GetCanvas();
    const TInvertingPen pen(canvas);
    canvas.MoveTo(X1, Y1);
    canvas.LineTo(X2, Y2);
}

void TCorvaneVect::DrawBoxInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    TCanvas& canvas = *GetCanvas();
    const TInvertingPen pen(canvas);
    // Four lines through both corners, each corner pixel inverted once.
    const std::array<TPoint, 5> outline{{{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}, {X1, Y1}}};
    canvas.Polyline(outline.data(), static_cast<int32_t>(outline.size()));
}

void TCorvaneVect::DrawEllipseInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    TCanvas& canvas = *GetCanvas();
    const TInvertingPen pen(canvas);
    // The corners are put in order because a drag may go in any direction: from (50, 40) to (10,
    // 20) the call gets 10, 20, 51, 41. The + 1 brings in the pixel at the far corner.
    canvas.Ellipse(std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2) + 1, std::max(Y1, Y2) + 1);
}

// Drawn from the template without TInvertingPen, so a second call does not erase the first. The
// callers repaint the view before drawing the ruler at a new place.
void TCorvaneVect::DrawRulerInserting(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    TCanvas& canvas = *GetCanvas();
    TCVCanvas drawCanvas(&canvas, false, false);
    TRect extent{X1, Y1, X2, Y2};
    const TCVVObject& t = FTemplate;
    DrawRuler(drawCanvas, -1, X1, Y1, X2, Y2, t.RulerUnit, t.PenColor, t.PenWidth, t.RulerType, 100.0 / GetZoomX(),
              100.0 / GetZoomY(), extent, t.LogFont.get());
}

void TCorvaneVect::DrawAngleInserting(int32_t X, int32_t Y)
{
    const TCVVObject* o = GetObj(FInsertHandle);
    if (o == nullptr)
        return;
    // Works on a copy of the points. The first one still unset takes the mouse position, and the
    // object itself changes only when AnglePress places the point.
    std::array<TPoint, 3> points = o->AnglePoints;
    for (TPoint& p : points)
        if (p.X == kUnsetAnglePoint) {
            p = {XScr2Bmp(X), YScr2Bmp(Y)};
            break;
        }
    TCanvas& canvas = *GetCanvas();
    TCVCanvas drawCanvas(&canvas, false, false);
    TRect extent;
    DrawAngle(drawCanvas, points, o->PenColor, o->PenWidth, extent, true, 1, 100.0 / GetZoomX(), 100.0 / GetZoomY(),
              o->LogFont.get());
}

// A toggle: the first call draws the outline, and the next one with the same FPress and FCurrent
// erases it. Neither point may change between the two calls, or marks stay on the surface.
void TCorvaneVect::DrawInsertPreview()
{
    switch (FInsertKind) {
    case cvkLINE:
    case cvkLINELABEL:
        DrawLineInserting(FPress.X, FPress.Y, FCurrent.X, FCurrent.Y);
        break;
    case cvkELLIPSE:
        DrawEllipseInserting(FPress.X, FPress.Y, FCurrent.X, FCurrent.Y);
        break;
    case cvkRULER:
        DrawRulerInserting(FPress.X, FPress.Y, FCurrent.X, FCurrent.Y);
        // Returns before the flag is flipped, because a ruler is removed by repainting and must
        // not be taken for an inverted outline that a second drawing would clear.
        return;
    default:
        DrawBoxInserting(FPress.X, FPress.Y, FCurrent.X, FCurrent.Y);
        break;
    }
    FPreviewShown = !FPreviewShown;
}

// Press --------------------------------------------------------------------------------------------------------------

void TCorvaneVect::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCorvaneView::MouseDown(Button, Shift, X, Y);
    FDoubleClick = Shift.Contains(ssDouble);
    const TPoint raw{X, Y};
    // Every press starts with no undo step counted as saved. DoObjSaveUndo below takes one for a
    // left press, and MouseUp drops it again if FEditChanged is still false.
    ClearObjUndoSaved();
    // FCaptured stays false on this path, so moves with another button down are handled as
    // hovering, not dragging.
    if (Button != mbLeft || GetIsEmpty())
        return;
    FCaptured = true;
    if (IsEditMode())
        CancelInteracts();
    FNewVertexSegment = -1;
    FDragVertex = -1;
    FEditChanged = false;
    FGripMoved = false;
    FRubberDrawn = false;
    FPreviewShown = false;
    DoObjSaveUndo();
    // FPress may later be snapped or shifted by scrolling, while FPressRaw keeps the reported
    // position.
    FPress = raw;
    FPressRaw = raw;
    const auto insert = std::find_if(kInsertModes.begin(), kInsertModes.end(),
                                     [&](const TInsertMode& m) { return FMouseInteractVt.Contains(m.Mode); });
    if (insert != kInsertModes.end()) {
        // Only the kind is noted here. The object itself is made at the release, in FinishInsert,
        // once both corners are known.
        FInsertKind = insert->Kind;
    } else if (FMouseInteractVt.Contains(miPutAngle)) {
        // The second press of a double click lands where the first did and must not count as a
        // further point of the angle.
        if (!FDoubleClick)
            AnglePress(Shift, raw);
    } else if (FMouseInteractVt.Contains(miPutPolyLine)) {
        PolylinePress(Shift, PolylinePoint(raw));
    } else if (FMouseInteractVt.Contains(miEditPolyline)) {
        const TPoint p = PolylinePoint(raw);
        FPress = p;
        FDragVertex = FindPolylinePoint(p.X, p.Y);
        // A vertex also lies on the segments that meet in it, so segments are tried only when no
        // vertex is near; otherwise grabbing a vertex would insert a new one.
        if (FDragVertex < 0)
            FNewVertexSegment = FindPolylineIntraPoint(p.X, p.Y);
    } else if (FMouseInteractVt.Contains(miObjectSelect)) {
        SelectPress(Shift, X, Y);
    }
    // Set after the branches because they may have moved FPress to a snapped point. Equal points
    // mean that nothing has been dragged yet.
    FCurrent = FPress;
    FDragOffset = {0, 0};
}

// An angle takes three presses: the first creates the object with two points unset, the second
// places p[1], the vertex, and the third completes it. FInsertHandle links the presses; if it no
// longer names a live angle, the press starts a new one.
void TCorvaneVect::AnglePress(TShiftState Shift, TPoint At)
{
    TCVVObject* angle = GetObj(FInsertHandle);
    if (angle == nullptr || angle->Kind != cvkANGLE || !IsLiveObject(FInsertHandle)) {
        FTemplate.Kind = cvkANGLE;
        FTemplate.AnglePoints = {TPoint{XScr2Bmp(At.X), YScr2Bmp(At.Y)}, TPoint{kUnsetAnglePoint, kUnsetAnglePoint},
                                 TPoint{kUnsetAnglePoint, kUnsetAnglePoint}};
        FTemplate.x1 = FTemplate.y1 = kUnsetBoxLow;
        FTemplate.x2 = FTemplate.y2 = kUnsetBoxHigh;
        FInsertHandle = AddVObject(FTemplate);
        UnSelAllObjects();
        Update();
        return;
    }
    std::array<TPoint, 3>& p = angle->AnglePoints;
    const int32_t next = p[1].X == kUnsetAnglePoint ? 1 : 2;
    if (Shift.Contains(ssCtrl)) {
        // Snapping is done in window pixels, so the previous point is converted from bitmap pixels
        // first. FPress takes the snapped point because HoverMove snaps the next leg against it.
        const TPoint anchor{XBmp2Scr(p[next - 1].X), YBmp2Scr(p[next - 1].Y)};
        At = Snapped(anchor, At);
        FPress = At;
    }
    p[next] = {XScr2Bmp(At.X), YScr2Bmp(At.Y)};
    if (next == 2) {
        const TPoint v = p[1];
        const int32_t hw = std::abs(v.X - std::max(p[0].X, p[2].X));
        const int32_t hh = std::abs(v.Y - std::max(p[0].Y, p[2].Y));
        angle->x1 = v.X - hw;
        angle->y1 = v.Y - hh;
        angle->x2 = v.X + hw;
        angle->y2 = v.Y + hh;
        // The template keeps this box, and FinishInsert takes its size when a later object is
        // placed by a plain click.
        FTemplate.x1 = angle->x1;
        FTemplate.y1 = angle->y1;
        FTemplate.x2 = angle->x2;
        FTemplate.y2 = angle->y2;
        // The handle is kept in h and the field cleared before the notifications go out, so the
        // angle already counts as finished and the next press begins another.
        const int32_t h = FInsertHandle;
        FInsertHandle = -1;
        AddSelObjectEx(kLastObject);
        DoVectorialChanged();
        DoNewObject(h);
        // Tells MouseUp to keep the undo step taken at this press.
        FEditChanged = true;
    }
    Update();
}

// The first press creates the polyline and later ones add points to it through FInsertHandle. With
// Ctrl a new point is snapped against the previous click, so FLastPolylineClick is read before it
// is replaced.
void TCorvaneVect::PolylinePress(TShiftState Shift, TPoint At)
{
    TCVVObject* poly = GetObj(FInsertHandle);
    if (poly != nullptr && poly->Kind == cvkPOLYLINE && IsLiveObject(FInsertHandle)) {
        if (Shift.Contains(ssCtrl))
            At = Snapped(FLastPolylineClick, At);
        FPress = At;
        FLastPolylineClick = At;
        AddPolyLinePoint(FInsertHandle, XScr2Bmp(At.X), YScr2Bmp(At.Y));
        if (FDoubleClick && FPolylineEndingMode == cvemDoubleClick)
            FinishPolyline();
        Update();
        return;
    }
    FPress = At;
    FTemplate.Kind = cvkPOLYLINE;
    FTemplate.x1 = FTemplate.y1 = kUnsetBoxLow;
    FTemplate.x2 = FTemplate.y2 = kUnsetBoxHigh;
    // The template may still hold points, and a new polyline has to start without them.
    FTemplate.PolylinePoints.clear();
    FEditChanged = true;
    FInsertHandle = AddVObject(FTemplate);
    FLastPolylineClick = At;
    AddPolyLinePoint(FInsertHandle, XScr2Bmp(At.X), YScr2Bmp(At.Y));
    UnSelAllObjects();
    Update();
}

// FInsertHandle must name a live polyline, as it is dereferenced without a check. The handle is
// cleared before the object is selected and announced.
void TCorvaneVect::FinishPolyline()
{
    const int32_t h = FInsertHandle;
    const TCVVObject& poly = *GetObj(h);
    FTemplate.x1 = poly.x1;
    FTemplate.y1 = poly.y1;
    FTemplate.x2 = poly.x2;
    FTemplate.y2 = poly.y2;
    FInsertHandle = -1;
    FInsertKind = cvkNONE;
    AddSelObject(h);
    DoVectorialChanged();
    // With automatic undo on, MouseUp then drops the step of this last press. The step kept from
    // the press that began the polyline goes back to before the whole of it.
    FEditChanged = false;
    DoNewObject(h);
}

void TCorvaneVect::SelectPress(TShiftState Shift, int32_t X, int32_t Y)
{
    if (!FDoubleClick) {
        FindSelGrip(X, Y, FGripping);
        // With the centre grip turned off, a press that finds the translation grip is treated like
        // one without a grip, so it can choose another object instead of moving the current one.
        const bool noGrip = FGripping == cvgrNone || (FGripping == cvgrTranslation && !FObjCenterGrip);
        if (noGrip && FSelectOnMouseDown) {
            FSelectionDeferred = false;
            MouseSelect(Shift.Contains(ssShift), X, Y, true);
            // Selecting may have changed which object offers a grip, so it is looked up again;
            // this lets one press both select an object and start dragging it.
            FindSelGrip(X, Y, FGripping);
        }
        // The boxes at the start of the drag serve ChangeObjectCoor for the aspect ratio and
        // GripDrag for snapping a line's end.
        if (FGripping != cvgrNone)
            for (const int32_t h : FSelection)
                if (TCVVObject* o = GetObj(h))
                    o->DragStartBox = TRect{o->x1, o->y1, o->x2, o->y2};
    } else {
        double distance = 0;
        const int32_t near = FindNearObj(XScr2Bmp(X), YScr2Bmp(Y), true, distance);
        if (near != kNoObject) {
            DoObjectDblClick(near);
            const TCVVObjectKind kind = GetObjKind(near);
            if ((kind == cvkTEXT || kind == cvkMEMO) && distance == 0) {
                const bool wasSelected = IsSelObject(near);
                // Iterates over a copy, since the notification may lead to changes in FSelection
                // that would invalidate the loop. wasSelected is read beforehand because the
                // selection is rebuilt below.
                for (const int32_t h : std::vector<int32_t>(FSelection))
                    if (h != near)
                        DoUserDeselectObject(h);
                UnSelAllObjectsNU();
                AddSelObjectEx(near);
                if (!wasSelected)
                    DoUserSelectObject(near);
                EditObjectText(near);
                Update();
            }
        }
    }
    int32_t h = -1;
    if (TCVExtendedObject* e = ExtendedAt(X, Y, h))
        e->MouseDown(mbLeft, Shift, X, Y);
}

// Move ---------------------------------------------------------------------------------------------------------------

void TCorvaneVect::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    FMousePos = TPoint{X, Y};
    // The first move after a double click just clears the flag and goes to the base view, so it
    // cannot start a drag.
    if (FDoubleClick) {
        FDoubleClick = false;
        TCorvaneView::MouseMove(Shift, X, Y);
        return;
    }
    // The hint is painted straight onto the surface, so it must come off before the base view
    // scrolls or a preview is drawn. UpdateHint deals with it again at the end.
    HintRestore();
    TCorvaneView::MouseMove(Shift, X, Y);
    const TPoint raw{X, Y};
    // A move reported at the press position is no drag, so a plain click does not set FRubberDrawn
    // or shift anything.
    if (FCaptured && raw == FPressRaw)
        return;
    FRawLast = raw;
    const TPoint clamped = ClampToPicture(raw);
    if (FCaptured) {
        // The order settles which action owns the drag: a pending insertion comes first, then a
        // grip, a vertex, a freehand polyline, and last the rubber band.
        if (FInsertKind != cvkNONE)
            InsertDrag(Shift, raw, clamped);
        else if (FGripping != cvgrNone)
            GripDrag(Shift, clamped);
        else if (FMouseInteractVt.Contains(miEditPolyline) && FDragVertex >= 0)
            VertexDrag(clamped);
        else if (FMouseInteractVt.Contains(miPutPolyLine) && FPolylineEndingMode == cvemMouseUp && FInsertHandle >= 0) {
            const TPoint p = PolylinePoint(raw);
            AddPolyLinePoint(FInsertHandle, XScr2Bmp(p.X), YScr2Bmp(p.Y));
            FLastPolylineClick = p;
            FRubberDrawn = true;
            Update();
        } else if (FMouseInteractVt.Contains(miObjectSelect) && FObjRubberBandSelect)
            RubberBandDrag(Shift, clamped);
    } else {
        HoverMove(Shift, raw);
    }
    UpdateHint(X, Y);
    UpdateObjectUnder(Shift, X, Y);
}

void TCorvaneVect::InsertDrag(TShiftState Shift, TPoint Raw, TPoint Clamped)
{
    FRubberDrawn = true;
    // Keeping both points equal sends FinishInsert down its click path, which uses the template's
    // own size.
    if (FInsertKind != cvkPOLYLINE && FInsertKind != cvkANGLE && !FTemplate.Style.Contains(cvvsSizeable)) {
        // A template of fixed size: the release places it where the mouse is.
        FPress = FCurrent = Clamped;
        return;
    }
    // Erases the old outline while FPress and FCurrent still have the values it was drawn with;
    // scrolling or the new position would change them.
    if (FPreviewShown)
        DrawInsertPreview();
    MouseMoveScroll();
    TPoint p = Clamped;
    switch (FInsertKind) {
    case cvkLINE:
    case cvkLINELABEL:
        if (FMouseInteractVt.Contains(miDragLen)) {
            p = Raw;
            SwitchMeasureHint(true);
        }
        if (Shift.Contains(ssCtrl))
            p = Snapped(FPress, p);
        break;
    case cvkBOX:
    case cvkELLIPSE:
    case cvkEXTENDED:
        if (Shift.Contains(ssCtrl)) {
            // The longer of the two displacements, with its sign, is used for both sides. From a
            // press at (100, 100) with the pointer at (140, 110), side is 40 and the corner
            // becomes (140, 140).
            const int32_t side = std::abs(p.Y - FPress.Y) < std::abs(p.X - FPress.X) ? p.X - FPress.X : p.Y - FPress.Y;
            p = {FPress.X + side, FPress.Y + side};
        }
        break;
    case cvkBITMAP:
        // The height follows from the width by the bitmap's proportions: for a 200 x 100 bitmap
        // pressed at (50, 50) and dragged to x = 150, y becomes 0.5 * 100 + 50 = 100. A missing
        // bitmap or one without width leaves the pointer's y.
        if (((Shift.Contains(ssAlt) || ForceAltKey) || FTemplate.AspectRatio) && FTemplate.BitmapIndex >= 0)
            if (TCVBitmap* b = GetObjBitmap(kTemplateObject); b != nullptr && b->GetWidth() > 0)
                p.Y =
                    qm::TruncToInt32(static_cast<double>(b->GetHeight()) / b->GetWidth() * (p.X - FPress.X) + FPress.Y);
        break;
    case cvkRULER:
        if (Shift.Contains(ssCtrl))
            p = Snapped(FPress, p);
        FCurrent = p;
        // The repaint removes the previous ruler, which drawing again would not, so it has to come
        // before the new one is drawn.
        Update();
        DrawInsertPreview();
        return;
    default:
        break;
    }
    FCurrent = p;
    DrawInsertPreview();
}

void TCorvaneVect::GripDrag(TShiftState Shift, TPoint Clamped)
{
    DoBeforeVectorialChange();
    FRubberDrawn = true;
    FGripMoved = true;
    MouseMoveScroll();
    if (Shift.Contains(ssCtrl) && !FSelection.empty() && IsLineKind(GetObjKind(FSelection[0])) &&
        (FGripping == cvgrTopLeft || FGripping == cvgrBottomRight)) {
        const TCVVObject& o = *GetObj(FSelection[0]);
        const TPoint other = FGripping == cvgrTopLeft
                                 ? TPoint{XBmp2Scr(o.DragStartBox.Right), YBmp2Scr(o.DragStartBox.Bottom)}
                                 : TPoint{XBmp2Scr(o.DragStartBox.Left), YBmp2Scr(o.DragStartBox.Top)};
        const TPoint grabbed = FGripping == cvgrTopLeft
                                   ? TPoint{XBmp2Scr(o.DragStartBox.Left), YBmp2Scr(o.DragStartBox.Top)}
                                   : TPoint{XBmp2Scr(o.DragStartBox.Right), YBmp2Scr(o.DragStartBox.Bottom)};
        // The dragged end goes where the snapped pointer is; the step is counted from the grabbed end.
        const TPoint target = Snapped(other, Clamped);
        // DragStep counts from FPress, which may be a few pixels off the end that was grabbed.
        // With the end at (100, 100), the press at (102, 101) and the target at (150, 100), this
        // gives (152, 101), a move of exactly 50 and 0 window pixels.
        Clamped = {FPress.X + target.X - grabbed.X, FPress.Y + target.Y - grabbed.Y};
    }
    FCurrent = Clamped;
    const TPoint step = DragStep(Clamped);
    bool moveAllowed = FObjMoveOutsideImage;
    if (!moveAllowed) {
        // Tested on the box around the whole selection, so its objects move together or not at
        // all. This limits translation only, not resizing.
        const TRect box = GetSelectedObjectsRect();
        moveAllowed = box.Left + step.X >= 0 && box.Top + step.Y >= 0 &&
                      box.Right + step.X < GetCVBitmap()->GetWidth() &&
                      box.Bottom + step.Y < GetCVBitmap()->GetHeight();
    }
    for (const int32_t h : std::vector<int32_t>(FSelection)) {
        TCVVObject* o = GetObj(h);
        if (o == nullptr)
            continue;
        const bool keepAspect = (Shift.Contains(ssAlt) || ForceAltKey) || o->AspectRatio;
        // The handler receives the vertical step first: applications were written against that order.
        int32_t sy = step.Y, sx = step.X;
        DoObjectMoveResize(h, FGripping, sy, sx);
        if (o->Style.Contains(cvvsSizeable)) {
            // Each grip passes the step to the edges it holds and zero to the others; the
            // arguments are left, top, right, bottom.
            switch (FGripping) {
            case cvgrTopLeft:
                ChangeObjectCoor(h, sx, sy, 0, 0, keepAspect, FGripping);
                break;
            case cvgrBottomRight:
                ChangeObjectCoor(h, 0, 0, sx, sy, keepAspect, FGripping);
                break;
            case cvgrTopRight:
                ChangeObjectCoor(h, 0, sy, sx, 0, keepAspect, FGripping);
                break;
            case cvgrBottomLeft:
                ChangeObjectCoor(h, sx, 0, 0, sy, keepAspect, FGripping);
                break;
            case cvgrLeft:
                ChangeObjectCoor(h, sx, 0, 0, 0, keepAspect, FGripping);
                break;
            case cvgrRight:
                ChangeObjectCoor(h, 0, 0, sx, 0, keepAspect, FGripping);
                break;
            case cvgrUpper:
                ChangeObjectCoor(h, 0, sy, 0, 0, keepAspect, FGripping);
                break;
            case cvgrBottom:
                ChangeObjectCoor(h, 0, 0, 0, sy, keepAspect, FGripping);
                break;
            case cvgrAngle0:
            case cvgrAngle1:
            case cvgrAngle2: {
                // The three angle grips follow one another, so their distance from cvgrAngle0 is
                // the index: cvgrAngle2 moves AnglePoints[2].
                TPoint& p = o->AnglePoints[static_cast<size_t>(FGripping - cvgrAngle0)];
                ShiftCoordinate(p.X, sx);
                ShiftCoordinate(p.Y, sy);
                break;
            }
            default:
                break;
            }
        }
        if (o->Style.Contains(cvvsMoveable) && FGripping == cvgrTranslation && moveAllowed)
            TraslateObject(h, sx, sy);
    }
    Update();
}

void TCorvaneVect::VertexDrag(TPoint Clamped)
{
    if (FSelection.size() != 1)
        return;
    TCVVObject* o = GetObj(FSelection[0]);
    if (o == nullptr || FDragVertex >= static_cast<int32_t>(o->PolylinePoints.size()))
        return;
    MouseMoveScroll();
    FCurrent = Clamped;
    const TPoint step = DragStep(Clamped);
    // The stored points are not scaled to the object's present box, so the step is divided by that
    // scale: at zx = 2, a step of 10 bitmap pixels moves the stored point by 5.
    double zx = 1, zy = 1;
    CalcZxZyPolyline(*o, zx, zy);
    // Saved before RecalcPolylineBox changes the box. The area repainted spans the old and the new
    // box, so the former outline is cleared too.
    const TRect before{o->x1, o->y1, o->x2, o->y2};
    TPoint& v = o->PolylinePoints[static_cast<size_t>(FDragVertex)];
    v.X += qm::RoundToInt32(step.X / zx);
    v.Y += qm::RoundToInt32(step.Y / zy);
    RecalcPolylineBox(*o);
    FEditChanged = true;
    FRubberDrawn = true;
    const TRect both{
        std::min(before.Left, o->x1) - kVertexRepaintMargin, std::min(before.Top, o->y1) - kVertexRepaintMargin,
        std::max(before.Right, o->x2) + kVertexRepaintMargin, std::max(before.Bottom, o->y2) + kVertexRepaintMargin};
    const TRect window{XBmp2Scr(both.Left), YBmp2Scr(both.Top), XBmp2Scr(both.Right), YBmp2Scr(both.Bottom)};
    InvalidateRect(&window);
    Update();
}

void TCorvaneVect::RubberBandDrag(TShiftState Shift, TPoint Clamped)
{
    if (FPreviewShown)
        DrawBoxInserting(FPress.X, FPress.Y, FCurrent.X, FCurrent.Y);
    MouseMoveScroll();
    FCurrent = Clamped;
    FRubberDrawn = true;
    // Without Shift the selection is rebuilt at every move, so objects the band has left are
    // dropped again. With Shift, those selected earlier stay.
    if (!Shift.Contains(ssShift))
        UnSelAllObjectsNU();
    const int32_t x1 = XScr2Bmp(std::min(FPress.X, FCurrent.X)), x2 = XScr2Bmp(std::max(FPress.X, FCurrent.X));
    const int32_t y1 = YScr2Bmp(std::min(FPress.Y, FCurrent.Y)), y2 = YScr2Bmp(std::max(FPress.Y, FCurrent.Y));
    SelInRect(kNoObject, x1, y1, x2, y2);
    if (OnSelectObject)
        OnSelectObject(this);
    // The repaint shows the grips of the new selection; the band goes over it.
    Update();
    DrawBoxInserting(FPress.X, FPress.Y, FCurrent.X, FCurrent.Y);
    FPreviewShown = true;
}

void TCorvaneVect::HoverMove(TShiftState Shift, TPoint Raw)
{
    const bool polylineOpen =
        FMouseInteractVt.Contains(miPutPolyLine) && FInsertHandle >= 0 && GetObjKind(FInsertHandle) == cvkPOLYLINE;
    const bool angleOpen =
        FMouseInteractVt.Contains(miPutAngle) && FInsertHandle >= 0 && GetObjKind(FInsertHandle) == cvkANGLE;
    if (polylineOpen) {
        // The old line is erased before scrolling and before FCurrent changes, since both alter
        // the coordinates it was drawn with.
        if (FPreviewShown)
            DrawLineInserting(FLastPolylineClick.X, FLastPolylineClick.Y, FCurrent.X, FCurrent.Y);
        MouseMoveScroll();
        FCurrent = Shift.Contains(ssCtrl) ? Snapped(FLastPolylineClick, Raw) : Raw;
        DrawLineInserting(FLastPolylineClick.X, FLastPolylineClick.Y, FCurrent.X, FCurrent.Y);
        FPreviewShown = true;
        if (FMouseInteractVt.Contains(miDragLen))
            SwitchMeasureHint(true);
    } else if (angleOpen) {
        MouseMoveScroll();
        FCurrent = Shift.Contains(ssCtrl) ? Snapped(FPress, Raw) : Raw;
        Update();
        DrawAngleInserting(FCurrent.X, FCurrent.Y);
    } else {
        double distance = 0;
        DoObjectOver(FindNearObj(XScr2Bmp(Raw.X), YScr2Bmp(Raw.Y), false, distance));
    }
    if (FMouseInteractVt.Contains(miEditPolyline)) {
        // The cursors match what ReleaseEdit does: Ctrl on a vertex removes it, and a release on a
        // segment inserts one.
        if (const int32_t v = FindPolylinePoint(Raw.X, Raw.Y); v >= 0)
            SetTempCursor(Shift.Contains(ssCtrl) ? kCursorDeleteVertex : kCursorMove);
        else if (FindPolylineIntraPoint(Raw.X, Raw.Y) >= 0)
            SetTempCursor(kCursorInsertVertex);
        else
            RestoreCursor();
    }
    if (FMouseInteractVt.Contains(miObjectSelect)) {
        TCVVGripping grip = cvgrNone;
        FindSelGrip(Raw.X, Raw.Y, grip);
        if (grip == cvgrNone)
            RestoreCursor();
        else
            SetTempCursor(GripCursor(grip));
    }
}

// HObj receives the handle of whatever object lies exactly under the point, or -1, even when the
// result is null because that object is of another kind.
TCVExtendedObject* TCorvaneVect::ExtendedAt(int32_t X, int32_t Y, int32_t& HObj)
{
    double distance = 0;
    HObj = FindObjectAt(X, Y, distance);
    if (HObj == kNoObject || distance > 0)
        HObj = -1;
    if (HObj < 0 || GetObjKind(HObj) != cvkEXTENDED)
        return nullptr;
    return GetObjExtendedObject(HObj);
}

void TCorvaneVect::UpdateObjectUnder(TShiftState Shift, int32_t X, int32_t Y)
{
    int32_t h = -1;
    TCVExtendedObject* now = ExtendedAt(X, Y, h);
    if (h != FObjectUnder) {
        // FObjectUnder may hold an object of any kind, or one deleted since the last move, so both
        // are checked before it is told the mouse has left. The leave goes out before the enter.
        if (FObjectUnder >= 0 && IsLiveObject(FObjectUnder) && GetObjKind(FObjectUnder) == cvkEXTENDED)
            if (TCVExtendedObject* before = GetObjExtendedObject(FObjectUnder))
                before->MouseLeave();
        if (now != nullptr)
            now->MouseEnter();
        FObjectUnder = h;
    }
    if (now != nullptr)
        now->MouseMove(Shift, X, Y);
}

// Release ------------------------------------------------------------------------------------------------------------

void TCorvaneVect::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCorvaneView::MouseUp(Button, Shift, X, Y);
    FDoubleClick = Shift.Contains(ssDouble);
    if (Button == mbLeft) {
        FCaptured = false;
        // An angle or a polyline built by clicks outlives the release and waits for its next
        // press. A polyline in cvemMouseUp mode is excluded, so letting go of the button ends it.
        const bool angleOpen =
            FInsertHandle >= 0 && GetObjKind(FInsertHandle) == cvkANGLE && IsLiveObject(FInsertHandle);
        const bool polylineOpen = FInsertHandle >= 0 && GetObjKind(FInsertHandle) == cvkPOLYLINE &&
                                  IsLiveObject(FInsertHandle) && FPolylineEndingMode != cvemMouseUp;
        if (!angleOpen && !polylineOpen)
            ReleaseEdit(Shift, X, Y);
    }
    // The step was saved at the press before it was known whether anything would change; without a
    // change it would be an undo that does nothing.
    if (!FEditChanged && FObjAutoUndo && GetObjUndoSaved()) {
        DropObjUndoStep();
        ClearObjUndoSaved();
    }
    int32_t h = -1;
    if (TCVExtendedObject* e = ExtendedAt(X, Y, h))
        e->MouseUp(Button, Shift, X, Y);
    UpdateHint(X, Y);
}

void TCorvaneVect::ReleaseEdit(TShiftState Shift, int32_t X, int32_t Y)
{
    const bool click = TPoint{X, Y} == FPressRaw;
    // In this mode a click without a drag inserts nothing, so a stray click leaves no object of
    // the template's size behind.
    const bool unstamp = FMouseInteractVt.Contains(miUnStampMode) && !FMouseInteractVt.Contains(miObjectSelect) &&
                         !FMouseInteractVt.Contains(miLineLen) && !FMouseInteractVt.Contains(miArea);
    if (click && unstamp) {
        FInsertKind = cvkNONE;
        return;
    }
    if (IsEditMode())
        return;
    if (FPreviewShown && FInsertKind != cvkNONE)
        DrawInsertPreview();
    // A freehand polyline arrives with FInsertKind at cvkNONE, as its object has existed since the
    // press, so it is recognised by its handle.
    if (FInsertKind != cvkNONE || (FInsertHandle >= 0 && GetObjKind(FInsertHandle) == cvkPOLYLINE)) {
        FinishInsert();
    } else {
        // A release without a drag in the selecting modes. A press on the translation grip that
        // moved nothing still counts as a click; with other grips the release ends a resize.
        const bool editClick =
            (FMouseInteractVt.Contains(miObjectSelect) || FMouseInteractVt.Contains(miEditPolyline)) &&
            FCurrent == FPress && !(FGripping != cvgrNone && (FGripMoved || FGripping != cvgrTranslation));
        if (!editClick) {
            if (FGripping != cvgrNone) {
                // Dragging an edge past its opposite leaves the box inverted, so it is put in
                // order once the drag is over. Lines and polylines are left alone, as their
                // corners carry direction or follow from points.
                for (const int32_t h : FSelection)
                    if (TCVVObject* o = GetObj(h); o != nullptr && HasFreeBox(o->Kind))
                        OrderBox(*o);
                FEditChanged = true;
                DoVectorialChanged();
            }
        } else if (!FSelectOnMouseDown || FSelectionDeferred) {
            MouseSelect(Shift.Contains(ssShift), X, Y, false);
            FSelectionDeferred = false;
        }
    }
    if (FDragVertex >= 0 && Shift.Contains(ssCtrl) && FSelection.size() == 1) {
        TCVVObject* o = GetObj(FSelection[0]);
        // Asking for more than two points leaves at least two after the removal, so a segment
        // remains.
        if (o != nullptr && o->PolylinePoints.size() > 2 &&
            FDragVertex < static_cast<int32_t>(o->PolylinePoints.size())) {
            DoBeforeVectorialChange();
            o->PolylinePoints.erase(o->PolylinePoints.begin() + FDragVertex);
            RecalcPolylineBox(*o);
            FEditChanged = true;
            DoVectorialChanged();
        }
    } else if (FDragVertex >= 0 && FEditChanged) {
        DoVectorialChanged();
    }
    if (FNewVertexSegment >= 0 && FSelection.size() == 1) {
        TCVVObject* o = GetObj(FSelection[0]);
        if (o != nullptr && FNewVertexSegment < static_cast<int32_t>(o->PolylinePoints.size())) {
            double zx = 1, zy = 1;
            CalcZxZyPolyline(*o, zx, zy);
            // Turns the release point into the polyline's stored coordinates, undoing the box's
            // offset and scale. With the base box's Left at 0, zx = 2 and x1 = 100, a bitmap x of
            // 150 becomes (150 + 0 - 100) / 2 = 25.
            const TPoint at{qm::RoundToInt32((XScr2Bmp(X) + o->PolylineBaseBox.Left * zx - o->x1) / zx),
                            qm::RoundToInt32((YScr2Bmp(Y) + o->PolylineBaseBox.Top * zy - o->y1) / zy)};
            DoBeforeVectorialChange();
            // The index after the segment's start keeps the order of the points. For the closing
            // segment of four points, 3 to 0, that is index 4, the end of the list.
            o->PolylinePoints.insert(o->PolylinePoints.begin() + FNewVertexSegment + 1, at);
            RecalcPolylineBox(*o);
            FEditChanged = true;
            DoVectorialChanged();
        }
        FNewVertexSegment = -1;
    }
    Update();
    // Cleared last, since the steps above still depend on the kind, the grip and the vertex index.
    FInsertKind = cvkNONE;
    FGripping = cvgrNone;
    FDragVertex = -1;
    if (FRubberDrawn) {
        FPreviewShown = false;
        Invalidate();
    }
    if (FMouseInteractVt.Contains(miObjectSelect)) {
        double distance = 0;
        DoObjectClick(FindObjectAt(X, Y, distance));
    }
}

void TCorvaneVect::FinishInsert()
{
    TCVVObject& t = FTemplate;
    // No drag took place, so the object gets the size of the template's last box. With a 40 x 20
    // template and a click at bitmap (100, 100), centring gives (80, 90, 120, 110); otherwise the
    // click is the top-left corner.
    if (FPress == FCurrent) {
        const int32_t w = t.x2 - t.x1, h = t.y2 - t.y1;
        const int32_t bx = XScr2Bmp(FPress.X), by = YScr2Bmp(FPress.Y);
        t.x1 = FCenterNewObjects ? bx - w / 2 : bx;
        t.y1 = FCenterNewObjects ? by - h / 2 : by;
        t.x2 = t.x1 + w;
        t.y2 = t.y1 + h;
    } else {
        // The ends are stored as dragged, not sorted, so a line keeps its direction from press to
        // release.
        t.x1 = XScr2Bmp(FPress.X);
        t.y1 = YScr2Bmp(FPress.Y);
        t.x2 = XScr2Bmp(FCurrent.X);
        t.y2 = YScr2Bmp(FCurrent.Y);
    }
    const bool freehand = FInsertHandle >= 0 && GetObjKind(FInsertHandle) == cvkPOLYLINE;
    if (freehand) {
        const TCVVObject& poly = *GetObj(FInsertHandle);
        t.x1 = poly.x1;
        t.y1 = poly.y1;
        t.x2 = poly.x2;
        t.y2 = poly.y2;
        t.Kind = cvkPOLYLINE;
    } else {
        t.Kind = FInsertKind;
    }
    // Measuring by dragging reports the length and stops before an object is added; FEditChanged
    // stays false, so MouseUp can drop the undo step.
    if (FMouseInteractVt.Contains(miDragLen)) {
        SwitchMeasureHint(false);
        if (OnDragLenEnd)
            OnDragLenEnd(this, FLastMeasured);
        return;
    }
    DoBeforeVectorialChange();
    // A freehand polyline is already among the objects, so its handle is taken over; adding the
    // template as well would make a second object.
    int32_t h = FInsertHandle;
    if (freehand)
        FInsertHandle = -1;
    else
        h = AddVObject(t);
    UnSelAllObjects();
    DoNewObject(h);
    AddSelObject(h);
    FEditChanged = true;
    // With text the editor opens at once, and DoVectorialChanged is not called from here in that
    // case.
    if (FObjEditNewText && (t.Kind == cvkTEXT || t.Kind == cvkMEMO))
        EditObjectText(h);
    else
        DoVectorialChanged();
}
