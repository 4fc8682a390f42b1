// The colour tables of 1-bit pictures: black and white ones load as 1-bit grey, any other pair as its colours.
#pragma once

#include <vector>

#include "core/base/defs.h"

namespace qm {

inline bool IsWhite(const TRGB& C)
{
    return C.r == 255 && C.g == 255 && C.b == 255;
}

inline bool IsBlack(const TRGB& C)
{
    return C.r == 0 && C.g == 0 && C.b == 0;
}

// True when the table's first two entries are black and white, in either order, or when it has fewer than two
// (no colours to keep).
inline bool IsBlackAndWhite(const std::vector<TRGB>& Map)
{
    if (Map.size() < 2)
        return true;
    return (IsBlack(Map[0]) && IsWhite(Map[1])) || (IsWhite(Map[0]) && IsBlack(Map[1]));
}

// A 1-bit bitmap's set bit is white: a table of white then black needs its bits inverted.
inline bool WhiteFirst(const std::vector<TRGB>& Map)
{
    return Map.size() >= 2 && IsWhite(Map[0]);
}

} // namespace qm
