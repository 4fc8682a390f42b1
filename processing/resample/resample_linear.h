// Fast linear resampling in 17-bit fixed point, projection into 1-bit pictures and the 1-bit box reduction.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

// cv24RGB into cv24RGB: per axis, enlarging interpolates between two neighbours and reducing averages the
// covered source pixels. A same-size call copies Source. Progress trunc(u * g) for every u = 0 .. H + H2 - 1 in
// order (y for source row y, H + j for destination row j), g = 100 / (H + H2 + 0.5), spread over the
// destination rows in proportion.
void _ResampleLinearEx(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, const TCVProgressEvent& OnProgress = {},
                       TObject* Sender = nullptr);

// The same on one byte a pixel (cv8g, alpha channels).
void _ResampleLinearAlpha(TCVBitmap& Source, TCVBitmap& Dest, const TCVProgressEvent& OnProgress = {},
                          TObject* Sender = nullptr);

// cv1g into a cv24RGB grey picture: interpolation between neighbours when either axis grows, else the box
// reduction of the whole picture. A same-size call copies Source, so Dest becomes 1-bit.
void _ResampleLinear1BitEx(TCVBitmap& Source, TCVBitmap& Dest, const TCVProgressEvent& OnProgress = {},
                           TObject* Sender = nullptr);

// cv24RGB into cv1g (Dest is made cv1g at its own size first): every destination pixel covers a block of source
// pixels sharing its border rows and columns with its neighbours. Black on white (WhiteOnBlack false) starts
// from white and clears a pixel whose block holds a dark pixel (all three bytes below 128); white on black starts
// from black and sets a pixel whose block holds a bright one (all three bytes above 128).
void _ResampleProject24Bit(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, bool WhiteOnBlack,
                           const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// The same from cv1g: a set bit is bright, a clear bit dark.
void _ResampleProject1Bit(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, bool WhiteOnBlack,
                          const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Box reduction of the inclusive cv1g rectangle x1, y1 .. x2, y2 of Source into the whole cv24RGB Dest: each
// destination pixel is 255 * (set bits in its block) div (pixels in its block), in all three bytes.
void _SubResample1bitFilteredEx(TCVBaseBitmap& Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TCVBitmap& Dest);

namespace qm {

// Whether the reductions may sum their whole-step columns in AVX2 registers where the processor has them, and
// spans of 2 to 16 rows in SSE2 registers. The bytes are the same either way; tests turn them off to check the
// table and row loops on any machine.
void AllowVectorLinearReduction(bool allowed);

} // namespace qm
