// Transposes and row reversals of whole pixels, with vector versions for x86-64 chosen at run time.
//
// A quarter turn or a mirror moves every byte of the picture once and computes nothing, so it should cost about
// what copying the picture costs. Moving one pixel at a time is several times slower than that: a 3-byte pixel is
// two loads and two stores, and a transpose walks the destination across rows. The vector versions move blocks of
// 8 x 8 pixels (each pixel widened to 32 bits, the block transposed in registers, narrowed again and stored as
// eight runs of eight pixels), and reverse 48 bytes from each end of a row at once with byte shuffles (48 is a
// whole number of pixels of every size). Both only rearrange bytes, so every processor gives the same bytes; the
// plain loops serve where the instructions are missing and for the edges that do not fill a block.
#include "processing/geometry/pixel_move_kernels.h"

#include "platform/base/cpu_features.h"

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

// The vector loop walks the picture in columns of kColumn source pixels, each from top to bottom in strips of
// sixteen source rows, and each strip eight columns at a time as two 8 x 8 blocks stacked. Two blocks write 48
// bytes of 3-byte pixels into each of eight destination rows, so a destination cache line is filled over one or two
// strips; 1024 columns keep 1024 partial destination lines (64 KB) open, within the second-level cache. Narrower or
// shorter tiles and single-block strips measured slower on large turns. The plain loop moves one pixel at a time
// and does best on small square tiles.
constexpr int32_t kColumn = 1024;
constexpr int32_t kStrip = 16;
constexpr int32_t kPlainTile = 32;
// Source rows are fetched one strip ahead: each strip reads its rows in runs too short for the processor's own
// prefetcher to get going; fetching them ahead takes about a sixth off the time of a large turn.
constexpr int32_t kAhead = kStrip;

// Plain loops ------------------------------------------------------------------------------------------------------

// The transpose of source rows y0 .. y1 - 1, pixels x0 .. x1 - 1.
template <int N>
void TransposeRectPlain(const uint8_t* const* src, uint8_t* const* dst, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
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
    for (int32_t y0 = 0; y0 < h; y0 += kPlainTile)
        for (int32_t x0 = 0; x0 < w; x0 += kPlainTile)
            TransposeRectPlain<N>(src, dst, x0, std::min(w, x0 + kPlainTile), y0, std::min(h, y0 + kPlainTile));
}

// Writes the Count pixels at From to To in reverse order, each moved as one machine word of K bytes: the bytes
// past a pixel land where the next pixel is written next, so only the last one moves byte by byte. From holds
// K - N readable bytes past its pixels.
template <int N>
void WriteReversedPlain(const uint8_t* from, int32_t count, uint8_t* to)
{
    constexpr int K = N == 3 ? 4 : N == 6 ? 8 : N;
    for (int32_t p = 0; p + 1 < count; ++p) {
        uint8_t word[K];
        std::memcpy(word, from + static_cast<ptrdiff_t>(count - 1 - p) * N, K);
        std::memcpy(to + static_cast<ptrdiff_t>(p) * N, word, K);
    }
    std::memcpy(to + static_cast<ptrdiff_t>(count - 1) * N, from, N);
}

// Swaps pixels first and last, first + 1 and last - 1, ... of the row: runs of 16 from both ends at a time
// through copies on the stack, then one by one.
template <int N>
void ReverseSpanPlain(uint8_t* row, int32_t first, int32_t last)
{
    constexpr int32_t kRun = 16;
    for (; last - first + 1 >= 2 * kRun; first += kRun, last -= kRun) {
        uint8_t* a = row + static_cast<ptrdiff_t>(first) * N;
        uint8_t* z = row + static_cast<ptrdiff_t>(last + 1 - kRun) * N;
        uint8_t left[kRun * N + 8] = {}; // the slack is read by the last word
        uint8_t right[kRun * N + 8] = {};
        std::memcpy(left, a, kRun * N);
        std::memcpy(right, z, kRun * N);
        WriteReversedPlain<N>(right, kRun, a);
        WriteReversedPlain<N>(left, kRun, z);
    }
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
    return qm::CpuHasAvx2() && gAllowVectors.load(std::memory_order_relaxed);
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

// Widening of four 3-byte pixels that start at byte Skip of each 16-byte half to one pixel per 32-bit lane.
constexpr TMask WidenThreeMask(int skip)
{
    TMask m{};
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 16; ++i)
            m[half * 16 + i] = i % 4 == 3 ? 0x80 : static_cast<uint8_t>(skip + (i / 4) * 3 + i % 4);
    return m;
}

template <int N>
constexpr TMask kNarrow = NarrowMask<N>();
constexpr TMask kWidenThree[2] = {WidenThreeMask(0), WidenThreeMask(4)};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadMask(const TMask& m)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.data()));
}

template <typename T>
[[gnu::always_inline]] inline T LoadBytes(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four pixels of N bytes from each of two rows, one per 32-bit lane: Low's in the low half, High's in the high
// half. Reads only the pixels of the eight-pixel run that holds them: the second four of a run (Second) of 3-byte
// pixels are read from 4 bytes before them, so that nothing past the run is read.
template <int N, bool Second>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadFour(const uint8_t* low, const uint8_t* high)
{
    if constexpr (N == 1) {
        return _mm256_cvtepu8_epi32(_mm_setr_epi32(LoadBytes<int32_t>(low), LoadBytes<int32_t>(high), 0, 0));
    } else if constexpr (N == 2) {
        return _mm256_cvtepu16_epi32(_mm_set_epi64x(LoadBytes<int64_t>(high), LoadBytes<int64_t>(low)));
    } else {
        constexpr int kBack = N == 3 && Second ? 4 : 0;
        const __m256i raw = _mm256_blend_epi32(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low - kBack))),
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high - kBack))), 0xF0);
        if constexpr (N == 3)
            return _mm256_shuffle_epi8(raw, LoadMask(kWidenThree[Second]));
        else
            return raw;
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
        const __m256i joined =
            _mm256_permutevar8x32_epi32(packed, N == 1   ? _mm256_setr_epi32(0, 4, 1, 2, 3, 5, 6, 7)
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

// In each 128-bit half, rows r[0..3] of four 32-bit lanes become columns: lane j of r[i] ends as lane i of r[j].
[[gnu::target("avx2"), gnu::always_inline]] inline void TransposeFours(__m256i* r)
{
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]); // r0[0] r1[0] r0[1] r1[1]
    const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]); // r0[2] r1[2] r0[3] r1[3]
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    r[0] = _mm256_unpacklo_epi64(t0, t2); // r0[0] r1[0] r2[0] r3[0]
    r[1] = _mm256_unpackhi_epi64(t0, t2);
    r[2] = _mm256_unpacklo_epi64(t1, t3);
    r[3] = _mm256_unpackhi_epi64(t1, t3);
}

// The 8 x 8 block whose source rows are from[0..7] at byte offset fromAt, into rows to[0..7] at byte offset toAt.
// Each register holds four pixels of a row i in its low half and of row i + 4 in its high half, so that
// transposing 4 x 4 inside the halves leaves every destination run whole in one register.
template <int N>
[[gnu::target("avx2"), gnu::always_inline]] inline void TransposeEight(const uint8_t* const* from, ptrdiff_t fromAt,
                                                                       uint8_t* const* to, ptrdiff_t toAt)
{
    __m256i r[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r[i] = LoadFour<N, false>(from[i] + fromAt, from[i + 4] + fromAt);
    TransposeFours(r);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
        StoreEight<N>(to[j] + toAt, r[j]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r[i] = LoadFour<N, true>(from[i] + fromAt + 4 * N, from[i + 4] + fromAt + 4 * N);
    TransposeFours(r);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
        StoreEight<N>(to[j + 4] + toAt, r[j]);
}

// The 8 x 8 block at source rows y .. y + 7, columns x .. x + 7, fetching the same columns of the rows one strip
// below ahead.
template <int N>
[[gnu::target("avx2"), gnu::always_inline]] inline void
TransposeBlockFetchingAhead(const uint8_t* const* src, int32_t h, int32_t y, int32_t x, uint8_t* const* dst)
{
    const uint8_t* rows[8]; // held in registers: the stores cannot change a local table
#pragma GCC unroll 8
    for (int32_t i = 0; i < 8; ++i) {
        rows[i] = src[y + i];
        const uint8_t* below = src[std::min(h - 1, y + kAhead + i)];
        _mm_prefetch(reinterpret_cast<const char*>(below + static_cast<ptrdiff_t>(x) * N), _MM_HINT_T0);
    }
    TransposeEight<N>(rows, static_cast<ptrdiff_t>(x) * N, dst + x, static_cast<ptrdiff_t>(y) * N);
}

// Walks the picture in columns of strips (see kColumn), each strip in stacked blocks of 8 x 8.
template <int N>
[[gnu::target("avx2")]] void TransposeAvx2(const uint8_t* const* src, int32_t w, int32_t h, uint8_t* const* dst)
{
    const int32_t w8 = w & ~7;
    const int32_t h8 = h & ~7;
    for (int32_t x0 = 0; x0 < w8; x0 += kColumn) {
        const int32_t x1 = std::min(w8, x0 + kColumn);
        for (int32_t y = 0; y < h8; y += kStrip) {
            const int32_t y1 = std::min(h8, y + kStrip);
            for (int32_t x = x0; x < x1; x += 8)
                for (int32_t yb = y; yb < y1; yb += 8)
                    TransposeBlockFetchingAhead<N>(src, h, yb, x, dst);
        }
    }
    TransposeRectPlain<N>(src, dst, w8, w, 0, h);  // the columns right of the last whole block
    TransposeRectPlain<N>(src, dst, 0, w8, h8, h); // the rows below it
}

// Reversal of 48 bytes (48 / N pixels) held in three 16-byte parts: output part o ORs the shuffles of the input
// parts i whose mask [o][i] takes any byte (a pixel of a part lands in at most three parts).
using TReverseMasks = std::array<std::array<std::array<uint8_t, 16>, 3>, 3>;

template <int N>
constexpr TReverseMasks ReverseMasks()
{
    constexpr int kPixels = 48 / N;
    TReverseMasks m{};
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
constexpr TReverseMasks kReverse = ReverseMasks<N>();

template <int N>
constexpr bool Takes(int o, int i)
{
    for (const uint8_t b : kReverse<N>[o][i])
        if (b != 0x80)
            return true;
    return false;
}

// Groups of 48 bytes from both ends swap places reversed, both groups in one register each: the left group's
// parts in the low halves and the right group's in the high halves, since byte shuffles stay inside a half. The
// pixels left in the middle go one by one.
template <int N>
[[gnu::target("avx2")]] void ReverseAvx2(uint8_t* row, int32_t width)
{
    constexpr int32_t kGroup = 48 / N;
    __m256i masks[3][3];
#pragma GCC unroll 3
    for (int o = 0; o < 3; ++o)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            masks[o][i] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kReverse<N>[o][i].data())));
    int32_t l = 0;
    int32_t r = width; // pixels l .. r - 1 are still to reverse
    for (; r - l >= 2 * kGroup; l += kGroup, r -= kGroup) {
        uint8_t* left = row + static_cast<ptrdiff_t>(l) * N;
        uint8_t* right = row + static_cast<ptrdiff_t>(r - kGroup) * N;
        __m256i in[3];
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            in[i] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(right + 16 * i),
                                        reinterpret_cast<const __m128i*>(left + 16 * i));
#pragma GCC unroll 3
        for (int o = 0; o < 3; ++o) {
            __m256i v = _mm256_setzero_si256();
#pragma GCC unroll 3
            for (int i = 0; i < 3; ++i)
                if (Takes<N>(o, i))
                    v = _mm256_or_si256(v, _mm256_shuffle_epi8(in[i], masks[o][i]));
            _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(left + 16 * o), reinterpret_cast<__m128i*>(right + 16 * o),
                                 v);
        }
    }
    ReverseSpanPlain<N>(row, l, r - 1);
}

#else

bool HasAvx2()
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
    if (HasAvx2())
        return ReverseAvx2<N>(row, width);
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

// The batch this file may be compiled in goes on after it.
#undef QM_PIXEL_MOVE_VECTORS
