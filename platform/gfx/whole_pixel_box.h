// Aliased box outlines and fills in solid colours written straight into a surface's rows: the common shapes of a
// redrawn view, without a painter per shape.
#pragma once

#include "platform/gfx/dib.h"

namespace qm {

struct TSmoothPen;
struct TSmoothBrush;

// Outlines the box (X, Y, Width, Height) with exactly the pixels the smooth painter's aliased stroke gives,
// when that outline is a set of whole-pixel rectangles: whole-number box, a solid pen of a whole width from 1 to
// 8 pixels (opaque when 1 pixel wide on a box 1 pixel across or flat), and a join that keeps the corners square at that
// width. Colours blend by their opacity as Qt blends them. False, changing nothing, for any other outline.
bool OutlineWholePixelBox(const TPixelSurface& Surface, const TSmoothPen& Pen, float X, float Y, float Width,
                          float Height);

// Fills the box with exactly the pixels of the smooth painter's aliased fill, for a whole-number box and a
// solid (not hatched) brush. False, changing nothing, for any other fill.
bool FillWholePixelBox(const TPixelSurface& Surface, const TSmoothBrush& Brush, float X, float Y, float Width,
                       float Height);

} // namespace qm
