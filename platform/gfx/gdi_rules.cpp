// Arc geometry: ray angles to parametric angles, and the arc between two rays.
#include "platform/gfx/gdi_rules.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

// The parametric angle of the point that the ray at Angle (degrees) meets, minus Angle, in (-180, 180]. Both lie
// in the same quadrant, so the difference stays below 90 degrees and follows Angle through whole turns.
double ParametricOffset(double angle, double rx, double ry)
{
    const double r = angle / kDegrees;
    const double t = std::atan2(rx * std::sin(r), ry * std::cos(r)) * kDegrees;
    double d = std::remainder(t - angle, 360.0);
    if (d <= -180.0)
        d += 360.0;
    return d;
}

} // namespace

namespace qm {

TArcAngles ParametricArc(const TArcAngles& Radial, double RadiusX, double RadiusY)
{
    if (!(RadiusX > 0) || !(RadiusY > 0))
        return Radial;
    const double start = Radial.Start + ParametricOffset(Radial.Start, RadiusX, RadiusY);
    if (std::fabs(Radial.Sweep) >= 360.0)
        return {start, Radial.Sweep};
    const double end = Radial.Start + Radial.Sweep;
    return {start, end + ParametricOffset(end, RadiusX, RadiusY) - start};
}

TArcAngles RadialArc(double CenterX, double CenterY, double X3, double Y3, double X4, double Y4)
{
    // Screen y grows downwards; counter-clockwise on screen is the mathematical sense with y flipped.
    const double start = std::atan2(CenterY - Y3, X3 - CenterX) * kDegrees;
    const double end = std::atan2(CenterY - Y4, X4 - CenterX) * kDegrees;
    double sweep = std::fmod(end - start + 720.0, 360.0);
    if (sweep <= 0)
        sweep = 360.0;
    return {start, sweep};
}

} // namespace qm

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator)
{
    if (Denominator == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(Number) * Numerator;
    const bool negative = (product < 0) != (Denominator < 0);
    const uint64_t p = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    const uint64_t d = Denominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(Denominator))
                                       : static_cast<uint64_t>(Denominator);
    const uint64_t q = (p + d / 2) / d;
    if (q > (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1))
        return -1;
    return negative ? static_cast<int32_t>(0 - static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}
