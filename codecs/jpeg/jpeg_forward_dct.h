// One block's way from samples to the coefficients a baseline scan codes: the accurate integer forward DCT and
// the quantisation after it, both exactly as the JPEG library computes them, so that a picture coded here gives
// the library's bytes.
#pragma once

#include "codecs/jpeg/jpeg_library.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace qm::jpeg {

// A quantisation table as the coder divides by it. The DCT's outputs are eight times the coefficients, so each
// step is the table's value times 8; the division rounds to nearest through a 16-bit reciprocal, a correction
// added first and a shift: q = ((|v| + Correction) * Reciprocal) >> Shift. Natural (row-major) order.
struct TQuantiser
{
    std::array<uint16_t, 64> Reciprocal{};
    std::array<uint16_t, 64> Correction{};
    std::array<uint16_t, 64> Scale{}; // 2^(32 - Shift): the shift as a second high-half multiplication
    std::array<uint8_t, 64> Shift{};
};

// The divisors of a table whose values lie in 1-255 (a baseline table); false for any other.
bool MakeQuantiser(const JQUANT_TBL& Table, TQuantiser& Q);

// A block's quantised coefficients in natural (row-major) order, made ready for the coder: each one's magnitude
// bit count and the bits the data holds for it (the value when positive, its one's complement when negative, in
// that many bits), and which of them are not zero in the zigzag order the scan codes them in (bit k for the k-th),
// so that the coder visits only those.
struct TBlockCoefficients
{
    alignas(32) std::array<int16_t, 64> Values;
    alignas(32) std::array<uint16_t, 64> Size;
    alignas(32) std::array<uint16_t, 64> Bits;
    uint64_t NonZero;
};

// Fills a block's sizes, bits and mask from its coefficients.
void DescribeCoefficients(TBlockCoefficients& Block);

// A value's bit count and the bits the data holds for it: the value when positive, its one's complement when
// negative, in that many bits (none for 0).
struct TCodedValue
{
    int Size;
    uint32_t Bits;
};

inline TCodedValue CodedValue(int32_t Value)
{
    const auto magnitude = static_cast<uint32_t>(Value < 0 ? -Value : Value);
    const auto size = static_cast<int>(std::bit_width(magnitude));
    return {size, static_cast<uint32_t>(Value < 0 ? ~magnitude : magnitude) & ((1U << size) - 1U)};
}

// The coefficients of the 8 x 8 samples at Samples (rows Stride bytes apart).
void TransformBlock(const uint8_t* Samples, ptrdiff_t Stride, const TQuantiser& Q, TBlockCoefficients& Out);

// The same for two blocks, each with its own samples and table; chooses vector instructions where the processor
// has them.
void TransformBlockPair(const uint8_t* A, ptrdiff_t StrideA, const TQuantiser& QA, TBlockCoefficients& OutA,
                        const uint8_t* B, ptrdiff_t StrideB, const TQuantiser& QB, TBlockCoefficients& OutB);

} // namespace qm::jpeg
