// Histograms and image statistics: the 256-level histogram, the mean levels, distinct and dominant colours,
// density profiles, the mean-level difference of two pictures and the similarity of their histograms.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>

class TCVBitmap;
class TCVMask;
class TObject;

// The pixels of one level: by red, green and blue byte and by library grey.
struct THistogramItem
{
    uint32_t R = 0;
    uint32_t G = 0;
    uint32_t B = 0;
    uint32_t Gray = 0;
};
using THistogram = std::array<THistogramItem, 256>;
using PHistogram = THistogram*;

// How two histograms' columns are compared.
enum TCVCmpMode : uint8_t
{
    cvcmpRMSE,
    cvcmpHamming,
    cvcmpCovariance,
};

// The formats each measurement reads; others give its empty result.
inline constexpr TCVPixelFormatSet kHistogramFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kNumColorsFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kDominantColorFormats{cv1g, cv24RGB};
inline constexpr TCVPixelFormatSet kDensityFormats{cv1g, cv24RGB};
inline constexpr TCVPixelFormatSet kLuminosityDiffFormats{cv24RGB, cv48RGB};

// The mean red, green and blue levels of a picture of any format, averaged over the rows of the per-row
// averages (both divisions truncate). Levels: cv1g 255 or 0; cv8p the palette colour; cv8g the byte; cv16g the
// 16-bit value (so the means are on a 0..65535 scale); cv32f trunc(value x 255); cvCMYK and cvCIELab their
// colour; cv48RGB trunc(word / 65535 x 255); cv24RGB and cv32RGB their bytes; cvnull gives 0. A picture without
// rows or columns gives 128 for each.
void _GetMediaContrastRGB(TCVBitmap& Bitmap, int32_t& Red, int32_t& Green, int32_t& Blue);

// Clears and fills the histogram of a cv24RGB picture over x1 <= x < x2, y1 <= y < y2 (clipped to the picture),
// counting only pixels inside Mask unless it is nil or empty. Greys beyond 255 (weights summing past 100) count
// at 255. Another format leaves the histogram as it was.
void _GetHistogram(TCVBitmap& Bitmap, THistogram& Histogram, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const TCVMask* Mask);

// The number of distinct colours of a cv24RGB picture over the clipped rectangle; 0 for another format.
int32_t _GetImageNumColors(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

namespace qm {
// The most frequent colour of a cv1g or cv24RGB picture and its share of the pixels in percent; on ties the
// colour first met in the colour hash's order (a cv1g tie gives white). -1, with Color unchanged, for another
// format or a picture without pixels.
double DominantColor(TCVBitmap& Bitmap, TRGB& Color);
} // namespace qm

// Density profiles over the clipped rectangle: RowProfile gets one entry per row, ColumnProfile one per column,
// each the sum of the pixels' greys (cv24RGB, clamped to 0..255) or of their set bits (cv1g); then each profile
// is scaled so that its largest entry becomes its scale (trunc(entry / largest x scale)), unless all are 0.
// Progress by the rectangle rule after each row. Another format clears both profiles.
void _CalcDensityHistogram(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const TCVProgressEvent& OnProgress, TObject* Sender, int32_t* RowProfile,
                           int32_t* ColumnProfile, int32_t RowScale, int32_t ColumnScale);

// The mean red, green and blue of the first picture less those of the second (each mean the channel's sum div
// the pixel count); 0, 0, 0 unless both have the same size and format, cv24RGB or cv48RGB (on the words' scale).
void CVGetLuminosityDiff(TCVBitmap& First, TCVBitmap& Second, int32_t& Red, int32_t& Green, int32_t& Blue);

// 1 less the mean distance of the two pictures' red, green and blue histograms (or of their grey histograms
// only), by the mode. 0 unless both are cv24RGB.
double CVCompareImagesHistogram(TCVBitmap& First, TCVBitmap& Second, TCVCmpMode Mode, bool GrayOnly);
