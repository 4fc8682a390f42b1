// Channels stored in fewer than 8 bits (5-5-5 and 5-6-5 pixels) widened to bytes.
#pragma once

#include <cstdint>

namespace qm {

// Value, of Bits bits (1 to 8), widened to 0 .. 255 by repeating its bits below themselves: all bits set give
// 255 and none 0, and the steps between stay even (5 bits: 31 gives 255, 16 gives 132).
constexpr uint8_t WidenChannel(uint32_t Value, int32_t Bits)
{
    uint32_t out = 0;
    for (int32_t top = 8 - Bits; top > -Bits; top -= Bits)
        out |= top >= 0 ? Value << top : Value >> -top;
    return static_cast<uint8_t>(out);
}

} // namespace qm
