// One colour blended over runs of pixels, written straight into a surface's rows: the fill under the shapes a
// redrawn view draws most (boxes, their outlines, lines), without a painter per shape.
#pragma once

#include "platform/gfx/dib.h"

#include <cstddef>
#include <cstdint>

namespace qm {

// The colour is 0xAARRGGBB; it blends over the pixels by its opacity as Qt's raster engine blends a solid colour,
// for every format the canvas draws on.
class TSpanWriter
{
public:
    TSpanWriter(const TPixelSurface& Surface, uint32_t Argb);

    // The pixels [Left, Right) x [Top, Bottom), clipped to the surface; nothing for an empty box.
    void Fill(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom) const;

private:
    // Rows of 24- and 32-bit pixels are written 16 bytes at a time; after 48 bytes both pixel sizes and the
    // 16-byte steps start over together.
    static constexpr size_t kStep = 16;
    static constexpr size_t kCycle = 48;

    template <class TStep>
    static size_t EachStep(uint8_t* p, size_t bytes, const TStep& step);
    void CodedRow(uint8_t* row, int32_t left, int32_t right) const;
    void Lay(uint8_t* p, size_t bytes) const;
    void Blend(uint8_t* p, size_t bytes) const;
    void BlendBytes(uint8_t* p, size_t bytes, size_t phase) const;
    void Over(const uint8_t* p, uint8_t* out) const;

    const TPixelSurface& FSurface;
    uint32_t FAlpha;
    // Bytes a pixel of the surface stores when its rows are written bytewise (3 or 4), else 0.
    size_t FPixelBytes = 0;
    uint8_t FPremultiplied[3];
    // The premultiplied colour's bytes along a row of pixels, one step past the cycle so that the 16 bytes from
    // any point of the cycle are read in one go; and, byte for byte, what the pixel below keeps of itself (the
    // colour's transparency; nothing of the fourth byte of a 32-bit pixel, which stays 0).
    alignas(16) uint8_t FColour[kCycle + kStep];
    alignas(16) uint8_t FKeep[kCycle + kStep];
};

} // namespace qm
