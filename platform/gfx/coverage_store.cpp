// Glyph coverage stored block by block: a block of bare coverage is passed in one test, any other has its
// coverage spread over its pixels' bytes and every byte mixed with the ink. Where the processor shuffles bytes
// (SSSE3), whole blocks are spread and mixed in vector registers; the rest of a row, and every row elsewhere, goes
// through one plain loop with the same arithmetic.
#include "platform/gfx/coverage_store.h"

#include "platform/base/cpu_features.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qm {

namespace {

bool EightBare(const uint8_t* Alpha)
{
    uint64_t eight = 0;
    std::memcpy(&eight, Alpha, sizeof eight);
    return eight == 0;
}

// The pixels one at a time: a smoothed pixel's channels take its coverage, an unsmoothed one all or nothing of
// the ink; the fourth byte of a 32-bit pixel takes all of the ink's 0 wherever the pixel is written at all.
template <size_t Bytes>
void Pixels(uint8_t* Row, const uint8_t* Alpha, size_t Count, const uint8_t* Ink, bool Smooth)
{
    for (size_t i = 0; i < Count; ++i) {
        const unsigned a = Smooth ? Alpha[i] : (Alpha[i] >= 128 ? 255 : 0);
        if (a == 0)
            continue;
        uint8_t* p = Row + i * Bytes;
        for (size_t c = 0; c < 3; ++c)
            p[c] = MixCoverage(p[c], Ink[c], a);
        if constexpr (Bytes == 4)
            p[3] = 0;
    }
}

#if defined(__x86_64__)

// Sixteen bytes mixed with their ink bytes by their weights, in two halves of 16-bit lanes.
[[gnu::target("ssse3")]] __m128i MixVector(__m128i Below, __m128i Ink, __m128i Weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    const auto mix = [&](__m128i b, __m128i i, __m128i w) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(b, _mm_sub_epi16(full, w)), _mm_mullo_epi16(i, w));
        v = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    };
    const __m128i low =
        mix(_mm_unpacklo_epi8(Below, zero), _mm_unpacklo_epi8(Ink, zero), _mm_unpacklo_epi8(Weight, zero));
    const __m128i high =
        mix(_mm_unpackhi_epi8(Below, zero), _mm_unpackhi_epi8(Ink, zero), _mm_unpackhi_epi8(Weight, zero));
    return _mm_packus_epi16(low, high);
}

// Where in a block of 16 coverage bytes each byte of the block's pixels takes its weight from: 48 bytes for
// 24-bit pixels, 64 for 32-bit ones, whose fourth bytes take none (-1 shuffles in 0) and get theirs apart.
constexpr int8_t kSpread3[48] = {0,  0,  0,  1,  1,  1,  2,  2,  2,  3,  3,  3,  4,  4,  4,  5,
                                 5,  5,  6,  6,  6,  7,  7,  7,  8,  8,  8,  9,  9,  9,  10, 10,
                                 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};
constexpr int8_t kSpread4[64] = {0,  0,  0,  -1, 1,  1,  1,  -1, 2,  2,  2,  -1, 3,  3,  3,  -1, 4,  4,  4,  -1, 5,  5,
                                 5,  -1, 6,  6,  6,  -1, 7,  7,  7,  -1, 8,  8,  8,  -1, 9,  9,  9,  -1, 10, 10, 10, -1,
                                 11, 11, 11, -1, 12, 12, 12, -1, 13, 13, 13, -1, 14, 14, 14, -1, 15, 15, 15, -1};
// The fourth byte of each 32-bit pixel, from whether the pixel is covered at all.
constexpr int8_t kFourth[64] = {-1, -1, -1, 0,  -1, -1, -1, 1,  -1, -1, -1, 2,  -1, -1, -1, 3,  -1, -1, -1, 4,  -1, -1,
                                -1, 5,  -1, -1, -1, 6,  -1, -1, -1, 7,  -1, -1, -1, 8,  -1, -1, -1, 9,  -1, -1, -1, 10,
                                -1, -1, -1, 11, -1, -1, -1, 12, -1, -1, -1, 13, -1, -1, -1, 14, -1, -1, -1, 15};

[[gnu::target("ssse3")]] __m128i Load(const void* From)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(From));
}

// The whole blocks of 16 pixels at the row's start; answers how many pixels they were.
template <size_t Bytes>
[[gnu::target("ssse3")]] size_t BlocksSsse3(uint8_t* Row, const uint8_t* Alpha, size_t Count, const uint8_t* Ink,
                                            bool Smooth)
{
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= Count; x += 16) {
        __m128i a = Load(Alpha + x);
        const __m128i bare = _mm_cmpeq_epi8(a, zero);
        if (_mm_movemask_epi8(bare) == 0xFFFF)
            continue;
        // Unsmoothed, at least half covered is all, anything less nothing: the bytes from 128 on are negative.
        if (!Smooth)
            a = _mm_cmplt_epi8(a, zero);
        const __m128i covered = _mm_andnot_si128(bare, _mm_set1_epi8(-1));
        uint8_t* p = Row + x * Bytes;
        for (size_t k = 0; k < Bytes; ++k) {
            __m128i w = _mm_shuffle_epi8(a, Load((Bytes == 3 ? kSpread3 : kSpread4) + 16 * k));
            if constexpr (Bytes == 4)
                w = _mm_or_si128(w, _mm_shuffle_epi8(Smooth ? covered : a, Load(kFourth + 16 * k)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k),
                             MixVector(Load(p + 16 * k), Load(Ink + 16 * k), w));
        }
    }
    return x;
}

size_t Blocks(uint8_t* Row, const uint8_t* Alpha, size_t Count, size_t Bytes, const uint8_t* Ink, bool Smooth)
{
    if (!CpuHasSsse3())
        return 0;
    return Bytes == 3 ? BlocksSsse3<3>(Row, Alpha, Count, Ink, Smooth) : BlocksSsse3<4>(Row, Alpha, Count, Ink, Smooth);
}

#else

size_t Blocks(uint8_t*, const uint8_t*, size_t, size_t, const uint8_t*, bool)
{
    return 0;
}

#endif

} // namespace

// (v + 1 + (v >> 8)) >> 8 is v / 255 for every v below 65535; the blend's sum is at most 255 * 255 + 127, so it and
// the division's steps fit 16 bits (as the vector lanes take them).
uint8_t MixCoverage(unsigned Below, unsigned Ink, unsigned Weight)
{
    const unsigned v = Below * (255 - Weight) + Ink * Weight + 127;
    return static_cast<uint8_t>((v + 1 + (v >> 8)) >> 8);
}

TCoverageStore::TCoverageStore(TRGBQuad Ink, int32_t BytesPerPixel, bool Smooth, bool Vectors)
    : FBytes(static_cast<size_t>(BytesPerPixel)), FSmooth(Smooth), FVectors(Vectors), FInk{}
{
    for (size_t i = 0; i < kBlock; ++i) {
        uint8_t* p = FInk + i * FBytes;
        p[0] = Ink.rgbBlue;
        p[1] = Ink.rgbGreen;
        p[2] = Ink.rgbRed;
    }
}

void TCoverageStore::Row(uint8_t* Row, const uint8_t* Alpha, int64_t Count) const
{
    if (Count <= 0)
        return;
    const auto count = static_cast<size_t>(Count);
    size_t x = FVectors ? Blocks(Row, Alpha, count, FBytes, FInk, FSmooth) : 0;
    // Most of a text's cell is bare: eight bare pixels are passed at once.
    for (; x < count; x += 8) {
        const size_t n = std::min<size_t>(8, count - x);
        if (n == 8 && EightBare(Alpha + x))
            continue;
        if (FBytes == 3)
            Pixels<3>(Row + x * 3, Alpha + x, n, FInk, FSmooth);
        else
            Pixels<4>(Row + x * 4, Alpha + x, n, FInk, FSmooth);
    }
}

} // namespace qm
