// Hit-testing geometry. Coordinate products are taken in 64 bits or doubles, so far-apart points give true
// distances instead of wrapped squares.
#include "core/base/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"

namespace {

constexpr double kFarSegment = 1000000.0;
constexpr double kFarShape = 2147483647.0;
constexpr int64_t kSegmentEndReach = 45001;

double Hypot(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

// The polyline transform: Zoom * (p - Origin) + Offset.
double MapCoordinate(int32_t p, int32_t origin, int32_t offset, double zoom)
{
    return zoom * (static_cast<double>(p) - origin) + offset;
}

TPoint MapRounded(const TPoint& p, int32_t originX, int32_t originY, int32_t offsetX, int32_t offsetY, double zoomX,
                  double zoomY)
{
    return {qm::RoundToInt32(MapCoordinate(p.X, originX, offsetX, zoomX)),
            qm::RoundToInt32(MapCoordinate(p.Y, originY, offsetY, zoomY))};
}

// The angle between two vectors, as CVAngle measures it.
double AngleBetween(double ax, double ay, double bx, double by)
{
    const double la = Hypot(ax, ay);
    const double lb = Hypot(bx, by);
    if (la == 0.0 || lb == 0.0)
        return 0.0;
    const double cosine = (ax * bx + ay * by) / (la * lb);
    if (std::fabs(cosine) > 1.0)
        return 0.0;
    return CVArcCos(cosine);
}

// Half the pen, as far as a thick outline reaches beyond its centre line either way; negative for a negative pen.
int32_t HalfPen(int32_t PenWidth)
{
    return PenWidth / 2;
}

// A distance to a centre line made a distance to the outline of that line drawn HalfPen thick: a point within
// half the pen of the line touches it.
double Thickened(double Distance, int32_t Half)
{
    return Half > 0 ? std::max(Distance - Half, 0.0) : Distance;
}

// Bisection for the root s > -1 of (N0 / (s + R0))^2 + (Z1 / (s + 1))^2 = 1, the point on an ellipse nearest to
// a point of the first quadrant in coordinates scaled by the minor axis. The function falls monotonically, so
// halving the bracket converges; about a hundred halvings exhaust a double's precision.
double NearestEllipseRoot(double R0, double Z0, double Z1, double G)
{
    const double n0 = R0 * Z0;
    double s0 = Z1 - 1.0;
    double s1 = G < 0.0 ? 0.0 : Hypot(n0, Z1) - 1.0;
    double s = 0.0;
    for (int32_t i = 0; i < 200; ++i) {
        s = (s0 + s1) / 2.0;
        if (s == s0 || s == s1)
            break;
        const double r0 = n0 / (s + R0), r1 = Z1 / (s + 1.0);
        const double g = r0 * r0 + r1 * r1 - 1.0;
        if (g > 0.0)
            s0 = s;
        else if (g < 0.0)
            s1 = s;
        else
            break;
    }
    return s;
}

// Distance from (Y0, Y1), both >= 0, to the ellipse of semi-axes E0 >= E1 > 0 centred on the origin: the
// nearest point is found in closed form but for one monotone root, so the cost does not depend on the size.
double DistanceToEllipseQuadrant(double E0, double E1, double Y0, double Y1)
{
    if (Y1 > 0.0) {
        if (Y0 > 0.0) {
            const double z0 = Y0 / E0, z1 = Y1 / E1;
            const double g = z0 * z0 + z1 * z1 - 1.0;
            if (g == 0.0)
                return 0.0;
            const double r0 = (E0 / E1) * (E0 / E1);
            const double s = NearestEllipseRoot(r0, z0, z1, g);
            return Hypot(r0 * Y0 / (s + r0) - Y0, Y1 / (s + 1.0) - Y1);
        }
        return std::fabs(Y1 - E1);
    }
    const double numer = E0 * Y0, denom = E0 * E0 - E1 * E1;
    if (numer < denom) {
        const double x = numer / denom;
        return Hypot(E0 * x - Y0, E1 * std::sqrt(1.0 - x * x));
    }
    return std::fabs(Y0 - E0);
}

// Distance from (Px, Py) to the ellipse of semi-axes A and B (>= 0) centred on the origin; a flat ellipse is the
// segment it collapses to.
double DistanceToEllipse(double A, double B, double Px, double Py)
{
    const double x = std::fabs(Px), y = std::fabs(Py);
    if (A == 0.0 || B == 0.0)
        return Hypot(std::max(x - A, 0.0), std::max(y - B, 0.0));
    return A >= B ? DistanceToEllipseQuadrant(A, B, x, y) : DistanceToEllipseQuadrant(B, A, y, x);
}

// Orientation of (A, B, C): +1 counter-clockwise in the maths sense, -1 the other way; collinear points give
// -1 when C lies behind A, +1 when beyond B, else 0.
int32_t Orientation(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy)
{
    // Differences of 32-bit coordinates take 33 bits, their products 66: compared exactly in 128.
    using TWide = __int128;
    const TWide d1x = bx - ax, d1y = by - ay, d2x = cx - ax, d2y = cy - ay;
    if (d1x * d2y > d1y * d2x)
        return 1;
    if (d1x * d2y < d1y * d2x)
        return -1;
    if (d1x * d2x < 0 || d1y * d2y < 0)
        return -1;
    return d1x * d1x + d1y * d1y < d2x * d2x + d2y * d2y ? 1 : 0;
}

// The even-odd crossing test of one edge from j to i.
bool EdgeCrosses(double x, double y, double xi, double yi, double xj, double yj)
{
    return ((y >= yi && y < yj) || (y >= yj && y < yi)) && x < xi + (xj - xi) * (y - yi) / (yj - yi);
}

} // namespace

bool _InRect(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    return X1 <= X && X <= X2 && Y1 <= Y && Y <= Y2;
}

bool _InRectO(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    OrdCor(X1, Y1, X2, Y2);
    return _InRect(X, Y, X1, Y1, X2, Y2);
}

bool _RectXRect(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1, int32_t BX2, int32_t BY2)
{
    return !(std::max(AX1, AX2) < BX1 || BX2 < std::min(AX1, AX2) || std::max(AY1, AY2) < BY1 ||
             BY2 < std::min(AY1, AY2));
}

int32_t _RectPRect(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1, int32_t BX2,
                   int32_t BY2)
{
    const bool inX1 = AX1 <= BX1 && BX1 <= AX2;
    const bool inX2 = AX1 <= BX2 && BX2 <= AX2;
    const bool inY1 = AY1 <= BY1 && BY1 <= AY2;
    const bool inY2 = AY1 <= BY2 && BY2 <= AY2;
    if ((inX1 != inX2 && (inY1 || inY2)) || ((inX1 || inX2) && inY1 != inY2) || (inX1 != inX2 && inY1 != inY2))
        return 1;
    if (inX1 && inX2 && inY1 && inY2)
        return 2;
    return 0;
}

void CVSetplim(TRect& Rect, int32_t X, int32_t Y)
{
    Rect.Left = std::min(Rect.Left, X);
    Rect.Right = std::max(Rect.Right, X);
    Rect.Top = std::min(Rect.Top, Y);
    Rect.Bottom = std::max(Rect.Bottom, Y);
}

double _DistPoint2Point(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    return Hypot(static_cast<double>(X2) - X1, static_cast<double>(Y2) - Y1);
}

double _DistPoint2Line(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    // Two equal points define no line; the distance to that point is the only sound answer.
    if (X1 == X2 && Y1 == Y2)
        return _DistPoint2Point(X, Y, X1, Y1);
    const double x = X, y = Y, x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    return std::fabs(x * (y1 - y2) + y * (x2 - x1) + x1 * y2 - x2 * y1) / Hypot(y1 - y2, x2 - x1);
}

double _DistPoint2Seg(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const double d1 = _DistPoint2Point(X, Y, X1, Y1);
    if (X1 == X2 && Y1 == Y2)
        return d1;
    // In doubles: across the whole coordinate range the squares pass 64 bits; below 2^26 they are exact.
    const double sx = static_cast<double>(X2) - X1, sy = static_cast<double>(Y2) - Y1;
    const double t = ((static_cast<double>(X) - X1) * sx + (static_cast<double>(Y) - Y1) * sy) / (sx * sx + sy * sy);
    if (t > 1.0) {
        if (std::llabs(int64_t{X} - X2) < kSegmentEndReach && std::llabs(int64_t{Y} - Y2) < kSegmentEndReach)
            return _DistPoint2Point(X, Y, X2, Y2);
        return kFarSegment;
    }
    if (t >= 0.0) {
        const double d = _DistPoint2Line(X, Y, X1, Y1, X2, Y2);
        return std::isfinite(d) ? d : kFarSegment;
    }
    if (std::llabs(int64_t{X1} - X) < kSegmentEndReach && std::llabs(int64_t{Y1} - Y) < kSegmentEndReach)
        return d1;
    return kFarSegment;
}

double _DistPoint2Polyline(int32_t X, int32_t Y, const TPoint* Points, int32_t PointCount, int32_t OriginX,
                           int32_t OriginY, int32_t OffsetX, int32_t OffsetY, double ZoomX, double ZoomY,
                           int32_t PenWidth, bool Closed)
{
    double result = kFarSegment;
    if (Points == nullptr || PointCount <= 0)
        return result;
    const auto map = [&](int32_t i) { return MapRounded(Points[i], OriginX, OriginY, OffsetX, OffsetY, ZoomX, ZoomY); };
    const auto segment = [&](const TPoint& a, const TPoint& b) { return _DistPoint2Seg(X, Y, a.X, a.Y, b.X, b.Y); };
    TPoint previous = map(0);
    for (int32_t i = 1; i < PointCount; ++i) {
        const TPoint current = map(i);
        result = std::min(result, segment(previous, current));
        previous = current;
    }
    if (Closed)
        result = std::min(result, segment(previous, map(0)));
    return Thickened(result, PenWidth > 1 ? HalfPen(PenWidth) : 0);
}

double CVDist2Box(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled, int32_t PenWidth)
{
    const int32_t half = HalfPen(PenWidth);
    if (half < 0)
        return kFarShape;
    if (Filled && _InRectO(X, Y, X1, Y1, X2, Y2))
        return 0.0;
    const double outline = std::min({_DistPoint2Seg(X, Y, X1, Y1, X2, Y1), _DistPoint2Seg(X, Y, X2, Y1, X2, Y2),
                                     _DistPoint2Seg(X, Y, X2, Y2, X1, Y2), _DistPoint2Seg(X, Y, X1, Y2, X1, Y1)});
    return Thickened(outline, half);
}

double CVDistPoint2Ellipse(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                           int32_t PenWidth)
{
    if (PenWidth < 0)
        return kFarShape;
    // The centre and semi-axes as the drawing takes them: half the box's sides, truncated.
    const int64_t rx = (int64_t{X2} - X1) / 2, ry = (int64_t{Y2} - Y1) / 2;
    const double a = std::fabs(static_cast<double>(rx)), b = std::fabs(static_cast<double>(ry));
    const double px = static_cast<double>(int64_t{X} - X1 - rx), py = static_cast<double>(int64_t{Y} - Y1 - ry);
    const int32_t half = HalfPen(PenWidth);
    if (Filled) {
        // Inside the outer edge of the outline is on the object; outside, whole pixels away from it.
        const double ea = a + half, eb = b + half;
        if (ea > 0.0 && eb > 0.0 && (px / ea) * (px / ea) + (py / eb) * (py / eb) <= 1.0)
            return 0.0;
        return std::trunc(Thickened(DistanceToEllipse(a, b, px, py), half));
    }
    return Thickened(DistanceToEllipse(a, b, px, py), half);
}

double CVArcCos(double X)
{
    // Both ends give 0. Values just outside [-1, 1] come from rounding and count as the end they passed.
    if (X >= 1.0 || X <= -1.0)
        return 0.0;
    return std::atan2(std::sqrt(1.0 - X * X), X);
}

double CVAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3)
{
    return AngleBetween(static_cast<double>(X2) - X1, static_cast<double>(Y2) - Y1, static_cast<double>(X3) - X2,
                        static_cast<double>(Y3) - Y2);
}

double CVAngle2(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const double dx = static_cast<double>(X2) - X1;
    const double dy = static_cast<double>(Y2) - Y1;
    constexpr double pi = std::numbers::pi;
    if (dx == 0.0)
        return dy < 0.0 ? pi / 2 : dy > 0.0 ? 3 * pi / 2 : 0.0;
    if (dy == 0.0)
        return dx < 0.0 ? pi : 0.0;
    // The angle to the horizontal, measured like CVAngle on the points (0,0), (|dx|,|dy|), (2|dx|,|dy|).
    const double theta = AngleBetween(std::fabs(dx), std::fabs(dy), std::fabs(dx), 0.0);
    if (dx > 0.0)
        return dy < 0.0 ? theta : 2 * pi - theta;
    return dy < 0.0 ? pi - theta : pi + theta;
}

double CVAngle3(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3)
{
    const auto nonZero = [](double d) { return d == 0.0 ? 1.0 : d; };
    const double a = nonZero(_DistPoint2Point(X2, Y2, X3, Y3));
    const double b = nonZero(_DistPoint2Point(X1, Y1, X3, Y3));
    const double c = nonZero(_DistPoint2Point(X1, Y1, X2, Y2));
    double angle = CVArcCos((a * a + c * c - b * b) / (2 * a * c));
    if (Orientation(X1, Y1, X2, Y2, X3, Y3) == -1)
        angle = 2 * std::numbers::pi - angle;
    return angle;
}

void CVRotatePoint(int32_t& X, int32_t& Y, double Angle, int32_t CenterX, int32_t CenterY)
{
    const double t = -Angle * std::numbers::pi / 180.0;
    const double dx = static_cast<double>(X) - CenterX;
    const double dy = static_cast<double>(Y) - CenterY;
    const double c = std::cos(t), s = std::sin(t);
    X = qm::TruncToInt32(CenterX + std::trunc(c * dx - s * dy));
    Y = qm::TruncToInt32(CenterY + std::trunc(s * dx + c * dy));
}

void CVRotatePoints(std::span<TPoint> Points, double Angle, int32_t CenterX, int32_t CenterY)
{
    for (TPoint& p : Points)
        CVRotatePoint(p.X, p.Y, Angle, CenterX, CenterY);
}

void CVBezier2D4Controls(TPoint P0, TPoint P1, TPoint P2, TPoint P3, std::span<TPoint> Points, int32_t Count)
{
    if (Count <= 0)
        return;
    const double step = 1.0 / Count;
    const size_t filled = std::min(Points.size(), static_cast<size_t>(Count));
    double t = step;
    for (size_t i = 0; i < filled; ++i) {
        const double t2 = t * t, t3 = t2 * t;
        const double b0 = 1 - 3 * t + 3 * t2 - t3;
        const double b1 = 3 * t - 6 * t2 + 3 * t3;
        const double b2 = 3 * t2 - 3 * t3;
        const double b3 = t3;
        Points[i].X = qm::RoundToInt32(b0 * P0.X + b1 * P1.X + b2 * P2.X + b3 * P3.X);
        Points[i].Y = qm::RoundToInt32(b0 * P0.Y + b1 * P1.Y + b2 * P2.Y + b3 * P3.Y);
        t += step;
    }
}

bool CVISPointInPoly(int32_t X, int32_t Y, std::span<const TPoint> Points)
{
    bool inside = false;
    for (size_t i = 0, j = Points.size() - 1; i < Points.size(); j = i++)
        if (EdgeCrosses(X, Y, Points[i].X, Points[i].Y, Points[j].X, Points[j].Y))
            inside = !inside;
    return inside;
}

bool CVISPointInPoly2(int32_t X, int32_t Y, const TPoint* Points, int32_t PointCount, int32_t OriginX, int32_t OriginY,
                      int32_t OffsetX, int32_t OffsetY, double ZoomX, double ZoomY)
{
    if (Points == nullptr || PointCount <= 0)
        return false;
    bool inside = false;
    const auto mx = [&](int32_t i) { return MapCoordinate(Points[i].X, OriginX, OffsetX, ZoomX); };
    const auto my = [&](int32_t i) { return MapCoordinate(Points[i].Y, OriginY, OffsetY, ZoomY); };
    for (int32_t i = 0, j = PointCount - 1; i < PointCount; j = i++)
        if (EdgeCrosses(X, Y, mx(i), my(i), mx(j), my(j)))
            inside = !inside;
    return inside;
}

void _CastPolySelCC(int32_t AnchorX, int32_t AnchorY, int32_t& X, int32_t& Y)
{
    const int64_t dx = int64_t{AnchorX} - X, dy = int64_t{AnchorY} - Y;
    const int64_t e = std::llabs(dx), f = std::llabs(dy);
    if (e + 30 < f) {
        X = AnchorX;
        return;
    }
    if (f < e - 30) {
        Y = AnchorY;
        return;
    }
    const int32_t g = static_cast<int32_t>(std::llabs(e - f));
    if (dx < 0 && dy < 0) {
        if (e >= f)
            Y += g;
        else
            X += g;
    } else if (dx > 0 && dy > 0) {
        if (e >= f)
            X += g;
        else
            Y += g;
    } else if (dx > 0) {
        if (e >= f)
            Y += g;
        else
            X -= g;
    } else if (dy > 0) {
        if (e >= f)
            Y -= g;
        else
            X += g;
    }
}
