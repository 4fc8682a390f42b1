// Whether the scan coder's loops take the processor's vector instructions: where it has them, unless the tests
// turn them off to hold the plain loops to the same bytes; and what those loops share.
#pragma once

#include <cstdint>

#include <immintrin.h>

namespace qm::jpeg {

bool UseVectorKernels();
void AllowVectorKernels(bool Allowed);

// Two 16-bit factors repeated across a register, A in the low half of each 32-bit lane: pair products
// (_mm256_madd_epi16) of (a, b) pairs by it give A * a + B * b in 32 bits.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PairFactors(int16_t A, int16_t B)
{
    return _mm256_set1_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(B)) << 16 | static_cast<uint16_t>(A)));
}

} // namespace qm::jpeg
