// Painting with Qt on a pixel surface, for the graphics layer's own sources (its callback takes Qt's painter).
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/dib.h"

#include <functional>

class QPainter;
class TCanvas;

namespace qm {

// Runs Draw with a painter over the surface's pixels inside Bounds (right and bottom excluded, clipped to the
// surface here), in the surface's own coordinates. Surfaces Qt cannot paint on directly are drawn on a 32-bit
// scratch whose changed pixels are stored back by the format's rule. Antialiasing starts off.
void PaintOnSurface(const TPixelSurface& Surface, const TRect& Bounds, const std::function<void(QPainter&)>& Draw);

// The same on the canvas's pixels, through the painter of the paint session open on the canvas when there is one
// (platform/gfx/canvas.h): Draw then finds the painter's state as a painter of its own has it, and whatever it
// changes is restored after it.
void PaintOnCanvas(TCanvas& Canvas, const TRect& Bounds, const std::function<void(QPainter&)>& Draw);

} // namespace qm
