// Pixel values shared by the format conversions and the statistics: float truncation to whole levels and the
// 16-bit and float greys.
#pragma once

#include <cstdint>

namespace qm {

// trunc(Value) as a 64-bit integer. NaN, the infinities and values whose truncation does not fit 64 bits give
// 0: the only float-to-integer conversion of pixel values, so that no sample can reach an undefined conversion.
int64_t TruncSample(double Value);

// The low 8 and 16 bits of trunc(Value): float samples are not clamped, so 1.5 x 255 = 382.5 gives 126 and
// -0.1 x 255 = -25.5 gives 231.
inline uint8_t TruncLow8(double Value)
{
    return static_cast<uint8_t>(static_cast<uint64_t>(TruncSample(Value)));
}

inline uint16_t TruncLow16(double Value)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(TruncSample(Value)));
}

// (r x 257 x 212 + g x 257 x 713 + b x 257 x 75) div 1000 in unsigned 32 bits: white gives 65535.
constexpr uint16_t Grey16Of(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>((r * 257u * 212u + g * 257u * 713u + b * 257u * 75u) / 1000u);
}

// (r x 0.2126 + g x 0.7152 + b x 0.0722) / 255, stored as a single.
inline float GreyFOf(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<float>((r * 0.2126 + g * 0.7152 + b * 0.0722) / 255);
}

} // namespace qm
