// Transposes and row reversals of whole pixels, with vector versions for x86-64 chosen at run time.
//
// A quarter turn or a mirror moves every byte of the picture once and computes nothing, so it should cost about
// what copying the picture costs. Moving one pixel at a time is several times slower than that: a 3-byte pixel is
// two loads and two stores, and a transpose walks the destination across rows. The vector versions move eight
// rows of eight pixels at once (each pixel widened to 32 bits, the 8 x 8 block transposed in registers, narrowed
// again and stored as eight runs of eight pixels), and reverse 48 bytes of a row at once with byte shuffles (48 is
// a whole number of pixels of every size). Both only rearrange bytes, so every processor gives the same bytes;
// the plain loops serve where the instructions are missing and for the edges that do not fill a block.
#include "processing/pixel_move_kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_PIXEL_MOVE_VECTORS 1
#endif

namespace {

constinit std::atomic<bool> gAllowVectors{true};

// Tiles of the transpose, in pixels: the destination rows a tile writes stay in the cache while it is copied.
constexpr int32_t kTile = 32;

// Plain loops ------------------------------------------------------------------------------------------------------

// The transpose of source rows y0 .. y1 - 1, pixels x0 .. x1 - 1.
template <int N>
void TransposeRectPlain(const uint8_t* const* src, uint8_t* const* dst, int32_t x0, int32_t x1, int32_t y0,
                        int32_t y1)
{
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* from = src[y];
        const auto column = static_cast<ptrdiff_t>(y) * N;
        for (int32_t x = x0; x < x1; ++x)
            std::memcpy(dst[x] + column, from + static_cast<ptrdiff_t>(x) * N, N);
    }
}

template <int N>
void TransposePlain(const uint8_t* const* src, int32_t w, int32_t h, uint8_t* const* dst)
{
    for (int32_t y0 = 0; y0 < h; y0 += kTile)
        for (int32_t x0 = 0; x0 < w; x0 += kTile)
            TransposeRectPlain<N>(src, dst, x0, std::min(w, x0 + kTile), y0, std::min(h, y0 + kTile));
}

// Swaps pixels first and last, first + 1 and last - 1, ... of the row.
template <int N>
void ReverseSpanPlain(uint8_t* row, int32_t first, int32_t last)
{
    for (; first < last; ++first, --last) {
        uint8_t* a = row + static_cast<ptrdiff_t>(first) * N;
        uint8_t* z = row + static_cast<ptrdiff_t>(last) * N;
        uint8_t keep[N];
        std::memcpy(keep, a, N);
        std::memcpy(a, z, N);
        std::memcpy(z, keep, N);
    }
}

// Vector loops -----------------------------------------------------------------------------------------------------
#if defined(QM_PIXEL_MOVE_VECTORS)

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && gAllowVectors.load(std::memory_order_relaxed);
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && gAllowVectors.load(std::memory_order_relaxed);
}

// Byte shuffle masks are built here, once, from the pixel size: byte i of a mask names the byte that lands at i,
// and 0x80 names none (a zero).
using TMask = std::array<uint8_t, 32>;

// Narrowing: the low N bytes of each 32-bit lane packed to the bottom of each 128-bit half.
template <int N>
constexpr TMask NarrowMask()
{
    TMask m{};
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 16; ++i)
            m[half * 16 + i] = i < 4 * N ? static_cast<uint8_t>((i / N) * 4 + i % N) : 0x80;
    return m;
}

// Widening of 3-byte pixels: bytes 0 .. 11 of the low half and 4 .. 15 of the high half (bytes 12 .. 23 of the
// eight pixels) spread to one pixel per 32-bit lane.
constexpr TMask WidenThreeMask()
{
    TMask m{};
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 16; ++i)
            m[half * 16 + i] = i % 4 == 3 ? 0x80 : static_cast<uint8_t>(half * 4 + (i / 4) * 3 + i % 4);
    return m;
}

template <int N>
constexpr TMask kNarrow = NarrowMask<N>();
constexpr TMask kWidenThree = WidenThreeMask();

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadMask(const TMask& m)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.data()));
}

// Eight pixels of N bytes, one per 32-bit lane; reads exactly their 8 N bytes.
template <int N>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadEight(const uint8_t* p)
{
    if constexpr (N == 1) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    } else if constexpr (N == 2) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    } else if constexpr (N == 3) {
        const __m256i raw = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 8),
                                                reinterpret_cast<const __m128i*>(p));
        return _mm256_shuffle_epi8(raw, LoadMask(kWidenThree));
    } else {
        static_assert(N == 4);
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
}

// The low N bytes of each 32-bit lane stored as eight pixels; writes exactly their 8 N bytes.
template <int N>
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreEight(uint8_t* p, __m256i v)
{
    if constexpr (N == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    } else {
        // 4 N bytes at the bottom of each half, then the halves joined at the bottom of the register.
        const __m256i packed = _mm256_shuffle_epi8(v, LoadMask(kNarrow<N>));
        const __m256i joined = _mm256_permutevar8x32_epi32(
            packed, N == 1 ? _mm256_setr_epi32(0, 4, 1, 2, 3, 5, 6, 7)
                    : N == 2 ? _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)
                             : _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
        const __m128i low = _mm256_castsi256_si128(joined);
        if constexpr (N == 1) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), low);
            if constexpr (N == 3)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(joined, 1));
        }
    }
}

// Rows r[0..7] of eight 32-bit lanes become columns: lane j of r[i] ends as lane i of r[j].
[[gnu::target("avx2"), gnu::always_inline]] inline void TransposeLanes(__m256i (&r)[8])
{
    __m256i t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);     // r[i][0] r[i+1][0] r[i][1] r[i+1][1] | same at 4, 5
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]); // ... at 2, 3 | at 6, 7
    }
    __m256i u[8];
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]); // lane 0 of four rows | lane 4
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int j = 0; j < 4; ++j) {
        r[j] = _mm256_permute2x128_si256(u[j], u[j + 4], 0x20);
        r[j + 4] = _mm256_permute2x128_si256(u[j], u[j + 4], 0x31);
    }
}

// The 8 x 8 block at source pixel x, row y.
template <int N>
[[gnu::target("avx2"), gnu::always_inline]] inline void TransposeEight(const uint8_t* const* src, uint8_t* const* dst,
                                                                     int32_t x, int32_t y)
{
    __m256i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = LoadEight<N>(src[y + i] + static_cast<ptrdiff_t>(x) * N);
    TransposeLanes(r);
    for (int j = 0; j < 8; ++j)
        StoreEight<N>(dst[x + j] + static_cast<ptrdiff_t>(y) * N, r[j]);
}

template <int N>
[[gnu::target("avx2")]] void TransposeAvx2(const uint8_t* const* src, int32_t w, int32_t h, uint8_t* const* dst)
{
    const int32_t w8 = w & ~7;
    const int32_t h8 = h & ~7;
    for (int32_t y0 = 0; y0 < h8; y0 += kTile)
        for (int32_t x0 = 0; x0 < w8; x0 += kTile)
            for (int32_t y = y0; y < std::min(h8, y0 + kTile); y += 8)
                for (int32_t x = x0; x < std::min(w8, x0 + kTile); x += 8)
                    TransposeEight<N>(src, dst, x, y);
    TransposeRectPlain<N>(src, dst, w8, w, 0, h);  // the columns right of the last whole block
    TransposeRectPlain<N>(src, dst, 0, w8, h8, h); // the rows below it
}

// Reversal of 48 bytes (48 / N pixels) held in three 16-byte registers: output register o ORs the shuffles of
// the three inputs by mask [o][i].
template <int N>
constexpr std::array<std::array<std::array<uint8_t, 16>, 3>, 3> ReverseMasks()
{
    constexpr int kPixels = 48 / N;
    std::array<std::array<std::array<uint8_t, 16>, 3>, 3> m{};
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 16; ++b) {
                const int k = o * 16 + b;
                const int from = N * (kPixels - 1 - k / N) + k % N;
                m[o][i][b] = from / 16 == i ? static_cast<uint8_t>(from % 16) : 0x80;
            }
    return m;
}

template <int N>
constexpr auto kReverse = ReverseMasks<N>();

template <int N>
[[gnu::target("ssse3"), gnu::always_inline]] inline void ReverseFortyEight(const uint8_t* from, __m128i (&out)[3])
{
    __m128i in[3];
    for (int i = 0; i < 3; ++i)
        in[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
    for (int o = 0; o < 3; ++o) {
        __m128i v = _mm_setzero_si128();
        for (int i = 0; i < 3; ++i)
            v = _mm_or_si128(v, _mm_shuffle_epi8(
                                    in[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kReverse<N>[o][i].data()))));
        out[o] = v;
    }
}

// Groups of 48 bytes from both ends swap places reversed; the pixels left in the middle go one by one.
template <int N>
[[gnu::target("ssse3")]] void ReverseSsse3(uint8_t* row, int32_t width)
{
    constexpr int32_t kGroup = 48 / N;
    int32_t l = 0;
    int32_t r = width; // pixels l .. r - 1 are still to reverse
    for (; r - l >= 2 * kGroup; l += kGroup, r -= kGroup) {
        uint8_t* left = row + static_cast<ptrdiff_t>(l) * N;
        uint8_t* right = row + static_cast<ptrdiff_t>(r - kGroup) * N;
        __m128i a[3];
        __m128i z[3];
        ReverseFortyEight<N>(left, a);
        ReverseFortyEight<N>(right, z);
        for (int i = 0; i < 3; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 16 * i), z[i]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(right + 16 * i), a[i]);
        }
    }
    ReverseSpanPlain<N>(row, l, r - 1);
}

#else

bool HasAvx2()
{
    return false;
}

bool HasSsse3()
{
    return false;
}

#endif

template <int N>
void Transpose(const uint8_t* const* src, int32_t w, int32_t h, uint8_t* const* dst)
{
#if defined(QM_PIXEL_MOVE_VECTORS)
    if constexpr (N <= 4)
        if (HasAvx2())
            return TransposeAvx2<N>(src, w, h, dst);
#endif
    TransposePlain<N>(src, w, h, dst);
}

template <int N>
void Reverse(uint8_t* row, int32_t width)
{
#if defined(QM_PIXEL_MOVE_VECTORS)
    if (HasSsse3())
        return ReverseSsse3<N>(row, width);
#endif
    ReverseSpanPlain<N>(row, 0, width - 1);
}

} // namespace

namespace qm {

void TransposePixels(const uint8_t* const* SourceRows, int32_t Width, int32_t Height, uint8_t* const* DestRows,
                     int32_t PixelBytes)
{
    switch (PixelBytes) {
    case 1:
        return Transpose<1>(SourceRows, Width, Height, DestRows);
    case 2:
        return Transpose<2>(SourceRows, Width, Height, DestRows);
    case 3:
        return Transpose<3>(SourceRows, Width, Height, DestRows);
    case 4:
        return Transpose<4>(SourceRows, Width, Height, DestRows);
    case 6:
        return Transpose<6>(SourceRows, Width, Height, DestRows);
    default:
        return;
    }
}

void ReversePixels(uint8_t* Row, int32_t Width, int32_t PixelBytes)
{
    switch (PixelBytes) {
    case 1:
        return Reverse<1>(Row, Width);
    case 2:
        return Reverse<2>(Row, Width);
    case 3:
        return Reverse<3>(Row, Width);
    case 4:
        return Reverse<4>(Row, Width);
    case 6:
        return Reverse<6>(Row, Width);
    default:
        return;
    }
}

void AllowVectorPixelMoves(bool allowed)
{
    gAllowVectors.store(allowed, std::memory_order_relaxed);
}

} // namespace qm
