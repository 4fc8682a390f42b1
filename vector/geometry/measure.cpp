// Unit coefficients, measures as text, and the lengths, areas and centroids of selection polygons, masks and polylines.
#include "vector/geometry/measure.h"

#include "core/base/numeric.h"
#include "core/bitmap/mask.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

constexpr double kCmPerInch = 2.54;

// Units per inch.
double PerInch(TCVUnits Unit)
{
    switch (Unit) {
    case cvuKM:
        return kCmPerInch / 100000.0;
    case cvuMETERS:
        return kCmPerInch / 100.0;
    case cvuCENTIMETERS:
        return kCmPerInch;
    case cvuMILLIMETERS:
        return kCmPerInch * 10.0;
    case cvuMICRONS:
        return kCmPerInch * 10000.0;
    case cvuNANOMETERS:
        return kCmPerInch * 10000000.0;
    default:
        return 1.0;
    }
}

TRealPoint Real(const TPoint& P)
{
    return {static_cast<double>(P.X), static_cast<double>(P.Y)};
}

// The sub-polygons of a selection polygon as index ranges [first, last), breaks left out.
template <typename Visit>
void ForEachSubPolygon(std::span<const TPoint> Points, Visit&& Visit_)
{
    size_t first = 0;
    for (size_t i = 0; i <= Points.size(); ++i)
        if (i == Points.size() || IsSubPolygonBreak(Points[i])) {
            if (i > first)
                Visit_(Points.subspan(first, i - first));
            first = i + 1;
        }
}

// The signed shoelace sum of a closed outline: sum of (x[i] - x[i+1]) * (y[i+1] + y[i]).
template <typename P>
double ShoelaceSum(std::span<const P> Points)
{
    double sum = 0.0;
    for (size_t i = 0; i < Points.size(); ++i) {
        const P& a = Points[i];
        const P& b = Points[(i + 1) % Points.size()];
        sum += (static_cast<double>(a.X) - b.X) * (static_cast<double>(b.Y) + a.Y);
    }
    return sum;
}

// The area centroid of a closed outline by its cross products, truncated; (0, 0) for a cross sum of 0.
template <typename P>
TPoint OutlineCentroid(std::span<const P> Points)
{
    double crossSum = 0.0, sx = 0.0, sy = 0.0;
    for (size_t i = 0; i < Points.size(); ++i) {
        const P& prev = Points[(i + Points.size() - 1) % Points.size()];
        const P& p = Points[i];
        const double cross = static_cast<double>(prev.X) * p.Y - static_cast<double>(p.X) * prev.Y;
        crossSum += cross;
        sx += cross * (static_cast<double>(p.X) + prev.X);
        sy += cross * (static_cast<double>(p.Y) + prev.Y);
    }
    if (crossSum == 0.0)
        return {0, 0};
    return {TruncToInt32(sx / (3.0 * crossSum)), TruncToInt32(sy / (3.0 * crossSum))};
}

// Calls Visit(x, y) for every selected pixel of a non-empty 1-bit mask, the walk clipped to the mask; false when
// the mask has no selected pixels to walk.
template <typename Visit>
bool ForEachSelectedPixel(const TCVMask& Mask, Visit&& Visit_)
{
    if (Mask.IsEmpty() || Mask.GetBitsPerPixel() != 1)
        return false;
    const int32_t x1 = std::max(Mask.X1, 0), x2 = std::min(Mask.X2, Mask.GetWidth() - 1);
    const int32_t y1 = std::max(Mask.Y1, 0), y2 = std::min(Mask.Y2, Mask.GetHeight() - 1);
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            if (Mask.IsPointInside(x, y))
                Visit_(x, y);
    return true;
}

} // namespace

TUnitCoef UnitCoefficients(TCVUnits Unit, int32_t DpiX, int32_t DpiY, double Scale)
{
    if (Unit == cvuPIXELS)
        return {Scale, Scale};
    const double perInch = PerInch(Unit);
    return {perInch / DpiX * Scale, perInch / DpiY * Scale};
}

double EdgeLength(TRealPoint A, TRealPoint B, TUnitCoef Coef)
{
    const double dx = Coef.X * std::abs(B.X - A.X);
    const double dy = Coef.Y * std::abs(B.Y - A.Y);
    return std::sqrt(dx * dx + dy * dy);
}

bool IsSubPolygonBreak(const TPoint& P)
{
    return P.X == TCVMask::PolygonSeparatorX;
}

double SelectionPolygonLength(std::span<const TPoint> Points, TUnitCoef Coef, bool Closed)
{
    const size_t n = Points.size();
    if (n < 2)
        return 0.0;
    double length = 0.0;
    size_t start = 0; // the first vertex of the current sub-polygon
    size_t i = 0;
    while (i + 1 < n) {
        if (IsSubPolygonBreak(Points[i])) { // a polygon that begins with a break, or two breaks in a row
            start = ++i;
            continue;
        }
        if (IsSubPolygonBreak(Points[i + 1])) {
            length += EdgeLength(Real(Points[i]), Real(Points[start]), Coef);
            i += 2;
            start = i;
            continue;
        }
        length += EdgeLength(Real(Points[i]), Real(Points[i + 1]), Coef);
        ++i;
    }
    if (Closed && n > 2 && start < n && !IsSubPolygonBreak(Points[n - 1]))
        length += EdgeLength(Real(Points[n - 1]), Real(Points[start]), Coef);
    return length;
}

double SelectionPolygonArea(std::span<const TPoint> Points, TUnitCoef Coef)
{
    double sum = 0.0;
    ForEachSubPolygon(Points, [&](std::span<const TPoint> Sub) { sum += ShoelaceSum(Sub); });
    return std::abs(sum * Coef.X * Coef.Y) / 2.0;
}

TPoint SubPolygonCentroid(std::span<const TPoint> Points)
{
    const auto end = std::find_if(Points.begin(), Points.end(), IsSubPolygonBreak);
    return OutlineCentroid(Points.first(static_cast<size_t>(end - Points.begin())));
}

double MaskArea(const TCVMask& Mask, TUnitCoef Coef)
{
    int64_t count = 0;
    ForEachSelectedPixel(Mask, [&](int32_t, int32_t) { ++count; });
    return Coef.X * Coef.Y * static_cast<double>(count);
}

TPoint MaskCentroid(const TCVMask& Mask)
{
    int64_t count = 0, sx = 0, sy = 0;
    ForEachSelectedPixel(Mask, [&](int32_t X, int32_t Y) {
        ++count;
        sx += X;
        sy += Y;
    });
    if (count == 0)
        return {0, 0};
    // The mask's centroid is reported one pixel right of and below the pixels' own mean, the convention its
    // callers read it in.
    return {RoundToInt32(static_cast<double>(sx) / static_cast<double>(count) + 1.0),
            RoundToInt32(static_cast<double>(sy) / static_cast<double>(count) + 1.0)};
}

double PolylineLength(std::span<const TRealPoint> Points, TUnitCoef Coef)
{
    double length = 0.0;
    for (size_t i = 1; i < Points.size(); ++i)
        length += EdgeLength(Points[i - 1], Points[i], Coef);
    return length;
}

double PolylineArea(std::span<const TRealPoint> Points, TUnitCoef Coef)
{
    return std::abs(ShoelaceSum(Points)) * Coef.X * Coef.Y / 2.0;
}

TPoint PolylineCentroid(std::span<const TRealPoint> Points)
{
    return OutlineCentroid(Points);
}

int32_t CountAnglePoints(std::span<const TPoint> Points)
{
    int32_t count = 0;
    while (count < 3 && static_cast<size_t>(count) < Points.size() &&
           Points[static_cast<size_t>(count)].X != kUnsetAnglePoint)
        ++count;
    return count;
}

std::string MeasureText(double Value, int32_t Precision, int32_t Digits, std::string_view Suffix)
{
    return FloatToStrF(Value, ffFixed, Precision, Digits) + std::string(Suffix);
}

} // namespace qm
