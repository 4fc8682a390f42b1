// Polyline vertices and the points of text curves.
#include "vector/view/corvane_vect.h"

#include "core/base/numeric.h"
#include "vector/view/polyline_box.h"

#include <cmath>
#include <numbers>

namespace {

// One degree.
constexpr double kCurveStep = 0.01745329252;
// More points than a whole turn has: a phase so large that a step no longer moves t ends there.
constexpr int32_t kMaxCurvePoints = 400;

// Where V lies between the base box's sides, 0 to 1; a side without extent (one vertex, or every vertex on one
// horizontal or vertical line) puts every point in the middle of the box along it.
double UnitOffset(int32_t V, int32_t BaseFrom, int32_t BaseTo)
{
    const double extent = std::abs(static_cast<double>(BaseTo) - BaseFrom);
    return extent == 0.0 ? 0.5 : (V - static_cast<double>(BaseFrom)) / extent;
}

// Points (sin t / 2 + 0.5, cos t / 2 + 0.5) from Start to End (or back when Inverted), one degree apart; the loop
// adds a point, then stops once t has reached or passed the end.
std::vector<TDPoint> SinePoints(double Start, double End, bool Inverted)
{
    std::vector<TDPoint> points;
    const double from = Inverted ? End : Start;
    const double to = Inverted ? Start : End;
    const double step = Inverted ? -kCurveStep : kCurveStep;
    double t = from;
    for (int32_t i = 0; i < kMaxCurvePoints; ++i, t += step) {
        points.push_back({std::sin(t) / 2.0 + 0.5, std::cos(t) / 2.0 + 0.5});
        if (Inverted ? t <= to : t >= to)
            break;
    }
    return points;
}

std::vector<TDPoint> CosinePoints(double Phase)
{
    std::vector<TDPoint> points;
    double x = 0.0;
    double t = Phase + 2.0 * std::numbers::pi;
    for (int32_t i = 0; i < kMaxCurvePoints; ++i, t -= kCurveStep) {
        x += 1.0 / 360.0;
        points.push_back({x, std::cos(t) / 2.0 + 0.5});
        if (t <= Phase)
            break;
    }
    return points;
}

} // namespace

void TCorvaneVect::AddPolyLinePoint(int32_t H, int32_t X, int32_t Y)
{
    TCVVObject* o = OwningObj(H);
    if (o == nullptr)
        return;
    const TPoint p{X, Y};
    if (!o->PolylinePoints.empty() && o->PolylinePoints.back() == p)
        return;
    o->PolylinePoints.push_back(p);
    o->x1 = std::min(o->x1, X);
    o->y1 = std::min(o->y1, Y);
    o->x2 = std::max(o->x2, X);
    o->y2 = std::max(o->y2, Y);
    o->PolylineBaseBox = TRect{o->x1, o->y1, o->x2, o->y2};
}

void TCorvaneVect::SetObjPolylinePoints(int32_t H, const std::vector<TPoint>& Points)
{
    TCVVObject* o = OwningObj(H);
    if (o == nullptr)
        return;
    qm::ClearPolyline(*o);
    for (const TPoint& p : Points)
        AddPolyLinePoint(H, p.X, p.Y);
    RepaintUnlessTemplate(H);
}

bool TCorvaneVect::GetObjPolylinePoints(int32_t H, int32_t I, TPoint& Point)
{
    const TCVVObject* o = GetObj(H);
    if (o == nullptr || I < 0 || I >= static_cast<int32_t>(o->PolylinePoints.size()))
        return false;
    const TRect& base = o->PolylineBaseBox;
    const TPoint p = o->PolylinePoints[static_cast<size_t>(I)];
    double zx = 1.0, zy = 1.0;
    CalcZxZyPolyline(*o, zx, zy);
    Point.X = qm::RoundToInt32((static_cast<double>(p.X) - base.Left) * zx + o->x1);
    Point.Y = qm::RoundToInt32((static_cast<double>(p.Y) - base.Top) * zy + o->y1);
    return true;
}

int32_t TCorvaneVect::GetObjPolylinePointsCount(int32_t H)
{
    const TCVVObject* o = GetObj(H);
    return o != nullptr ? static_cast<int32_t>(o->PolylinePoints.size()) : 0;
}

void TCorvaneVect::SetObjTextCurve(int32_t H, double X, double Y)
{
    // A point that is no number could not be drawn: it is not added, as a reader would refuse it.
    if (TCVVObject* o = OwningObj(H); o != nullptr && std::isfinite(X) && std::isfinite(Y))
        o->CurvePoints.push_back({X, Y});
}

void TCorvaneVect::SetObjTextCurveShape(int32_t H, TCVTextCurve Shape, double Phase, bool Inverted)
{
    TCVVObject* o = OwningObj(H);
    if (o == nullptr)
        return;
    const double a = std::isfinite(Phase) ? Phase * std::numbers::pi / 180.0 : 0.0;
    switch (Shape) {
    case cvcEllipse:
        o->CurvePoints = SinePoints(a, a + 2.0 * std::numbers::pi, Inverted);
        break;
    case cvcArc:
        o->CurvePoints = SinePoints(a - std::numbers::pi / 2.0, a + std::numbers::pi / 2.0, Inverted);
        break;
    case cvcCosine:
        o->CurvePoints = CosinePoints(a);
        break;
    case cvcVertical:
        o->CurvePoints =
            Inverted ? std::vector<TDPoint>{{0.5, 0.0}, {0.5, 1.0}} : std::vector<TDPoint>{{0.5, 1.0}, {0.5, 0.0}};
        break;
    case cvcHorizontal:
        o->CurvePoints =
            Inverted ? std::vector<TDPoint>{{0.0, 0.5}, {1.0, 0.5}} : std::vector<TDPoint>{{1.0, 0.5}, {0.0, 0.5}};
        break;
    default:
        o->CurvePoints.clear();
        break;
    }
    RepaintUnlessTemplate(H);
}

void TCorvaneVect::SetObjTextCurveFromPolyline(int32_t H, int32_t HPoly)
{
    TCVVObject* o = OwningObj(H);
    const TCVVObject* poly = GetObj(HPoly);
    if (o == nullptr || poly == nullptr)
        return;
    const TRect& base = poly->PolylineBaseBox;
    std::vector<TDPoint> points;
    points.reserve(poly->PolylinePoints.size());
    for (const TPoint& p : poly->PolylinePoints)
        points.push_back({UnitOffset(p.X, base.Left, base.Right), UnitOffset(p.Y, base.Top, base.Bottom)});
    o->CurvePoints = std::move(points);
}
