// Shared helpers of the selection-mask tests: masks drawn as text rows, and masks built from such rows.
#pragma once

#include "core/bitmap/mask.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qm::test {

// One string per row, '#' for a nonzero pixel and '.' for a clear one.
inline std::vector<std::string> MaskRows(const TCVMask& mask)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < mask.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            row += mask.GetPixel(x, y) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// A mask of the rows' size at the given depth; '#' pixels get the value, the box is synced.
inline void MakeMask(TCVMask& mask, const std::vector<std::string>& rows, int32_t bitsPerPixel, int32_t value)
{
    mask.AllocateBits(static_cast<int32_t>(rows.at(0).size()), static_cast<int32_t>(rows.size()), bitsPerPixel);
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
                mask.SetPixel(x, y, value);
    mask.SyncRect();
}

struct TBox
{
    int32_t x1, y1, x2, y2;
    friend bool operator==(const TBox&, const TBox&) = default;
};

inline void PrintTo(const TBox& b, std::ostream* os)
{
    *os << "(" << b.x1 << ", " << b.y1 << ", " << b.x2 << ", " << b.y2 << ")";
}

inline TBox BoxOf(const TCVMask& mask)
{
    return {mask.X1, mask.Y1, mask.X2, mask.Y2};
}

inline constexpr TBox kEmptyBox{TCVMask::EmptyBoxStart, TCVMask::EmptyBoxStart, 0, 0};

} // namespace qm::test
