// Hit testing of the vector view: the distance from a point to each kind of object, the search for the object under
// the mouse, selection by a click with the user events, and the grips of selected objects (drawing and finding).
#include "core/base/geometry.h"
#include "platform/ui/pictures/picture_drawing.h"
#include "render/cv_canvas.h"
#include "vector/geometry/measure.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr double kNoDistance = 2147483647.0;
// Beyond this reach the segment routines answer their "far" constant, which need not exceed the true distance:
// no lower bound is trusted there.
constexpr double kBoundReach = 45000.0;
constexpr int32_t kGripSquare = 0;
constexpr int32_t kGripDiamond = 1;

// Kinds with a grip at each end point only.
bool HasEndGripsOnly(TCVVObjectKind Kind)
{
    return Kind == cvkLINE || Kind == cvkRULER || Kind == cvkLINELABEL;
}

// The squared distance from (X, Y) to the box grown by Margin on each side.
double SquaredDistanceToGrownBox(int32_t X, int32_t Y, const TRect& Box, double Margin)
{
    // In doubles from the start: X - Box.Right in int would overflow for a box and point at opposite ends.
    const double x = X;
    const double y = Y;
    const double dx = std::max({Box.Left - Margin - x, 0.0, x - Box.Right - Margin});
    const double dy = std::max({Box.Top - Margin - y, 0.0, y - Box.Bottom - Margin});
    return dx * dx + dy * dy;
}

// Whether every vertex lies in the base box. The extent is taken without early exit so that the loop vectorises:
// the whole-picture hit test runs this over every polyline of the picture.
bool PolylineInsideBaseBox(const TCVVObject& Obj)
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const TPoint& p : Obj.PolylinePoints) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    const TRect& base = Obj.PolylineBaseBox;
    return base.Left <= left && right <= base.Right && base.Top <= top && bottom <= base.Bottom;
}

// Whether the object's box alone shows that CalcDistPtObj cannot come below Best. Every kind's outline lies in its
// box grown by the pen (a thick outline reaches PenWidth / 2 past its centre line) and a pixel of rounding; a polyline
// only when its vertices lie in their base box, and angles and line labels reach beyond the box. Box is the object's
// ordered box, which the search has already worked out.
bool CannotBeat(const TCVVObject& Obj, const TRect& Box, int32_t X, int32_t Y, double Best)
{
    switch (Obj.Kind) {
    case cvkLINE:
    case cvkRULER:
    case cvkBOX:
    case cvkELLIPSE:
    case cvkARC:
    case cvkBITMAP:
    case cvkTEXT:
    case cvkMEMO:
    case cvkEXTENDED:
    case cvkPOLYLINE:
        break;
    default:
        return false;
    }
    const double d2 = SquaredDistanceToGrownBox(X, Y, Box, std::max(Obj.PenWidth, 0) + 2.0);
    if (d2 < Best * Best || d2 >= kBoundReach * kBoundReach)
        return false;
    return Obj.Kind != cvkPOLYLINE || PolylineInsideBaseBox(Obj);
}

// The records lie apart in memory, and the search passes over most of them after a glance at a few fields: those
// are fetched this many records ahead, so that the walk does not wait on each record in turn.
constexpr ptrdiff_t kFetchAhead = 6;

void FetchGlanceFields(const TCVVObject& Obj)
{
    __builtin_prefetch(&Obj.x1);
    __builtin_prefetch(&Obj.PenWidth);
    __builtin_prefetch(&Obj.Style);
    __builtin_prefetch(&Obj.PolylinePoints);
}

// A polyline's first vertices, once its fields have come (the glance at a polyline reads every vertex; the
// processor follows the rest of the array by itself).
void FetchVertices(const TCVVObject& Obj)
{
    if (Obj.Kind != cvkPOLYLINE || Obj.PolylinePoints.empty())
        return;
    const auto* bytes = reinterpret_cast<const char*>(Obj.PolylinePoints.data());
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
}

bool Filled(TBrushStyle Style)
{
    return Style != bsClear;
}

} // namespace

// Distances ----------------------------------------------------------------------------------------------------------

double TCorvaneVect::CalcDistPtObj(const TCVVObject& Obj, int32_t X, int32_t Y)
{
    const auto lineDistance = [&] {
        const double d = _DistPoint2Seg(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2);
        return Obj.PenWidth > 1 ? std::max(d - Obj.PenWidth / 2.0, 0.0) : d;
    };
    switch (Obj.Kind) {
    case cvkLINE:
        return lineDistance();
    case cvkLINELABEL: {
        const TRect& r = Obj.LabelRect;
        return std::min(lineDistance(), CVDist2Box(X, Y, r.Left, r.Top, r.Right, r.Bottom, true, 1));
    }
    case cvkELLIPSE:
        return CVDistPoint2Ellipse(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2, Filled(Obj.BrushStyle), Obj.PenWidth);
    case cvkARC:
        return CVDistPoint2Ellipse(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2, false, Obj.PenWidth);
    case cvkRULER:
        return _DistPoint2Seg(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2);
    case cvkPOLYLINE: {
        double zx = 1.0, zy = 1.0;
        CalcZxZyPolyline(Obj, zx, zy);
        const TPoint* points = Obj.PolylinePoints.data();
        const auto count = static_cast<int32_t>(Obj.PolylinePoints.size());
        const TRect& base = Obj.PolylineBaseBox;
        if (Obj.PolylineClosed && Filled(Obj.BrushStyle) &&
            CVISPointInPoly2(X, Y, points, count, base.Left, base.Top, Obj.x1, Obj.y1, zx, zy))
            return 0.0;
        return _DistPoint2Polyline(X, Y, points, count, base.Left, base.Top, Obj.x1, Obj.y1, zx, zy, Obj.PenWidth,
                                   Obj.PolylineClosed);
    }
    case cvkANGLE:
        return _DistPoint2Polyline(X, Y, Obj.AnglePoints.data(), qm::CountAnglePoints(Obj.AnglePoints), 0, 0, 0, 0, 1.0,
                                   1.0, Obj.PenWidth, false);
    case cvkBOX:
        return CVDist2Box(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2, Filled(Obj.BrushStyle) || FObjBoxInnerSelectable,
                          Obj.PenWidth);
    case cvkBITMAP:
    case cvkTEXT:
    case cvkMEMO:
    case cvkEXTENDED:
        return CVDist2Box(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2, true, 1);
    default:
        return -1.0;
    }
}

// The object under the mouse -----------------------------------------------------------------------------------------

int32_t TCorvaneVect::FindNearObj(int32_t X, int32_t Y, bool SelectableOnly, double& Distance)
{
    int32_t dx = 0, dy = 0, dw = 0, dh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    GetRenderRectangles(dx, dy, dw, dh, sx, sy, sw, sh);
    double best = kNoDistance;
    int32_t found = kNoObject;
    for (auto it = FZOrder.rbegin(); it != FZOrder.rend(); ++it) {
        if (FZOrder.rend() - it > kFetchAhead)
            FetchGlanceFields(*FRecords[static_cast<size_t>(it[kFetchAhead])]);
        if (FZOrder.rend() - it > kFetchAhead / 2)
            FetchVertices(*FRecords[static_cast<size_t>(it[kFetchAhead / 2])]);
        const TCVVObject& o = *FRecords[static_cast<size_t>(*it)];
        if (!o.Style.Contains(cvvsVisible) || (SelectableOnly && !o.Style.Contains(cvvsSelectable)))
            continue;
        const TRect box = qm::OrderedBox(o);
        if (box.Right < sx || box.Left >= sx + sw || box.Bottom < sy || box.Top >= sy + sh)
            continue;
        // Most objects are far from the mouse: their box alone shows they cannot beat the best so far.
        if (CannotBeat(o, box, X, Y, best))
            continue;
        const double d = CalcDistPtObj(o, X, Y);
        // An object without a kind has no outline to hit (its "distance" is -1, which would win every search).
        if (d >= 0.0 && d < best) {
            best = d;
            found = *it;
        }
    }
    if (found != kNoObject && FMaxSelectionDistance >= 0 && best > FMaxSelectionDistance * (100.0 / GetZoomX()))
        found = kNoObject;
    Distance = best;
    return found;
}

int32_t TCorvaneVect::FindObjectAt(int32_t X, int32_t Y, double& Distance)
{
    return FindNearObj(XScr2Bmp(X), YScr2Bmp(Y), false, Distance);
}

// Selection by a click -----------------------------------------------------------------------------------------------

void TCorvaneVect::MouseSelect(bool Shift, int32_t X, int32_t Y, bool AtPress)
{
    // A copy: the user events may change the selection.
    const auto deselectOthers = [this](int32_t Keep) {
        const std::vector<int32_t> selected = FSelection;
        for (const int32_t h : selected)
            if (h != Keep)
                DoUserDeselectObject(h);
    };
    double distance = 0.0;
    const int32_t d = FindNearObj(XScr2Bmp(X), YScr2Bmp(Y), true, distance);
    if (d == kNoObject) {
        if (!Shift) {
            deselectOthers(kNoObject);
            UnSelAllObjects();
        }
        return;
    }
    const bool selected = IsSelObject(d);
    if (selected && FSelectOnMouseDown && AtPress) {
        FSelectionDeferred = true;
        return;
    }
    if (!selected) {
        if (!Shift) {
            deselectOthers(kNoObject);
            UnSelAllObjectsNU();
        }
        AddSelObjectEx(d);
        DoUserSelectObject(d);
    } else if (Shift) {
        DoUserDeselectObject(d);
        UnSelObject(d);
    } else {
        deselectOthers(d);
        UnSelAllObjectsNU();
        AddSelObjectEx(d);
    }
    // The grips follow the new selection.
    Update();
}

// Grips
// ----------------------------------------------------------------------------------------------------------------

bool TCorvaneVect::InGrip(int32_t GX, int32_t GY, int32_t X, int32_t Y) const
{
    const int64_t s = FGripSize;
    return GX - s <= X && X < GX + s && GY - s <= Y && Y < GY + s;
}

bool TCorvaneVect::GripCorners(const TCVVObject& Obj, TRect& Corners)
{
    DestCorners(Obj, true, 1, GetZoomX() / 100.0, GetZoomY() / 100.0, Corners);
    int32_t dx = 0, dy = 0, dw = 0, dh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    GetRenderRectangles(dx, dy, dw, dh, sx, sy, sw, sh);
    const TRect& c = Corners;
    return std::max(c.Left, c.Right) >= dx && std::min(c.Left, c.Right) < dx + dw && std::max(c.Top, c.Bottom) >= dy &&
           std::min(c.Top, c.Bottom) < dy + dh;
}

namespace {

// The centre of the ordered window box, where the centre grip sits.
TPoint CentreOf(const TRect& Corners)
{
    const int32_t l = std::min(Corners.Left, Corners.Right), r = std::max(Corners.Left, Corners.Right);
    const int32_t t = std::min(Corners.Top, Corners.Bottom), b = std::max(Corners.Top, Corners.Bottom);
    // In 64 bits: a box across the whole coordinate range is wider than 32 bits hold.
    return {static_cast<int32_t>((int64_t{r} - l + 1) / 2 + l), static_cast<int32_t>((int64_t{b} - t + 1) / 2 + t)};
}

// The grips of a box besides its two defining corners, in the order they are tested.
struct TBoxGrip
{
    TPoint At;
    TCVVGripping Grip;
};
std::array<TBoxGrip, 6> OtherBoxGrips(const TRect& C)
{
    const auto mx = static_cast<int32_t>((int64_t{C.Left} + C.Right) / 2);
    const auto my = static_cast<int32_t>((int64_t{C.Top} + C.Bottom) / 2);
    return {{{{C.Right, C.Top}, cvgrTopRight},
             {{C.Left, C.Bottom}, cvgrBottomLeft},
             {{C.Left, my}, cvgrLeft},
             {{C.Right, my}, cvgrRight},
             {{mx, C.Top}, cvgrUpper},
             {{mx, C.Bottom}, cvgrBottom}}};
}

} // namespace

void TCorvaneVect::DrawGrip(TCanvas& Canvas, TCVCanvas& DrawCanvas, int32_t X, int32_t Y, int32_t Kind)
{
    if (FObjGripImage.HasGraphic()) {
        DrawPictureAt(Canvas, FObjGripImage, X - FObjGripImage.GetWidth() / 2, Y - FObjGripImage.GetHeight() / 2);
        return;
    }
    TCVPen& pen = *DrawCanvas.GetPen();
    pen.SetStyle(FGripPen.GetStyle());
    pen.SetMode(FGripPen.GetMode());
    pen.SetWidth(static_cast<float>(Kind == kGripDiamond ? 1 : FGripPen.GetWidth()));
    pen.SetTColor(FGripPen.GetColor());
    pen.SetTransparency(180);
    TCVBrush& brush = *DrawCanvas.GetBrush();
    brush.SetStyle(FGripBrush.GetStyle());
    brush.SetTColor(FGripBrush.GetColor());
    brush.SetTransparency(180);
    // A grip far off the window is drawn nearer, still off it, so that its corners stay in range.
    constexpr int32_t kReach = 1 << 28;
    X = std::clamp(X, -kReach, kReach);
    Y = std::clamp(Y, -kReach, kReach);
    const int32_t s = std::clamp(FGripSize, -kReach, kReach);
    if (Kind == kGripDiamond) {
        const std::array<TPoint, 4> diamond{{{X, Y - s}, {X + s, Y}, {X, Y + s}, {X - s, Y}}};
        DrawCanvas.Polygon(diamond);
    } else if (FGripShape == cvgsBox)
        DrawCanvas.Rectangle(X - s, Y - s, X + s, Y + s);
    else
        DrawCanvas.Ellipse(X - s, Y - s, X + s, Y + s);
}

void TCorvaneVect::DrawObjectGrips(TCanvas& Canvas, const TCVVObject& Obj)
{
    TRect c;
    if (!GripCorners(Obj, c))
        return;
    TCVCanvas drawCanvas(&Canvas, true, true);
    if (Obj.Style.Contains(cvvsSelectable)) {
        if (Obj.Kind == cvkANGLE) {
            for (int32_t i = 0; i < qm::CountAnglePoints(Obj.AnglePoints); ++i) {
                const TPoint& p = Obj.AnglePoints[static_cast<size_t>(i)];
                DrawGrip(Canvas, drawCanvas, XBmp2Scr(p.X), YBmp2Scr(p.Y), kGripSquare);
            }
        } else {
            DrawGrip(Canvas, drawCanvas, c.Left, c.Top, kGripSquare);
            DrawGrip(Canvas, drawCanvas, c.Right, c.Bottom, kGripSquare);
            if (!HasEndGripsOnly(Obj.Kind))
                for (const TBoxGrip& g : OtherBoxGrips(c))
                    DrawGrip(Canvas, drawCanvas, g.At.X, g.At.Y, kGripSquare);
        }
    }
    if (FObjCenterGrip) {
        const TPoint centre = CentreOf(c);
        DrawGrip(Canvas, drawCanvas, centre.X, centre.Y, kGripDiamond);
    }
}

void TCorvaneVect::DrawSelGrips(TCanvas& Canvas)
{
    // Hidden objects offer nothing to grab.
    if (FAllObjectsHidden)
        return;
    for (const int32_t h : FSelection)
        if (const TCVVObject* o = GetObj(h))
            DrawObjectGrips(Canvas, *o);
}

bool TCorvaneVect::TranslationHit(const TCVVObject& Obj, const TRect& Corners, int32_t X, int32_t Y)
{
    if (FObjCenterGrip) {
        const TPoint centre = CentreOf(Corners);
        return InGrip(centre.X, centre.Y, X, Y);
    }
    return CalcDistPtObj(Obj, XScr2Bmp(X), YScr2Bmp(Y)) < 1.0;
}

TCVVGripping TCorvaneVect::ObjectGripAt(const TCVVObject& Obj, int32_t X, int32_t Y)
{
    TRect c;
    if (!GripCorners(Obj, c))
        return cvgrNone;
    TCVVGripping grip = cvgrNone;
    if (Obj.Kind == cvkANGLE) {
        constexpr std::array<TCVVGripping, 3> kAngleGrips{cvgrAngle0, cvgrAngle1, cvgrAngle2};
        for (int32_t i = 0; i < qm::CountAnglePoints(Obj.AnglePoints) && grip == cvgrNone; ++i) {
            const TPoint& p = Obj.AnglePoints[static_cast<size_t>(i)];
            if (InGrip(XBmp2Scr(p.X), YBmp2Scr(p.Y), X, Y))
                grip = kAngleGrips[static_cast<size_t>(i)];
        }
        if (grip == cvgrNone && TranslationHit(Obj, c, X, Y))
            grip = cvgrTranslation;
    } else {
        if (InGrip(c.Left, c.Top, X, Y))
            grip = cvgrTopLeft;
        else if (InGrip(c.Right, c.Bottom, X, Y))
            grip = cvgrBottomRight;
        else if (TranslationHit(Obj, c, X, Y))
            grip = cvgrTranslation;
        // The other grips of a box win over its corners' and the translation where they overlap.
        if (!HasEndGripsOnly(Obj.Kind))
            for (const TBoxGrip& g : OtherBoxGrips(c))
                if (InGrip(g.At.X, g.At.Y, X, Y)) {
                    grip = g.Grip;
                    break;
                }
        if (Obj.Kind == cvkLINELABEL) {
            const TRect& r = Obj.LabelRect;
            if (_InRect(XScr2Bmp(X), YScr2Bmp(Y), r.Left, r.Top, r.Right, r.Bottom))
                grip = cvgrBottomRight;
        }
    }
    if (grip != cvgrNone && !Obj.Style.Contains(cvvsSizeable))
        grip = cvgrTranslation;
    return grip;
}

int32_t TCorvaneVect::FindSelGrip(int32_t X, int32_t Y, TCVVGripping& Grip)
{
    Grip = cvgrNone;
    for (size_t i = 0; i < FSelection.size(); ++i)
        if (const TCVVObject* o = GetObj(FSelection[i])) {
            Grip = ObjectGripAt(*o, X, Y);
            if (Grip != cvgrNone)
                return static_cast<int32_t>(i);
        }
    return kNoObject2;
}
