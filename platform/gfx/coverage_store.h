// Glyph coverage stored into rows of 24- and 32-bit pixels: the last step of every text drawn on a canvas.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstddef>
#include <cstdint>

namespace qm {

// Stores one ink colour into rows of blue-green-red pixels of 3 or 4 bytes by a coverage of 0 to 255 per pixel.
// Smoothed, each channel of a covered pixel becomes (below * (255 - a) + ink * a + 127) / 255; unsmoothed, a
// pixel covered at least half (128) takes the ink and any other is left. A 32-bit pixel that is written gets 0 in
// its fourth byte; a pixel of coverage 0 keeps its bytes.
// One channel of the ink over a channel below at a coverage of Weight (0 to 255): (below * (255 - weight) + ink *
// weight + 127) / 255.
uint8_t MixCoverage(unsigned Below, unsigned Ink, unsigned Weight);

class TCoverageStore
{
public:
    // Vectors: whole blocks of pixels go through vector registers where the processor has the instructions; off,
    // every pixel goes through the plain loop (tests hold the two against each other).
    TCoverageStore(TRGBQuad Ink, int32_t BytesPerPixel, bool Smooth, bool Vectors = true);

    // The Count pixels from Row on, by the Count coverage bytes from Alpha on.
    void Row(uint8_t* Row, const uint8_t* Alpha, int64_t Count) const;

private:
    // The pixels of one vector block.
    static constexpr size_t kBlock = 16;

    size_t FBytes;
    bool FSmooth;
    bool FVectors;
    // The ink's bytes for a block of pixels, in their order, the fourth byte of a 32-bit pixel 0.
    uint8_t FInk[kBlock * 4];
};

} // namespace qm
