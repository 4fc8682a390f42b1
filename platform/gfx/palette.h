// A logical palette: the colour table a palette screen realises. Pictures and views both make them.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

// The colours of a logical palette, at most 256; the entries' reserved bytes are the palette flags (0).
struct TCVLogPalette
{
    uint16_t Version = 0x300;
    std::vector<TRGBQuad> Entries;
};
using HPALETTE = std::unique_ptr<TCVLogPalette>;

// The most entries a logical palette holds.
inline constexpr int32_t kCVLogPaletteMaxEntries = 256;
