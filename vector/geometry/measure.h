// Measuring in real-world units: the units and their names, the coefficients from bitmap pixels to a unit, and the
// lengths, areas and centroids of selection polygons, masks and polylines those coefficients scale.
#pragma once

#include "platform/base/types.h"
#include "vector/objects/vector_object.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TCVMask;

namespace qm {

// The display names of the units, in the order of TCVUnits.
inline constexpr std::array<std::string_view, 8> strunits{"pixels", "inches", "km",      "mt",
                                                          "cm",     "mm",     "microns", "nanometers"};

// Units per bitmap pixel horizontally (X) and vertically (Y).
struct TUnitCoef
{
    double X = 1.0;
    double Y = 1.0;
};

// Pixels measure 1 whatever the resolution; every other unit goes through inches per pixel (1 / DPI). Both are
// multiplied by Scale. The view never holds a resolution of 0 (its setter refuses one).
TUnitCoef UnitCoefficients(TCVUnits Unit, int32_t DpiX, int32_t DpiY, double Scale);

// A point with real coordinates: polyline vertices mapped into an object's box before rounding.
struct TRealPoint
{
    double X = 0.0;
    double Y = 0.0;
};

// The length of a -> b with each axis scaled by its coefficient.
double EdgeLength(TRealPoint A, TRealPoint B, TUnitCoef Coef);

// Whether a vertex of a selection polygon separates its sub-polygons (only its x is looked at).
bool IsSubPolygonBreak(const TPoint& P);

// The outline length of a selection polygon whose sub-polygons are separated by break vertices: every sub-polygon
// closed except the last, which is closed only when Closed is set and the polygon has more than 2 vertices.
double SelectionPolygonLength(std::span<const TPoint> Points, TUnitCoef Coef, bool Closed);

// |signed shoelace sum| / 2 over every sub-polygon, each closed back to its first vertex; sub-polygons of opposite
// winding subtract.
double SelectionPolygonArea(std::span<const TPoint> Points, TUnitCoef Coef);

// The centroid of the first sub-polygon (up to the first break), each coordinate truncated; (0, 0) when its cross
// sum is 0.
TPoint SubPolygonCentroid(std::span<const TPoint> Points);

// Coef.X * Coef.Y per selected pixel of a 1-bit mask; 0 for an empty mask or one of another depth.
double MaskArea(const TCVMask& Mask, TUnitCoef Coef);

// The mean of the selected pixels of a 1-bit mask, plus one in each axis, rounded; (0, 0) for an empty mask or one
// of another depth.
TPoint MaskCentroid(const TCVMask& Mask);

// The open length of a polyline (no closing edge), the area of its closed outline, and the centroid of the closed
// outline (truncated, as SubPolygonCentroid).
double PolylineLength(std::span<const TRealPoint> Points, TUnitCoef Coef);
double PolylineArea(std::span<const TRealPoint> Points, TUnitCoef Coef);
TPoint PolylineCentroid(std::span<const TRealPoint> Points);

// A measure as the drawings show it: Digits decimals of Value rounded to Precision significant digits, with the
// user's decimal separator (FormatSettings), followed by Suffix.
std::string MeasureText(double Value, int32_t Precision, int32_t Digits, std::string_view Suffix);

// The number of leading points, at most three, that are set (their x is not kUnsetAnglePoint).
int32_t CountAnglePoints(std::span<const TPoint> Points);

} // namespace qm
