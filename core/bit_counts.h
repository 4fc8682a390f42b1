// Bit counts, class-library pixel formats, row lengths and colour counts, and how they relate.
#pragma once

#include "core/defs.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>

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
