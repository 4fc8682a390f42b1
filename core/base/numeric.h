// Numeric helpers shared by the whole library: the rounding rules, powers, byte and bit order, 64-bit halves.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

// trunc toward zero into 32 bits; NaN gives 0 and values beyond the range clamp to it.
int32_t TruncToInt32(double x);

// Round to nearest with halves to the even neighbour (the library's "round"); NaN gives 0, out of range clamps.
int32_t RoundToInt32(double x);
int64_t RoundToInt64(double x);

// The same rule on doubles, without the integer conversion.
double RoundHalfEven(double x);

// A 64-bit integer held in the 32-bit range.
int32_t ClampToInt32(int64_t v);

// A double in single precision; beyond the float range it becomes an infinity of its sign, never undefined.
float ToSingle(double x);

} // namespace qm

// Powers. Where no real result exists (a negative base with a fractional exponent, 0 to a negative fractional
// power) the result is NaN or infinity: floating-point exceptions stay masked.
double CVPower(double Base, double Exponent);
double CVPower2(double Base, double Exponent);

// trunc(X), minus 1 for a negative fraction; clamped to the 32-bit range.
int32_t CVFloor(double X);

inline int32_t CVIFI(bool Condition, int32_t A, int32_t B)
{
    return Condition ? A : B;
}

inline double CVIFD(bool Condition, double A, double B)
{
    return Condition ? A : B;
}

// Byte order: the codecs pass Swap = the file is big-endian.
uint16_t CVSwapWord(uint16_t V);
int32_t CVSwapDWord(int32_t V);

inline uint16_t CVCSwapWord(uint16_t V, bool Swap)
{
    return Swap ? CVSwapWord(V) : V;
}

inline int32_t CVCSwapDWord(int32_t V, bool Swap)
{
    return Swap ? CVSwapDWord(V) : V;
}

// Bit order reversed in place: bit 0 becomes the top bit.
void ReverseBitsB(uint8_t& B);
uint32_t ReverseBits(uint32_t& V);

// 64-bit arithmetic on 32-bit halves.
bool CVAdd64(uint32_t ALow, uint32_t AHigh, uint32_t BLow, uint32_t BHigh, uint32_t& RLow, uint32_t& RHigh);
bool CVGreater64(uint32_t ALow, uint32_t AHigh, uint32_t BLow, uint32_t BHigh);
void CVMul64(uint32_t A, uint32_t B, uint32_t& Low, uint32_t& High);

// True when the processor has MMX; always false on processors other than x86.
bool CVMMXSupported();

// Fits a size into a box keeping its proportions (small sizes grow to the box); outputs untouched for an empty size.
void CVFitResample(int32_t OldWidth, int32_t OldHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t& NewWidth,
                   int32_t& NewHeight);

// Sorts any indexed collection through its callbacks (not stable); a Count below 2 makes no call.
using TCVQuickSortCompare = std::function<int32_t(int32_t I, int32_t J)>;
using TCVQuickSortSwap = std::function<void(int32_t I, int32_t J)>;
void CVQuickSort(int32_t Count, const TCVQuickSortCompare& Compare, const TCVQuickSortSwap& Swap);
