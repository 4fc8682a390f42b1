// Aliased lines in a solid colour written straight into a surface's rows: the lines of a redrawn view,
// without a painter per line.
#pragma once

#include "platform/gfx/dib.h"

namespace qm {

struct TSmoothPen;

// Draws the segment (X1, Y1)-(X2, Y2) with exactly the pixels of the smooth painter's aliased stroke (flat caps),
// when that stroke is one the line rasteriser reproduces: whole-number end points a nonzero distance apart, a solid
// pen of one pixel (or thinner, which Qt draws as one) or of a whole width from 2 to 16 pixels, and the stroke
// inside the surface. Colours blend by their opacity as Qt blends them. False, changing nothing, for any other line.
bool DrawAliasedLine(const TPixelSurface& Surface, const TSmoothPen& Pen, float X1, float Y1, float X2, float Y2);

} // namespace qm
