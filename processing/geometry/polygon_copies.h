// Copies of the part of a class-library bitmap that lies inside a polygon, to or from another bitmap.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>

// Polygons are point lists in which a point whose X is 0xFFFFF ends one sub-polygon and starts the next; each
// sub-polygon covers the pixels whose centres it encloses by the alternate (even-odd) rule, and one with fewer
// than three points covers nothing. The polygon's box runs from the smallest to the largest x and y of its points
// (markers left out); copies take the box's far edges as exclusive, as canvas copies do. Pixels are copied as
// colours (an indexed destination stores the nearest entry of its table), and a destination pixel whose source
// lies outside the source stays as it is.

// Copies the polygon's area of Source so that the box's top-left corner lands on Target in Dest; Dest grows (never
// shrinks) to hold the copied box. Nothing happens for fewer than three points.
void _CopyPolygonToPoint(TBitmap& Source, const TPoint* Points, int32_t Count, TBitmap& Dest, TPoint Target);
// Copies the box-sized area of Source that starts at Origin into the polygon's area of Dest; Dest grows (never
// shrinks) to the box's far edges. Nothing happens for fewer than three points.
void _CopyPointToPolygon(TBitmap& Source, const TPoint* Points, int32_t Count, TBitmap& Dest, TPoint Origin);
// Draws the whole of Source at (X, Y) on Dest, only inside the polygon.
void _CopyPolygonBitmap(TBitmap& Dest, TBitmap& Source, int32_t X, int32_t Y, const TPoint* Points, int32_t Count);
