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
    static constexpr size_t kBlock = 48;

    void Row(uint8_t* row, int32_t left, int32_t right) const;
    void Over(const uint8_t* p, uint8_t* out) const;
    void Over24(uint8_t* p, size_t bytes) const;
    uint32_t Packed() const;

    const TPixelSurface& FSurface;
    uint32_t FAlpha;
    uint8_t FPremultiplied[3];
    // The premultiplied colour bytes of a block of 24-bit pixels, in their order.
    uint8_t FPremultipliedBlock[kBlock];
    // What a channel's value keeps of itself under the colour, by value: one look-up per channel and pixel.
    uint8_t FKept[256];
};

} // namespace qm
