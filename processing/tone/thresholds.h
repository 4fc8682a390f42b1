// Level operations decided per channel by limits: a colour box replaced by one colour, two-sided thresholds, a
// threshold-like level curve, levels stretched between two colours and automatic equalisation with smoothing.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

class TCVBitmap;
class TObject;

// Every routine here acts on cv24RGB only and leaves another format unchanged. Rectangles are x1 <= x < x2,
// y1 <= y < y2, clipped to the picture; progress goes by the rectangle rule, when OnProgress is set.
inline constexpr TCVPixelFormatSet kThresholdFormats{cv24RGB};

// A pixel whose red, green and blue each lie between Lower's and Upper's (both inclusive) becomes NewColor.
void _CastColorRange(TCVBitmap& Bitmap, TRGB Lower, TRGB Upper, TRGB NewColor, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender);
// Per channel: at or below LowLimit's becomes LowValue's; then, on that result, above HighLimit's becomes
// HighValue's. Limits black and white change nothing at all.
void _Threshold(TCVBitmap& Bitmap, TRGB LowLimit, TRGB HighLimit, TRGB LowValue, TRGB HighValue, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender);
// The level curve of two levels on the chosen channels: First 255 maps every level to 255.
void _Threshold2(TCVBitmap& Bitmap, int32_t First, int32_t Second, bool Red, bool Green, bool Blue, int32_t x1,
                 int32_t y1, int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender);
// Stretches each channel so that Low's level becomes 0, then scales by High's level (raised to at least 1) to 255.
void _HistEqualize(TCVBitmap& Bitmap, TRGB Low, TRGB High, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const TCVProgressEvent& OnProgress, TObject* Sender);
// Equalises the grey histogram of the whole picture, deciding each pixel of the rectangle by the mean colour of
// its 3 x 3 neighbourhood (clamped to the picture's edges), all read from the unchanged picture.
void _HistAutoEqualize(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TCVProgressEvent& OnProgress, TObject* Sender);
