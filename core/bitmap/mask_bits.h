// Row helpers shared by the mask's sources: 1-bit addressing (most significant bit first) and box clipping.
#pragma once

#include "core/base/pixel_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qm::mask {

using qm::BitOf;
using qm::GetBit;
using qm::PutBit;

// Sets or clears the bits x1..x2 (inclusive, x1 <= x2), whole bytes at a time between the ends.
void PutBitRange(uint8_t* row, int64_t x1, int64_t x2, bool on);

// An inclusive rectangle of mask pixels; empty when x2 < x1 or y2 < y1.
struct TSpan2D
{
    int64_t x1 = 0;
    int64_t y1 = 0;
    int64_t x2 = -1;
    int64_t y2 = -1;
    bool IsEmpty() const { return x2 < x1 || y2 < y1; }
};

// The box cut to a width x height mask; empty for the empty box.
inline TSpan2D ClipBox(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t width, int32_t height)
{
    TSpan2D r;
    r.x1 = std::max<int64_t>(X1, 0);
    r.y1 = std::max<int64_t>(Y1, 0);
    r.x2 = std::min<int64_t>(X2, int64_t{width} - 1);
    r.y2 = std::min<int64_t>(Y2, int64_t{height} - 1);
    return r;
}

} // namespace qm::mask
