// The nearest-neighbour stretch between two class-library bitmaps, drawn by the DrawDib service.
#pragma once

#include "platform/gfx/bitmap.h"

// Dest, already of its target size, takes Source's pixel format and Source stretched over it: destination pixel i
// shows source pixel floor(i * W / W2) (rows alike). Source holds 1-bit pixels (black and white) or 24-bit
// pixels; a Source of another format is drawn from a 24-bit copy.
void _CVBmpStretch(TBitmap& Source, TBitmap& Dest);
