// Exact geometric edits: mirroring, quarter turns, and the rectangles the automatic crops and the visible-area
// search find. The component's crop, canvas-size and tiling methods build on them (corvane_proc_geometry.cpp).
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cstdint>

class TCVBitmap;

enum TFlipDir : uint8_t
{
    fdHorizontal, // left and right swap
    fdVertical,   // top and bottom swap
};

// Mirrors the bitmap and its alpha channel in place. Every format is mirrored; a 1-bit row whose width is not a
// multiple of 8 keeps its filler bits out of the picture.
void _FlipEx(TCVBitmap& Bitmap, TFlipDir Dir);

// Quarter turns into Dest (H x W, Source's format and palette); Source is not changed. _Rot90Ex turns
// counter-clockwise, _Rot90oEx clockwise. They take pixels of 3 bytes, the "8" twins pixels of 1 byte; any other
// Source is refused (false, Dest untouched).
bool _Rot90Ex(TCVBitmap& Source, TCVBitmap& Dest);
bool _Rot90oEx(TCVBitmap& Source, TCVBitmap& Dest);
bool _Rot90Ex8(TCVBitmap& Source, TCVBitmap& Dest);
bool _Rot90oEx8(TCVBitmap& Source, TCVBitmap& Dest);

// The inclusive rectangle inside the border whose columns and rows have sums close to the picture's mean
// (within the mean divided by Tolerance). Tolerance of 0 or less, or a picture under 2 pixels wide or high,
// gives the whole picture. May be empty or inverted when no column or row pair qualifies.
TRect CVAutoCrop2(TCVBitmap& Bitmap, int32_t Tolerance);

// The inclusive rectangle of the columns and rows holding a non-zero alpha value; the whole picture when there is
// no alpha channel, (W, H, -1, -1) when every pixel is transparent.
TRect CVGetVisibleArea(TCVBitmap& Bitmap);

namespace qm {

// The pixel moves of exact turns, for pictures whose pixels are whole bytes (1 to 6); Dest is allocated by the
// caller in Source's format, H x W for a quarter turn (counter-clockwise unless Clockwise) and W x H for a half
// turn, and every pixel of it is written.
void TurnPixels(TCVBitmap& Source, TCVBitmap& Dest, bool Clockwise);
void HalfTurnPixels(TCVBitmap& Source, TCVBitmap& Dest);

} // namespace qm
