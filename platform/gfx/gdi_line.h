// The pixels of a one-pixel line as the system draws it: far end excluded, ties to the smaller coordinate.
#pragma once

#include "platform/base/types.h"

#include <vector>

namespace qm {

// The pixels of a one-pixel-wide line from From towards To that lie inside Clip (right and bottom excluded), in
// drawing order. The line steps one pixel at a time along its longer axis and never draws To itself, so lines
// drawn end to end touch every joint once. Along the shorter axis each pixel is the nearest to the exact line;
// where the line passes exactly halfway between two pixels the one with the smaller coordinate is taken. A line
// from a point to itself has no pixels. The work follows the clipped length, not the line's.
std::vector<TPoint> GdiLinePixels(TPoint From, TPoint To, const TRect& Clip);

} // namespace qm
