// One-click enhancements of photographs: automatic colour equalisation carried to the full picture by a local
// look-up, edge-adaptive sharpening, multi-scale Retinex with colour restoration, and a luminance enhancement.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <cstdint>
#include <vector>

class TObject;

// The formats the enhancement methods accept; the frame converts other pictures first. The free routines leave
// a picture of another format unchanged.
inline constexpr TCVPixelFormatSet kAutoEnhanceFormats{cv24RGB};

// Carries the change from Small to SmallEnhanced (the same size) to Target: each channel value v of a Target
// pixel is placed between the nearest Small values at or above and at or below it, in a window of 3 Small rows
// and 2 Radius + 1 columns around the pixel's place, and takes the same position between their enhanced twins
// (255 and 0 stand in for a missing side). After every Target pixel of row y, when OnProgress is set:
// trunc(ProgressBase + ProgressSpan x y / Target height). Nothing changes unless all three are cv24RGB, the
// small pictures have the same size and none is empty.
void CVLLLUT(TCVBitmap& Small, TCVBitmap& SmallEnhanced, TCVBitmap& Target, int32_t Radius,
             const TCVProgressEvent& OnProgress, TObject* Sender, int32_t ProgressBase, double ProgressSpan);

namespace qm {

// ACE's reduced copy of a Width x Height picture: both sides divided by Factor, at least 1 each. Factor is Width
// div WorkWidth (at least 1); a picture more than kAceLongestShare times as tall as the copy is wide is reduced
// along its length too, so that its height stays within that share: every pixel of the copy is compared with
// every other, and a strip narrower than WorkWidth would otherwise keep its whole length. 0 x 0 for a WorkWidth
// that is not positive or an empty picture.
inline constexpr int64_t kAceLongestShare = 16;
struct TAceReduction
{
    int64_t Factor = 0;
    int64_t Width = 0;
    int64_t Height = 0;
};
TAceReduction AceReduction(int64_t Width, int64_t Height, int64_t WorkWidth);

} // namespace qm

// Automatic colour equalisation: on a copy reduced about WorkWidth wide (qm::AceReduction), every pixel's response to
// all the others (differences scaled by the slope of SlopeAngle degrees, limited to Limit per cent of the slope's full
// range, weighted by inverse distance) is stretched to 0..255 per channel, and CVLLLUT with LUTRadius carries it to the
// picture. Progress trunc(y / h x 50) after each reduced row y of h, then 50 .. 100 through the look-up. A
// WorkWidth of 0 or less leaves the picture unchanged; a uniform picture turns black.
void CVACE(TCVBitmap& Bitmap, int32_t WorkWidth, int32_t SlopeAngle, int32_t Limit, int32_t LUTRadius,
           const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Sharpening where the picture has edges: the unsharp mask of half-width 2 with the amount round(Intensity x
// edge strength), the strength taken from the Shen-Castan edge map (Ratio = Rate) blurred with radius 4.
// Progress trunc(y / height x 100) after each row. Intensity 0 leaves the picture unchanged, and so does a Rate
// the edge detector refuses.
void CVAutoSharp(TCVBitmap& Bitmap, int32_t Intensity, double Rate, const TCVProgressEvent& OnProgress = {},
                 TObject* Sender = nullptr);

// Multi-scale Retinex with colour restoration over ScalesCount Gaussian scales up to MaxScale (spread by
// ScaleMode 0, 1 or 2 when there are more than two), stretched to Dynamic standard deviations either side of
// the mean; LuminanceOnly works on the luma and keeps each pixel's chroma. Progress 0, 10, one report per scale
// from 20, then 80, 90 and 100. ScalesCount below 1, or a ScaleMode other than 0, 1 and 2 with more than two
// scales, leaves the picture unchanged.
void CVRetinex(TCVBitmap& Bitmap, int32_t ScalesCount, int32_t ScaleMode, float Dynamic, int32_t MaxScale,
               bool LuminanceOnly, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Brightens dark parts by two stages of luminance adaptation against the luminance blurred with sigma 3 and 1.5,
// restores the colours through the 2.2 and Gamma curves and adjusts the saturation (100 = unchanged). The
// picture keeps its size and its alpha channel. Progress in nine-point stages up to 90, then the saturation's
// own up to 99.
void CVLuminanceEnhancement(TCVBitmap& Bitmap, double Gamma, int32_t Saturation,
                            const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

namespace qm {

// The Retinex scales: MaxScale / 2 and MaxScale for up to two scales (only the first for one); for more, spread
// from 2 towards MaxScale by ScaleMode 0 (geometric from 3), 1 (geometric down from MaxScale - 1) or 2 (linear
// from 2). Empty when the arguments are outside that range.
std::vector<double> RetinexScales(int32_t ScalesCount, int32_t ScaleMode, int32_t MaxScale);

} // namespace qm
