// Little-endian words and longs in byte buffers, for the file headers the codecs build and parse.
#pragma once

#include <cstdint>

namespace qm {

inline uint16_t GetWord(const uint8_t* P)
{
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}
inline uint32_t GetLong(const uint8_t* P)
{
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}
inline void PutWord(uint8_t* P, uint32_t V)
{
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}
inline void PutLong(uint8_t* P, uint32_t V)
{
    PutWord(P, V);
    PutWord(P + 2, V >> 16);
}

} // namespace qm
