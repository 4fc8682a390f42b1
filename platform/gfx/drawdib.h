// The DrawDib service: handles that draw packed device-independent bitmaps on a canvas with a plain stretch.
#pragma once

#include "platform/gfx/canvas.h"
#include "platform/gfx/dib.h"

#include <cstdint>
#include <span>

// A DrawDib handle; 0 is none.
using HDRAWDIB = uint32_t;

// A new handle (never 0).
HDRAWDIB DrawDibOpen();
// Closes an open handle; false for one that is not open.
bool DrawDibClose(HDRAWDIB Handle);
// Realises the handle's palette on the canvas and returns the number of entries mapped: always 0 here, as no
// surface of this platform draws through a palette.
uint32_t DrawDibRealize(HDRAWDIB Handle, TCanvas& Canvas, bool Background);
// Stretches the rectangle (XSrc, YSrc, DxSrc, DySrc) of a DIB (header, colour table, rows; see StretchDIBits) into
// (XDst, YDst, DxDst, DyDst) on the canvas, one source pixel per destination pixel, whatever the canvas's stretch
// mode; Flags are accepted and ignored. False for a handle that is not open or a layout the canvas cannot draw.
bool DrawDibDraw(HDRAWDIB Handle, TCanvas& Canvas, int32_t XDst, int32_t YDst, int32_t DxDst, int32_t DyDst,
                 const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t XSrc,
                 int32_t YSrc, int32_t DxSrc, int32_t DySrc, uint32_t Flags);

namespace qm {

// What the service has done since the program started, for tests.
struct TDrawDibCounts
{
    uint64_t Opened = 0; // handles opened
    uint64_t Drawn = 0;  // successful DrawDibDraw calls
    int64_t Open = 0;    // handles open now
};

TDrawDibCounts DrawDibCounts();

} // namespace qm
