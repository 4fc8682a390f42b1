// The renderer's filtered zoom: the visible source rectangle resampled into a temporary that is drawn 1:1.
#pragma once

#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"

#include <cstdint>

namespace qm {

// The clipped call as the filtered path needs it.
struct TFilteredRender
{
    TCVBitmap& Dest;
    uint8_t**& ScanLine;
    const TRect* UpdRect;
    int32_t XDst, YDst, DXDst, DYDst;
    int32_t XSrc, YSrc, DXSrc, DYSrc;
    bool EnableAlpha;
    bool AlphaTakesPart; // EnableAlpha and the source has an alpha channel
    bool SolidBackground;
    int32_t Transparency;
    TResampleFilter Filter;
    TCVRenderOperation RenderOperation;
};

// Draws a cv1g or cv24RGB source resampled with the filter. The caller's zoom tables are neither used nor
// filled; a row table handed in serves the 1:1 drawing of the temporary.
void RenderFiltered(TCVBitmap& Source, const TFilteredRender& Call);

} // namespace qm
