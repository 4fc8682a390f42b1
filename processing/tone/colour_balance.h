// Colour balance and colour casts: per-channel coefficients and the white balances that compute them, a
// min-max gain and offset stretch, histogram matching, YCbCr weights, colorising, histogram-driven saturation
// and brightness, channel reordering, and casts of a colour or an alpha value over a wand region or a colour box.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <string>

class TCVBitmap;
class TObject;

// The formats each method's frame accepts; an empty set takes any format.
inline constexpr TCVPixelFormatSet kColourBalanceFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kAdjustGainOffsetFormats{cv24RGB, cv48RGB};
inline constexpr TCVPixelFormatSet kSetTransparentColorsFormats{};

// Three values in the byte order of a TRGB: index 0 blue, 1 green, 2 red.
using TCVChannelValues = std::array<double, 3>;

// Unless stated otherwise the routines below change only cv24RGB pictures with at least one pixel, work on the
// whole picture, and report after each row r (from 0), when OnProgress is set, trunc(r x (100 / height)).

// Maps every byte of channel k through trunc(i x Coefficients[k]), held within 0..255 (a coefficient that is not
// a number counts as 0).
void CVApplyCoefficients(TCVBitmap& Bitmap, const TCVChannelValues& Coefficients,
                         const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// The mean of each channel's non-zero bytes; 0 for a channel without one (and for every channel of another
// format or an empty picture).
void CVGetAverageValues(TCVBitmap& Bitmap, TCVChannelValues& Averages);
// Grey world: each channel scaled so that its mean of non-zero bytes meets the largest mean. A channel without
// a non-zero byte is left unchanged.
void CVWhiteBalance_grayworld(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Automatic white: the mean of the nearly white pixels (saturation below 0.3, lightness above 0.7, hue outside
// 0.01..0.04, 0.35..0.5 and 0.57..0.59) is scaled to 255; without such pixels nothing changes.
void CVWhiteBalance_2(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// White at (X, Y): each channel scaled by its maximum over the picture divided by the channel at the point (at
// least 1). A point outside the picture changes nothing.
void CVWhiteBalance_3(TCVBitmap& Bitmap, int32_t X, int32_t Y, const TCVProgressEvent& OnProgress = {},
                      TObject* Sender = nullptr);
// Stretches each channel of a cv24RGB or cv48RGB picture from its minimum..maximum to the whole range; a channel
// whose minimum equals its maximum is left unchanged.
void CVAdjustGainOffset(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Matches each channel's histogram of Target (cv24RGB, or cv48RGB by the high byte of its words) to the
// Reference's (cv24RGB). Nothing happens for another reference format or an empty picture; targets of other
// formats keep their pixels. No progress.
void CVAdjustColors(TCVBitmap& Reference, TCVBitmap& Target);
// Re-encodes every pixel from the YCbCr weights (OldRed, OldGreen, OldBlue) to the new ones. A division by a
// zero weight term gives 0, and each result is held within 0..255. No progress.
void CVChangeYCbCrCoefficients(TCVBitmap& Bitmap, double OldRed, double OldGreen, double OldBlue, double NewRed,
                               double NewGreen, double NewBlue);
// Every pixel becomes the HSV colour (Hue, Saturation, trunc(Factor x (library grey sum shr 8))), the value
// held within HSV2RGB's range (a factor that is not a number counts as 0).
void CVColorize(TCVBitmap& Bitmap, int32_t Hue, int32_t Saturation, double Factor,
                const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Redistributes HSB saturation and brightness by their histograms raised to the two exponents. Progress after
// row r: trunc(r / height x 100).
void CVAutoSBHist(TCVBitmap& Bitmap, float SaturationExponent, float BrightnessExponent,
                  const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Reorders the channels: letter k (B, G or R, any case) of Order names the source of the blue, green and red
// byte in turn. A missing letter or another character keeps that byte. Progress after row r: trunc(r / height x
// 100).
void CVDisposeChannels(TCVBitmap& Bitmap, const std::string& Order, const TCVProgressEvent& OnProgress = {},
                       TObject* Sender = nullptr);

// Colour and alpha casts (colour_casts.cpp): the region is the magic wand's 4-connected region around (X, Y);
// nothing happens when it is empty (a seed outside the picture included). Progress after each row y of the
// region's box Y1..Y2: trunc((y - Y1) x (100 / (Y2 - Y1 + 1))). No memory for the region or an alpha channel
// raises std::bad_alloc with the picture as it was.

// Paints the region of a cv24RGB picture with Color.
void CVCastColor(TCVBitmap& Bitmap, int32_t X, int32_t Y, TRGB Color, int32_t Tolerance,
                 const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Sets the alpha value over the region of a picture of any format (its alpha channel is created when absent),
// then recomputes the alpha channel's full flag.
void CVCastAlpha(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t Tolerance, uint8_t Alpha,
                 const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// Within X1 <= x < X2, Y1 <= y < Y2 (cut to the picture) sets the alpha value of every cv24RGB pixel whose
// channels each lie between Lower's and Upper's, or of every cv1g pixel that is set (Lower's red above 0) or
// clear (otherwise). Other formats keep their alpha values. Every picture ends with an alpha channel whose full
// flag is recomputed. Progress after each row by the rectangle rule.
void _SetTransparentColors(TCVBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TRGB Lower, TRGB Upper,
                           uint8_t Alpha, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
