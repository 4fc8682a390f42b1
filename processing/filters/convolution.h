// Convolution of a picture with a 3x3 filter record: colour and grey pictures.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "processing/filters/filter_registry.h"

#include <cstdint>

// The formats the filter method accepts; the frame converts other pictures first.
inline constexpr TCVPixelFormatSet kApplyFilterFormats{cv24RGB};

// Filters x1 <= x < x2, y1 <= y < y2 (clipped to the picture) of a cv24RGB picture in place: every channel
// becomes clamp(|S| div d) with S the weighted sum of the 3x3 neighbourhood (no mirroring of the kernel) and d
// the divisor (0 acts as 1; a negative one gives 0). Neighbours beyond the picture's edge repeat the edge pixel;
// pixels just outside the rectangle take part unfiltered and are not changed. Sums are taken in 64 bits, so any
// weight from a filter file is safe. Progress after each row by the rectangle rule. Other formats: unchanged.
void _ApplyFilter(TCVBitmap& Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  TProgressRec& Progress);
// The same on a cv8g picture, without progress.
void _ApplyFilter8(TCVBitmap& Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
