/*
 * Turns a row of Y, Cb and Cr samples into interleaved blue, green and red bytes, bringing the
 * chroma to the pixels' resolution on the way. MakePixelRow lets an AVX2 kernel take the row in
 * blocks of 32 pixels, and a scalar loop finishes from the pixel where the kernel stopped. Both
 * paths go through the same stages: chroma filter, fixed-point weights, clamping, storing. A
 * single row can come from both, so their filters and roundings must agree to the bit, or a seam
 * would show where they meet. No state is kept between calls.
 */
#include "codecs/jpeg/jpeg_pixel_rows.h"

#include "codecs/jpeg/jpeg_vector_kernels.h"

#include <algorithm>

#include <immintrin.h>

namespace qm::jpeg {

namespace {

// The weights of the conversion in 16 fraction bits: red from Cr, blue from Cb, green from both (negative).
constexpr int32_t kRedFromCr = 91881;
constexpr int32_t kBlueFromCb = 116130;
constexpr int32_t kGreenFromCb = 22554;
constexpr int32_t kGreenFromCr = 46802;
// One half in 16 fraction bits: added before the shift by 16, it makes the result round to nearest
// instead of down.
constexpr int32_t kHalf = 1 << 15;
// Chroma is stored offset by 128, so a sample of 128 adds nothing and the pixel comes out grey at
// its Y value.
constexpr int kCentre = 128;

// The chroma sample of pixel X.
int ChromaAt(TChromaSampling Sampling, TChromaRow Row, int X)
{
    const uint8_t* n = Row.Near;
    const int j = X >> 1;
    switch (Sampling) {
    case TChromaSampling::Full:
        return n[X];
    case TChromaSampling::Repeated:
        return n[j];
    case TChromaSampling::HalfAcross:
        // An odd pixel leans towards the next sample and an even one towards the previous, with
        // different rounding so that ties do not all go the same way. With a near sample of 100
        // and a neighbour of 102 the exact value is 100.5: odd gives 404 >> 2 = 101, even gives
        // 403 >> 2 = 100.
        return X & 1 ? (3 * n[j] + n[j + 1] + 2) >> 2 : (3 * n[j] + n[j - 1] + 1) >> 2;
    case TChromaSampling::HalfBoth: {
        const auto column = [&](int I) { return 3 * n[I] + Row.Far[I]; };
        // The weights are 9, 3, 3 and 1 sixteenths: both steps are summed before the one shift,
        // since rounding after the vertical step would change results.
        return X & 1 ? (3 * column(j) + column(j + 1) + 7) >> 4 : (3 * column(j) + column(j - 1) + 8) >> 4;
    }
    }
    return 0;
}

uint8_t Clamped(int32_t X)
{
    return static_cast<uint8_t>(std::clamp(X, 0, 255));
}

// X stays the index in the whole row, not an offset from From, because its parity selects the
// chroma neighbour.
void MakePixelsScalar(TChromaSampling Sampling, const uint8_t* Y, TChromaRow Cb, TChromaRow Cr, int From, int To,
                      uint8_t* Bgr)
{
    for (int x = From; x < To; ++x) {
        const int32_t y = Y[x];
        const int32_t cb = ChromaAt(Sampling, Cb, x) - kCentre;
        const int32_t cr = ChromaAt(Sampling, Cr, x) - kCentre;
        uint8_t* out = Bgr + 3 * x;
        // The shift rounds negative values down as well: cb = -128 gives -14831872 >> 16 = -227,
        // so y = 100 becomes -127 and is clamped to 0.
        out[0] = Clamped(y + ((kBlueFromCb * cb + kHalf) >> 16));
        // Both products are summed before the single rounding; rounding them apart could differ by
        // one from the vector path.
        out[1] = Clamped(y + ((-kGreenFromCb * cb - kGreenFromCr * cr + kHalf) >> 16));
        out[2] = Clamped(y + ((kRedFromCr * cr + kHalf) >> 16));
    }
}

// ------------------------------------------------------------------------------------------------------ AVX2

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Widened(const uint8_t* P)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
}

// Three times the near row plus the far row, for the 16 chroma samples from J: the filter down.
// Three times X (two additions, cheaper than a multiplication).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Thrice(__m256i X)
{
    return _mm256_add_epi16(X, _mm256_add_epi16(X, X));
}

// A sum reaches at most 4 * 255 = 1020, and the full filter 16 * 255 + 8 = 4088, so 16-bit lanes
// cannot overflow.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i ColumnSums(TChromaRow Row, int J)
{
    return _mm256_add_epi16(Thrice(Widened(Row.Near + J)), Widened(Row.Far + J));
}

// The chroma of 32 pixels (in two registers of 16) from the 16 chroma samples from J.
template <TChromaSampling Sampling>
[[gnu::target("avx2"), gnu::always_inline]] inline void Chroma32(TChromaRow Row, int J, __m256i& First, __m256i& Second)
{
    if constexpr (Sampling == TChromaSampling::Full) {
        // Full sampling has a sample per pixel, so the halved index J is doubled back to the pixel
        // index.
        First = Widened(Row.Near + 2 * J);
        Second = Widened(Row.Near + 2 * J + 16);
        return;
    }
    __m256i even, odd;
    if constexpr (Sampling == TChromaSampling::Repeated) {
        even = odd = Widened(Row.Near + J);
    } else if constexpr (Sampling == TChromaSampling::HalfAcross) {
        const __m256i three = Thrice(Widened(Row.Near + J));
        even = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(three, Widened(Row.Near + J - 1)), _mm256_set1_epi16(1)), 2);
        odd = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(three, Widened(Row.Near + J + 1)), _mm256_set1_epi16(2)), 2);
    } else {
        const __m256i here = Thrice(ColumnSums(Row, J));
        even = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(here, ColumnSums(Row, J - 1)), _mm256_set1_epi16(8)),
                                 4);
        odd = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(here, ColumnSums(Row, J + 1)), _mm256_set1_epi16(7)),
                                4);
    }
    // Unpacking works within 128-bit halves: lo gets pixels 0-7 and 16-23, hi gets 8-15 and 24-31.
    // The permutes put them back in pixel order.
    const __m256i lo = _mm256_unpacklo_epi16(even, odd), hi = _mm256_unpackhi_epi16(even, odd);
    First = _mm256_permute2x128_si256(lo, hi, 0x20);
    Second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

// (A * X + B * 2 + C) >> 16 for 16 values X, through pair products.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Weighted(__m256i X, __m256i Other, __m256i Factors,
                                                                    __m256i Rounding)
{
    // The unpack and the later pack both work within 128-bit halves, so the values come back in
    // their original order.
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(X, Other), Factors), Rounding);
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(X, Other), Factors), Rounding);
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
}

// Blue, green and red of 16 pixels (16-bit), each weight split into a whole part and a pair product that fits
// 16 bits.
[[gnu::target("avx2"), gnu::always_inline]] inline void Colour16(__m256i Y, __m256i Cb, __m256i Cr, __m256i& B,
                                                                 __m256i& G, __m256i& R)
{
    const __m256i centre = _mm256_set1_epi16(kCentre);
    const __m256i cb = _mm256_sub_epi16(Cb, centre), cr = _mm256_sub_epi16(Cr, centre);
    // The rounding half, 32768, does not fit a signed 16-bit factor, so blue and red pair 16384
    // with the constant two. Whole parts added outside the shift leave the result exact: for cb =
    // 100, 200 + (-1461432 >> 16) = 200 - 23 = 177, as the scalar 11645768 >> 16 gives.
    const __m256i two = _mm256_set1_epi16(2), none = _mm256_setzero_si256();
    // 116130 = 2 * 65536 - 14942; 91881 = 65536 + 26345; -46802 = -65536 + 18734.
    B = _mm256_add_epi16(_mm256_add_epi16(Y, _mm256_add_epi16(cb, cb)),
                         Weighted(cb, two, PairFactors(kBlueFromCb - 2 * 65536, kHalf / 2), none));
    R = _mm256_add_epi16(_mm256_add_epi16(Y, cr), Weighted(cr, two, PairFactors(kRedFromCr - 65536, kHalf / 2), none));
    // Here cb and cr fill both places of the pair, so the half comes in through the 32-bit
    // Rounding argument.
    G = _mm256_sub_epi16(_mm256_add_epi16(Y, Weighted(cb, cr, PairFactors(-kGreenFromCb, 65536 - kGreenFromCr),
                                                      _mm256_set1_epi32(kHalf))),
                         cr);
}

// 32 samples of two 16-bit registers as bytes (clamped), in order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Bytes(__m256i First, __m256i Second)
{
    // The pack saturates to 0-255, which does the clamping, but interleaves the halves of its
    // inputs; 0xD8 swaps the middle two quarters back.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(First, Second), 0xD8);
}

// For each third of 16 interleaved pixels and each channel, where its bytes come from (-1: none).
struct TInterleave
{
    // The alignment is required by the aligned loads in StoreBgr.
    alignas(32) int8_t Shuffle[3][3][32];
};

constexpr TInterleave MakeInterleave()
{
    TInterleave t{};
    for (int third = 0; third < 3; ++third)
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 32; ++i) {
                // The output byte's position among the 48 of 16 pixels. Byte 16, for instance, is
                // channel 1 (green) of pixel 5. Using i % 16 repeats the mask in both halves, as
                // the shuffle cannot cross them.
                const int at = third * 16 + i % 16;
                t.Shuffle[third][channel][i] = static_cast<int8_t>(at % 3 == channel ? at / 3 : -1);
            }
    return t;
}

constexpr TInterleave kInterleave = MakeInterleave();

// 32 pixels' blue, green and red bytes stored as 96 interleaved bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreBgr(__m256i B, __m256i G, __m256i R, uint8_t* Out)
{
    __m256i thirds[3];
    for (int third = 0; third < 3; ++third) {
        const auto* masks = reinterpret_cast<const __m256i*>(kInterleave.Shuffle[third]);
        // A mask byte of -1 yields zero, so the three shuffled channels fill disjoint positions
        // and can be merged with OR.
        thirds[third] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(B, _mm256_load_si256(masks)),
                                                        _mm256_shuffle_epi8(G, _mm256_load_si256(masks + 1))),
                                        _mm256_shuffle_epi8(R, _mm256_load_si256(masks + 2)));
    }
    // Each register's low half holds a third of the first 16 pixels, its high half of the next 16.
    auto* out = reinterpret_cast<__m256i*>(Out);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(thirds[0], thirds[1], 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(thirds[2], thirds[0], 0x30));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(thirds[1], thirds[2], 0x31));
}

template <TChromaSampling Sampling>
[[gnu::target("avx2")]] int MakePixelsAvx2(const uint8_t* Y, TChromaRow Cb, TChromaRow Cr, int Width, uint8_t* Bgr)
{
    int x = 0;
    // Whole blocks only, so no byte is stored past the row's pixels: a width of 100 stops at 96
    // and leaves four to the scalar loop.
    for (; x + 32 <= Width; x += 32) {
        __m256i cb[2], cr[2], b[2], g[2], r[2];
        Chroma32<Sampling>(Cb, x / 2, cb[0], cb[1]);
        Chroma32<Sampling>(Cr, x / 2, cr[0], cr[1]);
        for (int half = 0; half < 2; ++half)
            Colour16(Widened(Y + x + 16 * half), cb[half], cr[half], b[half], g[half], r[half]);
        StoreBgr(Bytes(b[0], b[1]), Bytes(g[0], g[1]), Bytes(r[0], r[1]), Bgr + 3 * x);
    }
    return x;
}

} // namespace

void MakePixelRow(TChromaSampling Sampling, const uint8_t* Y, TChromaRow Cb, TChromaRow Cr, int Width, uint8_t* Bgr)
{
    int done = 0;
    // The kernels need AVX2 and must stay behind this check. Without it done remains 0 and the
    // scalar loop makes the whole row.
    if (UseVectorKernels()) {
        switch (Sampling) {
        case TChromaSampling::Full:
            done = MakePixelsAvx2<TChromaSampling::Full>(Y, Cb, Cr, Width, Bgr);
            break;
        case TChromaSampling::Repeated:
            done = MakePixelsAvx2<TChromaSampling::Repeated>(Y, Cb, Cr, Width, Bgr);
            break;
        case TChromaSampling::HalfAcross:
            done = MakePixelsAvx2<TChromaSampling::HalfAcross>(Y, Cb, Cr, Width, Bgr);
            break;
        case TChromaSampling::HalfBoth:
            done = MakePixelsAvx2<TChromaSampling::HalfBoth>(Y, Cb, Cr, Width, Bgr);
            break;
        }
    }
    MakePixelsScalar(Sampling, Y, Cb, Cr, done, Width, Bgr);
}

} // namespace qm::jpeg
