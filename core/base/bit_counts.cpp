// Bit counts, class-library pixel formats, row lengths and colour counts.
#include "core/base/bit_counts.h"

#include <limits>

// Converts between pixel formats, bit depths, row lengths and colour counts by plain arithmetic
// and switches, with no shared state, so calls may come in any order. Only _PixelFormat2RowLen
// builds on others: it looks up a format's depth and passes it to CVBitmapRowLen, so a format
// without a depth gives a row of 0 bytes. Input outside a switch gets a fallback value, not an
// error.
int64_t CVBitmapRowLen(int64_t Width, int32_t BitsPerPixel, int32_t Alignment)
{
    if (Alignment == 32)
        return ((Width * BitsPerPixel + 31) >> 5) * 4;
    if (Alignment < 8)
        return 0;
    return ((Width * BitsPerPixel + Alignment - 1) / Alignment) * (Alignment / 8);
}

int32_t _Pixelformat2BitCount(TPixelFormat PixelFormat)
{
    switch (PixelFormat) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        return 15;
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    default:
        return 0;
    }
}

TPixelFormat _Bitcount2Pixelformat(int32_t BitCount)
{
    switch (BitCount) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 15:
        return pf15bit;
    case 16:
        return pf16bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

int64_t _PixelFormat2RowLen(int32_t Width, TPixelFormat PixelFormat)
{
    return CVBitmapRowLen(Width, _Pixelformat2BitCount(PixelFormat), 32);
}

TCVPixelFormat CVVCLPixelFormat2CorvanePixelFormat(TPixelFormat PixelFormat)
{
    switch (PixelFormat) {
    case pf1bit:
        return cv1g;
    case pf4bit:
    case pf8bit:
        return cv8p;
    default:
        return cv24RGB;
    }
}

int32_t _NColToBitsPixel(int32_t n)
{
    if (n < 1)
        return -1;
    int32_t bits = 0;
    // The 64-bit shift lets the loop end for n above 2^30, where a 32-bit one would overflow. For
    // n = 5 it passes 1, 2 and 4 and stops at 8, giving 3.
    while ((int64_t{1} << bits) < n)
        ++bits;
    return bits;
}

int32_t _GetBitCount(uint32_t Mask)
{
    if (Mask == 0)
        return 0;
    int32_t start = 0;
    while (start < 31 && (Mask & (1u << start)) == 0)
        ++start;
    // The run stops at bit 31 at the latest: an all-ones mask counts 32 instead of wrapping round for ever.
    int32_t count = 0;
    // Only the lowest run counts: 0x0F0F gives 4, not 8.
    for (int32_t bit = start; bit < 32 && (Mask & (1u << bit)) != 0; ++bit)
        ++count;
    return count;
}

int64_t _GetNumCol(int32_t BitsPerSample, int32_t SamplesPerPixel)
{
    if (SamplesPerPixel <= 0)
        return 1;
    if (BitsPerSample < 0)
        return 0;
    const int64_t bits = static_cast<int64_t>(BitsPerSample) * SamplesPerPixel;
    // 2^62 is the largest power of two an int64_t holds, so 63 bits and more are capped before the
    // shift.
    if (bits >= 63)
        return std::numeric_limits<int64_t>::max();
    return int64_t{1} << bits;
}
