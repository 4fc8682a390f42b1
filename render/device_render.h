// Pictures on devices: packed DIBs drawn on canvases, the print path's strips, and the DrawDib wrappers.
#pragma once

// The TCVBitmap methods of this family (RenderToCanvas, DrawToCanvas, RenderToCanvasWithAlpha, StretchRectTo) are
// declared in core/bitmap/bitmap.h.

#include "core/bitmap/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/dib.h"
#include "platform/gfx/drawdib.h"

#include <cstdint>
#include <span>

// Draws a packed DIB (header, the colour table it declares, rows) with the source rectangle (xSrc, ySrc, dxSrc,
// dySrc) stretched to (xDst, yDst, dxDst, dyDst), after setting the canvas's stretch mode to COLORONCOLOR.
// Source rows count from the DIB's first stored row. A block too short for what its header declares draws
// nothing.
void _DIBDrawTo(TCanvas& Canvas, std::span<const uint8_t> Dib, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc,
                int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst);

// One strip of the print path: the source rectangle (xSrc, ySrc, width, height) of Bitmap, clamped to it, as a
// 200 dpi DIB drawn unscaled at (xDst, yDst); three print-log lines trace it. False when no DIB could be made of
// it (no memory, or nothing of the picture in the rectangle): nothing is drawn.
bool PrintPict(TCanvas& Canvas, int32_t xDst, int32_t yDst, TCVBitmap& Bitmap, int32_t xSrc, int32_t ySrc,
               int32_t width, int32_t height);

// Draws a DIB through a DrawDib handle: with Handle 0 and a 24-bit DIB through a handle opened and closed for this
// call, with Handle 0 and any other DIB by the canvas's own stretch. True when something could be drawn.
bool DrawDibDrawEmu(HDRAWDIB Handle, TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                    const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t xSrc,
                    int32_t ySrc, int32_t dxSrc, int32_t dySrc, uint32_t Flags);
// Draws a DIB by the canvas's stretch after setting its stretch mode to HALFTONE; the result is StretchDIBits's.
int32_t DrawDib(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t xSrc,
                int32_t ySrc, int32_t dxSrc, int32_t dySrc);

// The DrawDib service as the library calls it.
HDRAWDIB CVDrawDibOpen();
bool CVDrawDibClose(HDRAWDIB Handle);
uint32_t CVDrawDibRealize(HDRAWDIB Handle, TCanvas& Canvas, bool Background);
bool CVDrawDibDraw(HDRAWDIB Handle, TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                   const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t xSrc,
                   int32_t ySrc, int32_t dxSrc, int32_t dySrc, uint32_t Flags);

namespace qm {

// The largest 24-bit strip of the print path kept in memory at once (40 MB).
inline constexpr int64_t kMaxPrintStripBytes = 41943040;

// Rows per strip of the print path for a destination of Height rows of RowLen bytes and a picture whose memory
// threshold is MinFileSize: min(Height, (MinFileSize div 4) div RowLen), at least 1, lowered until the strip
// holds at most kMaxPrintStripBytes (or is one row). A row length of 0 (alignments below 8) limits nothing.
int32_t PrintStripHeight(int64_t RowLen, int32_t Height, int64_t MinFileSize);

} // namespace qm
