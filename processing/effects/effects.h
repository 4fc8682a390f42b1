// The picture effects scripts call: tint rotation, bump map lighting, a glass lens and a channel shift.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <cstdint>

// The formats each effect's method accepts; the frame converts other pictures to one of them first.
inline constexpr TCVPixelFormatSet kAdjustTintFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kBumpMappingFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kLensFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kShiftChannelFormats{cv24RGB, cv48RGB};

// Rotates the colour-difference components of every pixel by Amount degrees. Only cv24RGB pictures change.
// Progress after row y, when OnProgress is set: trunc(y / height x 100).
void CVAdjustTint(TCVBitmap& Bitmap, int32_t Amount, const TCVProgressEvent& OnProgress = {},
                  TObject* Sender = nullptr);

// Lights the picture as a relief whose height is its grey level, with a circular light of colour Col centred
// at (Left, Top) whose radii are Width and Height columns and rows. Src is the picture's share in per cent, the
// rest is the light's. Works on x1 <= x < x2, y1 <= y < y2, clipped to the picture; only cv24RGB pictures with a
// non-zero Width and Height change. Progress after each row by the rectangle rule.
void _BumpMapping(TCVBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Src, TRGB Col,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2, TProgressRec& Progress);

// A glass lens of elliptical outline over the box of Width by Height centred at (Left, Top), clipped to the
// picture, with refraction index |Ref|; a negative Ref makes it concave. Only cv24RGB pictures with |Ref| >= 1
// change. Progress after each column k of the box (1-based) of w columns: trunc(k x 100 / (w + 0.5)).
void _lens(TCVBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Ref,
           TProgressRec& Progress);

// Moves colour channel Channel (the index inside the stored pixel record: blue, green, red for cv24RGB; red,
// green, blue for cv48RGB) by (dx, dy). Places the shift uncovers repeat the edge when Fill is negative, else
// take Fill (its low 8 or 16 bits). The picture keeps its pixel block: the result is written into the same rows.
// Pictures of other formats, a Channel outside 0..2, or a picture whose scratch copy cannot be allocated are
// left unchanged. Progress after row y, when OnProgress is set: trunc(y / height x 100).
void CVShift(TCVBitmap& Bitmap, int32_t dx, int32_t dy, int32_t Channel, int32_t Fill,
             const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
