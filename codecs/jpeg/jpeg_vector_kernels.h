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

// The 8 x 8 transposition of 16-bit values within each half.
[[gnu::target("avx2"), gnu::always_inline]] inline void Transpose(__m256i* R)
{
    const __m256i t0 = _mm256_unpacklo_epi16(R[0], R[1]), t1 = _mm256_unpackhi_epi16(R[0], R[1]);
    const __m256i t2 = _mm256_unpacklo_epi16(R[2], R[3]), t3 = _mm256_unpackhi_epi16(R[2], R[3]);
    const __m256i t4 = _mm256_unpacklo_epi16(R[4], R[5]), t5 = _mm256_unpackhi_epi16(R[4], R[5]);
    const __m256i t6 = _mm256_unpacklo_epi16(R[6], R[7]), t7 = _mm256_unpackhi_epi16(R[6], R[7]);
    const __m256i u0 = _mm256_unpacklo_epi32(t0, t2), u1 = _mm256_unpackhi_epi32(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi32(t1, t3), u3 = _mm256_unpackhi_epi32(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi32(t4, t6), u5 = _mm256_unpackhi_epi32(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi32(t5, t7), u7 = _mm256_unpackhi_epi32(t5, t7);
    R[0] = _mm256_unpacklo_epi64(u0, u4);
    R[1] = _mm256_unpackhi_epi64(u0, u4);
    R[2] = _mm256_unpacklo_epi64(u1, u5);
    R[3] = _mm256_unpackhi_epi64(u1, u5);
    R[4] = _mm256_unpacklo_epi64(u2, u6);
    R[5] = _mm256_unpackhi_epi64(u2, u6);
    R[6] = _mm256_unpacklo_epi64(u3, u7);
    R[7] = _mm256_unpackhi_epi64(u3, u7);
}

// 32-bit values (the low and the high four of each half) descaled by Bits and packed back to 16 bits.
template <int Bits>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Descaled(__m256i Lo, __m256i Hi)
{
    const __m256i round = _mm256_set1_epi32(1 << (Bits - 1));
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(Lo, round), Bits),
                              _mm256_srai_epi32(_mm256_add_epi32(Hi, round), Bits));
}

// Lo and Hi pairs times their factors (and the second pairs times theirs, added), descaled and packed.
template <int Bits>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Products(__m256i Lo, __m256i Hi, __m256i C)
{
    return Descaled<Bits>(_mm256_madd_epi16(Lo, C), _mm256_madd_epi16(Hi, C));
}

template <int Bits>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Products(__m256i Lo1, __m256i Hi1, __m256i C1, __m256i Lo2,
                                                                    __m256i Hi2, __m256i C2)
{
    return Descaled<Bits>(_mm256_add_epi32(_mm256_madd_epi16(Lo1, C1), _mm256_madd_epi16(Lo2, C2)),
                          _mm256_add_epi32(_mm256_madd_epi16(Hi1, C1), _mm256_madd_epi16(Hi2, C2)));
}

} // namespace qm::jpeg
