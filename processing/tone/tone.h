// Tone adjustments: HSL and HSV shifts, contrast, grey, channel offsets, the negative, gamma, brightness with
// contrast and saturation, the histogram-driven contrast, saturation, the intensity tent and pivoted contrast.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

class TCVBitmap;
class TObject;

// The channels gamma correction acts on (bit 0 red, bit 1 green, bit 2 blue).
enum TCVChannelsItem : uint8_t
{
    cvcRed,
    cvcGreen,
    cvcBlue,
};
QM_SET_ORDINALS(TCVChannelsItem, 3)
using TCVChannels = TSet<TCVChannelsItem>;

// The formats each routine acts on; any other leaves the picture unchanged.
inline constexpr TCVPixelFormatSet kToneRGBFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kNegativeFormats{cv1g,  cv8p,   cv8g,    cv16g,    cv24RGB,
                                                    cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB};
inline constexpr TCVPixelFormatSet kGammaFormats{cv24RGB, cv48RGB};

// Rectangles are x1 <= x < x2, y1 <= y < y2, clipped to the picture. Routines with a rectangle report progress by
// the rectangle rule; those without one work on the whole picture and report by the whole-picture rule, unless
// said otherwise. Progress goes out only when OnProgress is set.

// Each pixel through RGB2HSL, shifted (hue by Hue / 360, the others by a hundredth each) and back through HSL2RGB.
void _HSLvar(TCVBitmap& Bitmap, int32_t Hue, int32_t Saturation, int32_t Luminosity, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender);
// Each pixel through RGB2HSV, shifted and back through HSV2RGB.
void _HSVvar(TCVBitmap& Bitmap, int32_t Hue, int32_t Saturation, int32_t Value, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender);
// Contrast about one pivot level per channel: 0 keeps every level, -100 flattens each channel to its pivot.
void _ContrastRGB(TCVBitmap& Bitmap, int32_t Contrast, int32_t RedPivot, int32_t GreenPivot, int32_t BluePivot,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender);
// Every channel takes the library grey of its pixel (clamped to 0..255).
void _ConvertToGray(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TCVProgressEvent& OnProgress, TObject* Sender);
// Adds one offset per channel, clamping to 0..255.
void _IntensityRGBall(TCVBitmap& Bitmap, int32_t Red, int32_t Green, int32_t Blue, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender);

// The negative of the rectangle in any format: levels v become their maximum less v (alpha kept); CMYK and
// CIELab pixels through RGB; a cv8p picture's whole palette is inverted instead, without progress.
void _Negative(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress,
               TObject* Sender);
// Complements Count bytes from Buffer.
void _NegativeBuffer(uint8_t* Buffer, int64_t Count);
// Complements every bit of a cv1g picture, each row whole (padding included); other formats are left alone.
void _Negative1BitEx(TCVBitmap& Bitmap);

// Gamma correction of the chosen channels of every pixel, through a table of Round((i / max) ^ (1 / Gamma) x max).
// Progress after row r: trunc(r x (100 / height)). An empty picture or another format is left unchanged.
void _CVGammaCorrect_RGB8(TCVBitmap& Bitmap, double Gamma, TCVChannels Channels, const TCVProgressEvent& OnProgress,
                          TObject* Sender);
// The same on cv48RGB words.
void _CVGammaCorrect_RGB48(TCVBitmap& Bitmap, double Gamma, TCVChannels Channels, const TCVProgressEvent& OnProgress,
                           TObject* Sender);

// Brightness (256 = unchanged), contrast about level 170 (0 = unchanged, 100 counts as 99) and saturation
// (256 = unchanged; below 0 counts as 0, which gives grey).
void CVAdjustBrightnessContrastSaturation(TCVBitmap& Bitmap, int32_t Brightness, int32_t Contrast, int32_t Saturation,
                                          const TCVProgressEvent& OnProgress, TObject* Sender);
// Stretches the HSB brightness by the cumulative histogram of its levels raised to Exponent.
void CVContrast2(TCVBitmap& Bitmap, float Exponent, const TCVProgressEvent& OnProgress, TObject* Sender);
// Saturation in percent (100 = unchanged, 0 = grey). Progress after row r: Passes + trunc(r / height x
// PercentFactor x 100).
void CVAdjustSaturation(TCVBitmap& Bitmap, int32_t Percentage, TProgressRec& Progress);

namespace qm {

// The intensity tent: levels Lowest..Highest are raised (Amount > 0) or lowered by up to Amount, most at the
// middle. In luminosity mode the offset of each pixel's mean level is added to the chosen channels; otherwise each
// chosen channel is mapped through the tent. Nothing happens for the degenerate ranges and an amount of 0.
void IntensityTent(TCVBitmap& Bitmap, int32_t Lowest, int32_t Highest, int32_t Amount, bool Luminosity, bool Red,
                   bool Green, bool Blue, const TCVProgressEvent& OnProgress, TObject* Sender);
// Contrast about Midpoint + 100 (Amount -255..255, Midpoint -100..100) on the chosen channels; Amount 0 does
// nothing.
void PivotedContrast(TCVBitmap& Bitmap, int32_t Amount, int32_t Midpoint, bool Red, bool Green, bool Blue,
                     const TCVProgressEvent& OnProgress, TObject* Sender);

} // namespace qm
