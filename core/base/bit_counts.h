// Bit counts, class-library pixel formats, row lengths and colour counts, and how they relate.
#pragma once

#include "core/base/defs.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>

// Bytes per row of Width pixels of BitsPerPixel bits, the row padded to Alignment bits: with 32,
// ((Width * bits + 31) shr 5) * 4; with any other A, ((Width * bits + A - 1) div A) * (A div 8), which is 0
// for an alignment below 8. Computed in 64 bits, so rows of any width have their true length.
int64_t CVBitmapRowLen(int64_t Width, int32_t BitsPerPixel, int32_t Alignment);

// Bits per pixel of a class-library format: 1, 4, 8, 15, 16, 24 or 32; 0 for the device and custom formats.
int32_t _Pixelformat2BitCount(TPixelFormat PixelFormat);

// The class-library format of a depth of 1, 4, 8, 15, 16, 24 or 32 bits; pfCustom for any other count.
TPixelFormat _Bitcount2Pixelformat(int32_t BitCount);

// Bytes per 32-bit aligned row of Width pixels at the format's bit count (15 bits counts as 15).
int64_t _PixelFormat2RowLen(int32_t Width, TPixelFormat PixelFormat);

// cv1g for 1 bit, cv8p for 4 and 8 bits, cv24RGB for every other class-library format.
TCVPixelFormat CVVCLPixelFormat2CorvanePixelFormat(TPixelFormat PixelFormat);

// Bits per pixel needed for n colours, the ceiling of log2 n: 1 gives 0, 2 gives 1, 3 gives 2; -1 for no colours.
int32_t _NColToBitsPixel(int32_t n);

// The number of consecutive set bits from the mask's lowest set bit (0xF800 gives 5); 0 for a zero mask, and
// 32 for a mask with every bit set.
int32_t _GetBitCount(uint32_t Mask);

// The number of colours of SamplesPerPixel samples of BitsPerSample bits each: 2^(bits x samples). 1 for no
// samples, 0 for a negative sample size; counts beyond the 64-bit range give INT64_MAX.
int64_t _GetNumCol(int32_t BitsPerSample, int32_t SamplesPerPixel);
