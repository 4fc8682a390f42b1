// Black-and-white conversion: the ordered dither, the grey-level thresholds (fixed, mean colour, maximum entropy),
// Floyd-Steinberg error diffusion, the local adaptive threshold, and the grey histogram they read.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <span>

class TCVBitmap;
class TObject;

// The statistic of the local window that gives the local threshold.
enum TCVThreshMode : uint8_t
{
    cvtMean,
    cvtMedian,
    cvtMeanMinMax,
};

// The formats each routine converts; the component's methods bring the picture to cv24RGB first.
inline constexpr TCVPixelFormatSet kConvertToBWFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kCVfsditherFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kLocalBinarizeFormats{cv1g,  cv8p,   cv8g,    cv16g,    cv24RGB,
                                                         cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB};

// The 8 x 8 ordered-dither table, the values 0..63 once each. Pixel (x, y) is compared with entry
// [x mod 8][y mod 8]: the first index is the pixel's column, the second its row.
inline constexpr std::array<std::array<int32_t, 8>, 8> BWORDERPATTERN{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Threshold arguments that are not grey levels.
inline constexpr int32_t kBWThresholdMean = -1;       // the grey of the picture's mean colour
inline constexpr int32_t kBWThresholdMaxEntropy = -2; // chosen by maximum entropy of the grey histogram

// A cv24RGB picture becomes cv1g in place: a pixel whose three channels all exceed 250 is white, any other is
// white where its grey div 4 exceeds the table entry of its position. Other formats are left alone.
void _ConvertToBWOrdered(TCVBitmap& Bitmap, TProgressRec& Progress);

// A cv24RGB picture becomes cv1g in place through _ConvertToBWThresholdEx; other formats are left alone.
void _ConvertToBWThreshold(TCVBitmap& Bitmap, int32_t Threshold, TProgressRec& Progress);

// Fills Dest, allocated by the caller as cv1g of Source's size, from a picture of any format: black where the
// pixel's grey is below the threshold, white elsewhere. A cv1g Source is copied as it is. Threshold 0 or more
// is a grey level; kBWThresholdMean and kBWThresholdMaxEntropy choose one; any other negative value makes every
// pixel white.
void _ConvertToBWThresholdEx(TCVBitmap& Source, TCVBitmap& Dest, int32_t Threshold, TProgressRec& Progress);

// Clears and fills 256 counters with the number of pixels of each grey level (cv1g: clear pixels in counter 0,
// set pixels in counter 1). Greys outside 0..255 (float samples beyond 0..1, weights summing past 100) count
// at the nearer end.
void _GetGrayHistogram(TCVBitmap& Bitmap, std::span<uint32_t, 256> Histogram);

// Floyd-Steinberg error diffusion along a serpentine path (left to right on even rows): a cv24RGB picture
// becomes cv1g in place. Progress after row y (from 0) is trunc(100 / height x y). Other formats are left alone.
// The dithered picture is made apart: without memory for it, std::bad_alloc with the picture as it was.
void _CVfsdither(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress, TObject* Sender);

// The local adaptive threshold: Dest (which may be Source) becomes a cv1g picture of Source's size, black where
// a pixel's grey is below the threshold of its window, white elsewhere. The window spans winsize div 2 rows and
// columns up and left of the pixel less one, and winsize div 2 down and right; a window size below 2 counts as 2.
// Its threshold is the mean, the median, or the midpoint of the smallest and largest grey, less Offset. Progress
// after row y (from 0) is trunc(y / height x 100). A picture without pixels leaves Dest as it is, and so does a
// failure to get the memory, which raises std::bad_alloc.
void CVLocalBinarize(TCVBitmap& Source, TCVBitmap& Dest, int32_t WinSize, TCVThreshMode Mode, int32_t Offset,
                     const TCVProgressEvent& OnProgress, TObject* Sender);
