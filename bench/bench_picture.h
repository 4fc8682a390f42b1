// The picture the image benchmarks work on: noise over gradients, so no routine meets long runs of equal bytes,
// held in one block of memory.
#pragma once

#include "core/bitmap/bitmap.h"

#include <cstdint>
#include <limits>

namespace qm::bench {

// Allocates the picture in one block of memory, however large: a picture moved to a mapped file would time the
// file system as well. False when the memory is not there.
inline bool AllocateInMemory(TCVBitmap& bitmap, int32_t width, int32_t height, TCVPixelFormat format)
{
    bitmap.SetMinFileSize(std::numeric_limits<int64_t>::max());
    bitmap.SetLocation(cvMemory);
    return bitmap.Allocate(width, height, format);
}

// Paints a cv24RGB picture with the same pixels every time.
inline void PaintNoisyGradients(TCVBitmap& bitmap)
{
    uint32_t state = 12345;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.GetScanLine(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            state = state * 1664525u + 1013904223u;
            const auto noise = static_cast<uint8_t>(state >> 27);
            row[3 * x] = static_cast<uint8_t>(x / 7 + noise);
            row[3 * x + 1] = static_cast<uint8_t>(y / 5 + noise);
            row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + noise);
        }
    }
}

// Allocates a Width x Height cv24RGB picture like a photograph: smooth gradients with a fine grain of GrainBits
// random bits (RedGrain times as strong in red), the same on every run. Coarser grain compresses less.
inline void PaintPhotograph(TCVBitmap& bitmap, int32_t width, int32_t height, int32_t grainBits, int32_t redGrain)
{
    bitmap.Allocate(width, height, cv24RGB);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const auto grain = static_cast<int32_t>(noise >> (32 - grainBits));
            row[3 * x] = static_cast<uint8_t>((x * 255 / width + grain) & 255);
            row[3 * x + 1] = static_cast<uint8_t>((y * 255 / height + grain) & 255);
            row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 255 / (width + height) + redGrain * grain) & 255);
        }
    }
}

} // namespace qm::bench
