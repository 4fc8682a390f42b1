// Arc geometry of the system's drawing that Qt does not share: angles measured along rays from the centre.
#pragma once

#include <cstdint>

namespace qm {

// An arc of an ellipse in degrees, counter-clockwise on screen from 3 o'clock; a sweep of 360 or more is the
// whole ellipse.
struct TArcAngles
{
    double Start = 0;
    double Sweep = 0;
};

// The system measures an elliptic arc's angles along rays from the centre; Qt takes the ellipse's parametric
// angles (x = rx cos t, y = ry sin t). The same arc in parametric angles: each end keeps its quadrant, the sweep
// its sign and its whole turns. A degenerate ellipse (a radius of 0) keeps the angles as they are.
TArcAngles ParametricArc(const TArcAngles& Radial, double RadiusX, double RadiusY);

// The system's Arc and Pie: counter-clockwise from the ray through (X3, Y3) to the ray through (X4, Y4) about
// the centre (CenterX, CenterY); when both rays coincide the arc is the whole ellipse.
TArcAngles RadialArc(double CenterX, double CenterY, double X3, double Y3, double X4, double Y4);

} // namespace qm

// Number × Numerator / Denominator with a 64-bit product, rounded to the nearest integer, halves away from zero;
// -1 when Denominator is 0 or the result does not fit in 32 bits.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);
