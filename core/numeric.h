// Numeric helpers shared by the whole library: the rounding rules, powers, byte and bit order, 64-bit halves.
#pragma once

#include <cstdint>

namespace qm {

// trunc toward zero into 32 bits; NaN gives 0 and values beyond the range clamp to it.
int32_t TruncToInt32(double x);

// Round to nearest with halves to the even neighbour (the library's "round"); NaN gives 0, out of range clamps.
int32_t RoundToInt32(double x);
int64_t RoundToInt64(double x);

// The same rule on doubles, without the integer conversion.
double RoundHalfEven(double x);

} // namespace qm
