// Morphology and noise removal: grey-level maximum, minimum, opening and closing on 24-bit pictures, two-level
// morphology and isolated-pixel removal on 1-bit pictures, and the kFill noise filter for scanned 1-bit pages.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

class TCVBitmap;
class TObject;

// The formats each routine changes; any other leaves the picture as it is.
inline constexpr TCVPixelFormatSet kMorphFilterFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kMorph1BitFormats{cv1g};
inline constexpr TCVPixelFormatSet kRemoveNoiseFormats{cv1g};

// Grey-level morphology over x1 <= x < x2, y1 <= y < y2 (clipped) with the (2 WinSize + 1)-square window,
// clamped into the rectangle. Op 0 maximum, 1 minimum, 2 opening (minimum, then maximum), 3 closing (maximum,
// then minimum); other values, and WinSize below 1, change nothing. A pixel takes the whole colour of the
// neighbour with the strictly highest (lowest) library grey, the first in scan order on ties, its own when none
// beats 0 (255). Progress after each row of each pass by the rectangle rule, halved over two passes.
void _MorphFilter(TCVBitmap& Bitmap, int32_t WinSize, int32_t Op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Two-level morphology of a whole cv1g picture with the (2 b + 1)-square window, b = WinSize div 2. Op 1
// dilation (a set pixel in the window sets the pixel), 2 erosion (fewer than WinSize x WinSize set pixels clear
// it), 3 and 4 alternate starting with dilation or erosion. The frame b + 1 pixels wide (clipped to the picture)
// is cleared first and the pixels within b of the border are not recomputed. Invert works on the complement, so
// black is the foreground and the cleared frame comes out white. A negative WinSize changes nothing. Progress
// after each row y of each iteration: trunc(y x 100 / height).
void CVmorph1bit(TCVBitmap& Bitmap, int32_t Iterations, int32_t Op, int32_t WinSize, bool Invert,
                 const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Over x1 <= x < x2, y1 <= y < y2 (clipped) of a cv1g picture: a pixel of the selected colour (black for Color
// 0, white otherwise) whose 3x3 neighbourhood inside the rectangle, itself included, holds at most MaxCount
// pixels of that colour takes the other colour. All decisions read the unchanged picture. MaxCount 0 changes
// nothing.
void _CVRemoveIsolatedPixels1Bit(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Color,
                                 int32_t MaxCount);

// kFill noise removal of a whole cv1g picture with windows k x k, k = 3 .. MaxWindow (below 3 counts as 3).
// Set pixels are ON, or the clear ones with Invert. Passes alternate between filling ON cores OFF and OFF cores
// ON, at most MaxIterations of them; the outermost rows and columns never change. Nothing changes when the fill
// tables of a window cannot be had (MaxWindow above 8) or the picture is not cv1g; without memory for the tables
// or the work, std::bad_alloc is raised with the picture as it was.
void _kf_kfill(TCVBitmap& Bitmap, bool Connectivity, bool StrictOffFill, int32_t MaxIterations, int32_t MaxWindow,
               bool Invert);

namespace qm {

// The largest window kFill builds tables for: the two tables of size k hold 2^(4(k-1)) bytes each.
inline constexpr int32_t kKFillLargestWindow = 8;

// A fill-table entry for window size k: whether a core may be filled given its perimeter Pattern (bit i set when
// perimeter position i is ON; position 0 the top-left corner, then clockwise). OnFill picks the table used when
// OFF cores are tested (filled ON), otherwise the one used when ON cores are tested (filled OFF).
bool KFillAllows(int32_t k, uint32_t Pattern, bool OnFill, bool Connectivity, bool StrictOffFill);

} // namespace qm
