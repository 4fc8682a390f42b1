#include "codecs/jpeg/jpeg_colour_rows.h"

#include "codecs/jpeg/jpeg_vector_kernels.h"

#include <array>
#include <cstddef>

#include <immintrin.h>

namespace qm::jpeg {

namespace {

// The library's weights, with 16 fraction bits; Cb and Cr round with one less than a half, so that 255 stays the
// largest value.
constexpr int32_t kYR = 19595, kYG = 38470, kYB = 7471;
constexpr int32_t kCbR = 11059, kCbG = 21709;
constexpr int32_t kCrG = 27439, kCrB = 5329;
constexpr int32_t kHalf = 1 << 15;
constexpr int32_t kChromaOffset = (128 << 16) + kHalf - 1;

void ConvertRowScalar(const uint8_t* Bgr, int Width, uint8_t* Y, uint8_t* Cb, uint8_t* Cr)
{
    for (int x = 0; x < Width; ++x, Bgr += 3) {
        const int32_t b = Bgr[0], g = Bgr[1], r = Bgr[2];
        Y[x] = static_cast<uint8_t>((kYR * r + kYG * g + kYB * b + kHalf) >> 16);
        Cb[x] = static_cast<uint8_t>((-kCbR * r - kCbG * g + kHalf * b + kChromaOffset) >> 16);
        Cr[x] = static_cast<uint8_t>((kHalf * r - kCrG * g - kCrB * b + kChromaOffset) >> 16);
    }
}

// ------------------------------------------------------------------------------------------------------ AVX2
// Eight pixels a step: each half of a register takes four pixels (12 bytes), spread by byte shuffles into 16-bit
// (R, G) and (B, G) pairs for pair products. The weights over 32767 are split or negated: G's weight in Y as two
// products, the weight 2^15 of B in Cb and of R in Cr as -2^15 subtracted.

// The byte shuffle that takes byte First (then Second, if not -1) of each of four 3-byte pixels into 16-bit or
// 32-bit lanes, the same in both halves.
struct TSpread
{
    alignas(32) std::array<int8_t, 32> Bytes;
};

constexpr TSpread MakeSpread(int First, int Second)
{
    TSpread s{};
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 4; ++i) {
            const auto at = static_cast<size_t>(half * 16 + i * 4);
            s.Bytes[at] = static_cast<int8_t>(3 * i + First);
            s.Bytes[at + 1] = -1;
            s.Bytes[at + 2] = static_cast<int8_t>(Second < 0 ? -1 : 3 * i + Second);
            s.Bytes[at + 3] = -1;
        }
    return s;
}

constexpr TSpread kRG = MakeSpread(2, 1), kBG = MakeSpread(0, 1);

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Shuffled(__m256i Pixels, const TSpread& Spread)
{
    return _mm256_shuffle_epi8(Pixels, _mm256_load_si256(reinterpret_cast<const __m256i*>(Spread.Bytes.data())));
}

// Y, Cb and Cr of eight pixels as 32-bit values, in pixel order across the halves.
struct TEight
{
    __m256i Y, Cb, Cr;
};

[[gnu::target("avx2"), gnu::always_inline]] inline TEight ConvertEight(const uint8_t* P)
{
    const __m256i pixels =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 12)), 1);
    const __m256i pairsRG = Shuffled(pixels, kRG);
    const __m256i pairsBG = Shuffled(pixels, kBG);
    const __m256i offset = _mm256_set1_epi32(kChromaOffset);
    const __m256i y = _mm256_add_epi32(_mm256_madd_epi16(pairsRG, PairFactors(kYR, kYG - (1 << 14))),
                                       _mm256_madd_epi16(pairsBG, PairFactors(kYB, 1 << 14)));
    // The weight 2^15 of B in Cb and of R in Cr is taken as -2^15 and subtracted.
    const __m256i cb = _mm256_sub_epi32(_mm256_madd_epi16(pairsRG, PairFactors(-kCbR, -kCbG)),
                                        _mm256_madd_epi16(pairsBG, PairFactors(-kHalf, 0)));
    const __m256i cr = _mm256_sub_epi32(_mm256_madd_epi16(pairsBG, PairFactors(-kCrB, 0)),
                                        _mm256_madd_epi16(pairsRG, PairFactors(-kHalf, kCrG)));
    return {_mm256_srli_epi32(_mm256_add_epi32(y, _mm256_set1_epi32(kHalf)), 16),
            _mm256_srli_epi32(_mm256_add_epi32(cb, offset), 16), _mm256_srli_epi32(_mm256_add_epi32(cr, offset), 16)};
}

// Sixteen 32-bit values (two registers of eight, in pixel order) as 16-bit values in pixel order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Words(__m256i First, __m256i Second)
{
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(First, Second), 0xD8);
}

[[gnu::target("avx2")]] void ConvertRowAvx2(const uint8_t* Bgr, int Width, uint8_t* Y, uint8_t* Cb, uint8_t* Cr)
{
    int x = 0;
    // Each step reads 4 bytes past its sixteen pixels, which the row has while two more pixels follow.
    for (; x + 18 <= Width; x += 16) {
        const TEight first = ConvertEight(Bgr + 3 * x);
        const TEight second = ConvertEight(Bgr + 3 * x + 24);
        const __m256i yCb =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(Words(first.Y, second.Y), Words(first.Cb, second.Cb)), 0xD8);
        const __m256i cr = _mm256_packus_epi16(Words(first.Cr, second.Cr), _mm256_setzero_si256());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Y + x), _mm256_castsi256_si128(yCb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Cb + x), _mm256_extracti128_si256(yCb, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Cr + x),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(cr, 0xD8)));
    }
    ConvertRowScalar(Bgr + 3 * x, Width - x, Y + x, Cb + x, Cr + x);
}

// The 2 x 2 sums of sixteen pixels of two rows (eight values each, in pixel order) as eight 32-bit sums in order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i SquareSums(__m256i Top0, __m256i Top1, __m256i Bottom0,
                                                                      __m256i Bottom1)
{
    // The rows' values as 16 bits (pixels 0-3, 8-11 | 4-7, 12-15), the two rows added, then neighbours summed in
    // pairs: squares 0, 1, 4, 5 in the low half and 2, 3, 6, 7 in the high one.
    const __m256i columns = _mm256_add_epi16(_mm256_packs_epi32(Top0, Top1), _mm256_packs_epi32(Bottom0, Bottom1));
    const __m256i sums = _mm256_madd_epi16(columns, _mm256_set1_epi16(1));
    return _mm256_permutevar8x32_epi32(sums, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

[[gnu::target("avx2")]] int ConvertRowPairTo420Avx2(const uint8_t* Top, const uint8_t* Bottom, int Width, uint8_t* YTop,
                                                    uint8_t* YBottom, uint8_t* Cb, uint8_t* Cr)
{
    const __m256i rounding = _mm256_setr_epi32(1, 2, 1, 2, 1, 2, 1, 2);
    int x = 0;
    // As in ConvertRowAvx2, each step reads 4 bytes past its pixels.
    for (; x + 18 <= Width; x += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(Top + 3 * x + 768), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(Bottom + 3 * x + 768), _MM_HINT_T0);
        const TEight top0 = ConvertEight(Top + 3 * x), top1 = ConvertEight(Top + 3 * x + 24);
        const TEight bottom0 = ConvertEight(Bottom + 3 * x), bottom1 = ConvertEight(Bottom + 3 * x + 24);
        const __m256i y =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(Words(top0.Y, top1.Y), Words(bottom0.Y, bottom1.Y)), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(YTop + x), _mm256_castsi256_si128(y));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(YBottom + x), _mm256_extracti128_si256(y, 1));
        const __m256i cb =
            _mm256_srli_epi32(_mm256_add_epi32(SquareSums(top0.Cb, top1.Cb, bottom0.Cb, bottom1.Cb), rounding), 2);
        const __m256i cr =
            _mm256_srli_epi32(_mm256_add_epi32(SquareSums(top0.Cr, top1.Cr, bottom0.Cr, bottom1.Cr), rounding), 2);
        // Cb 0-3, Cr 0-3 | Cb 4-7, Cr 4-7 as bytes, then joined: Cb 0-7 in the low 8 bytes, Cr 0-7 in the next.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(cb, cr), _mm256_setzero_si256());
        const __m128i joined =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Cb + x / 2), joined);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Cr + x / 2), _mm_unpackhi_epi64(joined, joined));
    }
    return x;
}

} // namespace

void ConvertRowToYCbCr(const uint8_t* Bgr, int Width, uint8_t* Y, uint8_t* Cb, uint8_t* Cr)
{
    if (UseVectorKernels())
        ConvertRowAvx2(Bgr, Width, Y, Cb, Cr);
    else
        ConvertRowScalar(Bgr, Width, Y, Cb, Cr);
}

int ConvertRowPairTo420(const uint8_t* Top, const uint8_t* Bottom, int Width, uint8_t* YTop, uint8_t* YBottom,
                        uint8_t* Cb, uint8_t* Cr)
{
    return UseVectorKernels() ? ConvertRowPairTo420Avx2(Top, Bottom, Width, YTop, YBottom, Cb, Cr) : 0;
}

void HalveRow(const uint8_t* Row, int Width, uint8_t* Out)
{
    for (int x = 0; x < Width; ++x)
        Out[x] = static_cast<uint8_t>((Row[2 * x] + Row[2 * x + 1] + (x & 1)) >> 1);
}

void HalveRowPair(const uint8_t* Top, const uint8_t* Bottom, int Width, uint8_t* Out)
{
    for (int x = 0; x < Width; ++x)
        Out[x] =
            static_cast<uint8_t>((Top[2 * x] + Top[2 * x + 1] + Bottom[2 * x] + Bottom[2 * x + 1] + 1 + (x & 1)) >> 2);
}

} // namespace qm::jpeg
