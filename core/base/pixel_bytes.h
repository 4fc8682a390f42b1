// Byte-level pixel access shared by the library's row loops: unaligned sample loads and stores, 1-bit rows
// (most significant bit first), and colours between 24 and 48 bits.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <cstring>

namespace qm {

// A sample of type T at any byte address: rows of 3- and 6-byte pixels leave most samples unaligned.
template <typename T>
T LoadAs(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void StoreAs(uint8_t* p, const T& v)
{
    std::memcpy(p, &v, sizeof v);
}

inline uint8_t BitOf(int64_t x)
{
    return static_cast<uint8_t>(0x80u >> (x & 7));
}

inline bool GetBit(const uint8_t* row, int64_t x)
{
    return (row[x >> 3] & BitOf(x)) != 0;
}

inline void PutBit(uint8_t* row, int64_t x, bool on)
{
    if (on)
        row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | BitOf(x));
    else
        row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~BitOf(x));
}

// Each 8-bit channel spread over 16 bits (x 257: 255 gives 65535).
inline TRGB48 Widen24(const TRGB& c)
{
    return TRGB48{static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257), static_cast<uint16_t>(c.b * 257)};
}

// The high byte of each 16-bit channel.
inline TRGB Narrow48(const TRGB48& c)
{
    return TRGB{static_cast<uint8_t>(c.b >> 8), static_cast<uint8_t>(c.g >> 8), static_cast<uint8_t>(c.r >> 8)};
}

} // namespace qm
