// The pixels of small aliased shapes, kept once Qt has drawn them. A redrawn view (a drag repaints every frame)
// draws the same arrow heads again and again, and Qt's stroker costs far more than laying remembered rows down.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/dib.h"

#include <cstdint>
#include <functional>
#include <span>

class QPainter;

namespace qm {

// What, besides the points, decides which pixels a shape lights: how it is drawn (an outline or a fill, the pen's
// width and join...), as the drawing code tells it.
struct TShapeStyle
{
    uint32_t Kind = 0;
    float Width = 0;
    uint32_t Join = 0;
};

// Draws the shape through the pixels Qt lit when it last drew the same shape (the same points relative to their
// top-left corner, the same style), or else lets Draw draw it once on a scratch mask, in opaque white on a painter
// set up as for aliased drawing and moved by whole pixels. Qt's aliased geometry moves with whole-number points by
// whole pixels, so the shape lights the same pattern wherever it lies; it is taken only when the points' box grown by
// Reach on every side lies inside the surface, as Qt clips a shape crossing an edge into a new outline. The colour
// (0xAARRGGBB) blends by its opacity as Qt blends a solid colour. False, changing nothing, for a shape not taken:
// the caller draws it through Qt.
bool DrawThroughMask(const TPixelSurface& Surface, uint32_t Argb, std::span<const TPoint> Points,
                     const TShapeStyle& Style, int32_t Reach, const std::function<void(QPainter&)>& Draw);

// Whether shapes go through masks (the default); tests compare with Qt's own drawing by turning it off.
void SetShapeMasks(bool On);

} // namespace qm
