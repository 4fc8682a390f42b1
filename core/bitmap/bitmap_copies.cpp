// Copies of class-library bitmaps, bit runs and single pixels of 1-bit rows, and red/blue swaps of pixel runs.
#include "core/bitmap/bitmap_copies.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/bitmap/bitmap.h"
#include "platform/base/cpu_features.h"

namespace {

uint8_t BitMask(int64_t x)
{
    return static_cast<uint8_t>(0x80u >> (x & 7));
}

int64_t AlignedRowLen(int32_t width, TPixelFormat format)
{
    return CVBitmapRowLen(width, TBitmapStorageBits(format), 32);
}

// The colour table travels with the pixels: an indexed copy would otherwise show other colours.
void CopyColorTable(const TBitmap& source, TBitmap& destination)
{
    const uint32_t count = source.GetColorTableSize();
    if (count == 0)
        return;
    std::vector<TRGBQuad> colors(count);
    source.GetColorTable(0, count, colors.data());
    destination.SetColorTable(0, count, colors.data());
}

// Shifts a run of bytes left by s bits (1..7), each byte taking the high bits of its successor.
void ShiftLeft(std::vector<uint8_t>& bytes, int32_t s)
{
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((bytes[i] << s) | (bytes[i + 1] >> (8 - s)));
    bytes.back() = static_cast<uint8_t>(bytes.back() << s);
}

// Shifts the first n bytes right by d bits (1..7), carrying the low bits of each byte into the next.
void ShiftRight(std::vector<uint8_t>& bytes, int64_t n, int32_t d)
{
    uint8_t carry = 0;
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[static_cast<size_t>(i)];
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((b >> d) | carry);
        carry = static_cast<uint8_t>(b << (8 - d));
    }
}

template <typename Pixel>
void SwapFirstAndThird(Pixel* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        std::swap(p[i].r, p[i].b);
}

template <typename Pixel>
void CopyThenSwap(Pixel* dest, const Pixel* source, int32_t n)
{
    if (n <= 0)
        return;
    std::memmove(dest, source, static_cast<size_t>(n) * sizeof(Pixel));
    SwapFirstAndThird(dest, n);
}

// Copies N three-byte pixels from From to To with their first and third bytes swapped, in one pass; To may equal
// From but must not overlap it otherwise. The vector step loads 16 bytes and stores 16, of which the last four
// are the source's own bytes unchanged: in place they rewrite what is there, apart they are overwritten by the
// next step.
#if defined(__x86_64__)
[[gnu::target("ssse3")]] int32_t CopySwappingStepsSsse3(const uint8_t* From, uint8_t* To, int32_t N)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    int32_t i = 0;
    // Four pixels a step while the 16 bytes loaded and stored lie within the run.
    for (; i + 6 <= N; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + 3 * static_cast<size_t>(i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 3 * static_cast<size_t>(i)), _mm_shuffle_epi8(v, order));
    }
    return i;
}
#endif

void CopySwappingFirstAndThird(const uint8_t* From, uint8_t* To, int32_t N)
{
    int32_t i = 0;
#if defined(__x86_64__)
    if (qm::CpuHasSsse3())
        i = CopySwappingStepsSsse3(From, To, N);
#endif
    for (; i < N; ++i) {
        const size_t at = 3 * static_cast<size_t>(i);
        const uint8_t first = From[at];
        To[at + 1] = From[at + 1];
        To[at] = From[at + 2];
        To[at + 2] = first;
    }
}

} // namespace

std::unique_ptr<TBitmap> CVCloneBitmap(const TBitmap& Source)
{
    auto copy = std::make_unique<TBitmap>();
    CVCopyBitmap(Source, *copy);
    return copy;
}

void CVCopyBitmap(const TBitmap& Source, TBitmap& Destination)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    if (width == 0 || height == 0) {
        Destination.SetWidth(1);
        Destination.SetHeight(1);
        Destination.SetPixelFormat(Source.GetPixelFormat());
        return;
    }
    if (width != Destination.GetWidth() || height != Destination.GetHeight() ||
        Source.GetPixelFormat() != Destination.GetPixelFormat()) {
        Destination.SetSize(1, 1);
        Destination.SetPixelFormat(Source.GetPixelFormat());
        Destination.SetSize(width, height);
    }
    CopyColorTable(Source, Destination);
    // The block starts at whichever end row lies lower in memory, so either row order is copied whole.
    const int64_t size = AlignedRowLen(width, Destination.GetPixelFormat()) * height;
    const uint8_t* from = std::min(Source.ScanLine(0), Source.ScanLine(height - 1));
    uint8_t* to = std::min(Destination.ScanLine(0), Destination.ScanLine(height - 1));
    std::memcpy(to, from, static_cast<size_t>(size));
}

void _CopyBitmapRect(const TBitmap& Source, TBitmap& Destination, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    x2 = x2 == 0 ? width : std::clamp(x2, 0, width);
    y2 = y2 == 0 ? height : std::clamp(y2, 0, height);
    x1 = std::clamp(x1, 0, x2);
    y1 = std::clamp(y1, 0, y2);
    const int32_t w = x2 - x1;
    const int32_t h = y2 - y1;
    Destination.SetSize(1, 1);
    Destination.SetPixelFormat(Source.GetPixelFormat());
    Destination.SetSize(w, h);
    CopyColorTable(Source, Destination);
    if (w == 0)
        return;
    const int64_t sourceRowLen = AlignedRowLen(width, Source.GetPixelFormat());
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* from = Source.ScanLine(y1 + r);
        uint8_t* to = Destination.ScanLine(r);
        if (Source.GetPixelFormat() == pf24bit)
            std::memcpy(to, from + 3 * static_cast<int64_t>(x1), static_cast<size_t>(w) * 3);
        else if (Source.GetPixelFormat() == pf1bit)
            _CopyBits(to, from, 0, x1, w, static_cast<int32_t>(sourceRowLen));
    }
}

void _CopyBits(uint8_t* Dest, const uint8_t* Source, int32_t DestBit, int32_t SourceBit, int32_t Count,
               int32_t SourceLen)
{
    if (Count < 1 || DestBit < 0 || SourceBit < 0)
        return;
    Dest += DestBit / 8;
    Source += SourceBit / 8;
    const int64_t sourceLen = static_cast<int64_t>(SourceLen) - SourceBit / 8;
    const int32_t d = DestBit & 7;
    const int32_t s = SourceBit & 7;
    const int64_t count = Count;
    const int64_t n = (count + d + 7) / 8;
    const int64_t scratchLen = (count + s + 7) / 8 + 8;
    std::vector<uint8_t> scratch(static_cast<size_t>(scratchLen), 0);
    const int64_t take = std::min(scratchLen, sourceLen);
    if (take > 0)
        std::memcpy(scratch.data(), Source, static_cast<size_t>(take));
    if (count % 8 == 0 && d == 0 && s == 0) {
        std::memcpy(Dest, scratch.data(), static_cast<size_t>(n));
        return;
    }
    if (s > 0)
        ShiftLeft(scratch, s);
    if (d > 0)
        ShiftRight(scratch, n, d);
    // Put back the destination bits before and after the run.
    const auto keepLeading = static_cast<uint8_t>(0xFF00u >> d);
    const int64_t trailing = 8 * n - d - count;
    const auto keepTrailing = static_cast<uint8_t>((1u << trailing) - 1);
    uint8_t& first = scratch[0];
    first = static_cast<uint8_t>((first & ~keepLeading) | (Dest[0] & keepLeading));
    uint8_t& last = scratch[static_cast<size_t>(n - 1)];
    last = static_cast<uint8_t>((last & ~keepTrailing) | (Dest[n - 1] & keepTrailing));
    std::memcpy(Dest, scratch.data(), static_cast<size_t>(n));
}

uint8_t _GetPixelbw(const uint8_t* Row, uint32_t X)
{
    return Row[X >> 3] & BitMask(X);
}

void _SetPixelbw(uint8_t* Row, int32_t X, int32_t Value)
{
    uint8_t& byte = Row[X >> 3];
    byte = Value != 0 ? static_cast<uint8_t>(byte | BitMask(X)) : static_cast<uint8_t>(byte & ~BitMask(X));
}

void _CopyBGR_RGB(TRGB* Dest, const TRGB* Source, int32_t N)
{
    // Apart or in place, one pass swaps while it copies; a partial overlap needs the copy first.
    const auto* from = reinterpret_cast<const uint8_t*>(Source);
    auto* to = reinterpret_cast<uint8_t*>(Dest);
    const size_t bytes = static_cast<size_t>(std::max(N, 0)) * sizeof(TRGB);
    if (to == from || to + bytes <= from || from + bytes <= to)
        CopySwappingFirstAndThird(from, to, std::max(N, 0));
    else
        CopyThenSwap(Dest, Source, N);
}

void _CopyBGR_RGB48(TRGB48* Dest, const TRGB48* Source, int32_t N)
{
    CopyThenSwap(Dest, Source, N);
}

void _BGR2RGB(TRGB* P, int32_t N)
{
    SwapFirstAndThird(P, N);
}

void _BGR2RGB48(TRGB48* P, int32_t N)
{
    SwapFirstAndThird(P, N);
}

void _RGB2BGR(TRGB* P, int32_t Unused, int32_t N)
{
    (void)Unused;
    SwapFirstAndThird(P, N);
}
