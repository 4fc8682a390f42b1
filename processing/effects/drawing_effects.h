// Effects that draw onto a picture: blending another picture over it, fills, a grid of marks, the round pen
// marker, and drop shadows cast by the alpha channel.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <cstdint>

// The formats the frame methods accept: the merge converts first, fills and marks take the picture as it is.
inline constexpr TCVPixelFormatSet kMergeFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kFillFormats{};
inline constexpr TCVPixelFormatSet kPaintMarkFormats{};
inline constexpr TCVPixelFormatSet kPenMarkerFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kShadowFormats{};

// Areas are half-open (x1 <= x < x2, y1 <= y < y2) and clipped to the picture; progress, when OnProgress is set,
// follows the rectangle rule after each row.

// Blends Source, stretched to the area by nearest neighbour, into the area of a cv24RGB Dest: each channel
// becomes round(dest x Percent / 100 + source x (100 - Percent) / 100), clamped. A Source of another format
// is merged through a cv24RGB copy. Other Dest formats and an empty Source change nothing.
void _Merge(TCVBitmap& Dest, TCVBitmap& Source, int32_t Percent, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// cv24RGB: the area takes Color. cv1g: its bits are set when Color's red is not 0, else cleared (no progress).
// Other formats are left unchanged.
void _Fill(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRGB Color,
           const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// cv24RGB only: every (Step + 1)-th pixel of every (Step + 1)-th row of the area takes Color, starting with
// (x1, y1). A negative Step changes nothing.
void _PaintMark(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Step, TRGB Color,
                const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

namespace qm {

// The round pen of a cv24RGB picture: (x, y) and, for each radius c of 1 .. Size div 2, 2 round(2 pi c) points
// evenly round it (each limited to the picture) turn Paint where they lie within Tolerance of Reference in every
// channel; their alpha, where the picture has an alpha channel, becomes 255.
void PlotPenMarker(TCVBitmap& Bitmap, int32_t x, int32_t y, int32_t Size, TRGB Paint, TRGB Reference,
                   int32_t Tolerance);

} // namespace qm

// The shadow cast by the alpha channel's shape (the channel is made, opaque, when missing): the channel is
// blurred with Radius and moved by the offset, and every pixel outside the shape under the shadow takes Color
// (cv1g: its bit is cleared) with the shadow's alpha, divided by 3 - Intensity / 50 (Intensity clamped to
// 0 .. 100); the shape's soft edge is blended over the shadow (cv24RGB). AdaptSize first grows the picture by
// max(2 max(|OffsetX|, |OffsetY|) + trunc(5 Radius), 1) with the content centred on a transparent border. Other
// formats only receive the blurred, moved alpha channel. Progress is the blur's. Both shadows are worked out apart:
// without memory on the way they raise std::bad_alloc with the picture as it was.
void _CVAddSoftShadow(TCVBitmap& Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t Intensity,
                      bool AdaptSize, TRGB Color, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Darkens a cv24RGB picture towards Color inside its shape along the shape's edge: by the alpha channel
// enlarged by the margin, blurred and moved by the offset. The alpha channel keeps its values.
void _CVAddInnerShadow(TCVBitmap& Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, TRGB Color,
                       const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// The soft shadow of the shape within one rectangle (half-open, clipped): Radius 0 blurs with the 3x3 "Blur"
// filter and counts as 2 for the margin, others with the Gaussian. The result is the margin g that the shadow
// may reach beyond the rectangle. A radius that is not finite draws no shadow, in all three.
int32_t _CVAddSoftShadowRect(TCVBitmap& Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t Intensity,
                             TRGB Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
