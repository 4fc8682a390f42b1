// The area a routine works on: the half-open rectangle it is given, clipped to the picture and made inclusive.
#pragma once

#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <cstdint>

namespace qm {

struct TRoutineArea
{
    int32_t X1;
    int32_t Y1;
    int32_t LastCol;
    int32_t LastRow;
};

// x1 <= x < x2, y1 <= y < y2 within the picture, as first and last column and row; false when nothing is left.
inline bool ClipRoutineArea(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRoutineArea& Area)
{
    Area = {std::max(x1, 0), std::max(y1, 0), std::min(x2, Bitmap.GetWidth()) - 1,
            std::min(y2, Bitmap.GetHeight()) - 1};
    return !Bitmap.IsEmpty() && Area.X1 <= Area.LastCol && Area.Y1 <= Area.LastRow;
}

} // namespace qm
