// Measurements of scanned pages: the skew angle of text lines by a Hough transform of the dark pixels (coarse) or
// by trying rotations and scoring the row profile (fine), and whether the text runs horizontally or vertically.
// Angles in degrees, positive counter-clockwise as seen on screen.
#pragma once

#include "core/base/defs.h"
#include "processing/component/operation_parameters.h"

#include <cstdint>

class TCVBitmap;

// The formats the skew detectors take.
inline constexpr TCVPixelFormatSet kSkewFormats{cv1g, cv24RGB};

// The angle of the strongest line of dark pixels (clear bits) of a cv1g picture, searched over AngleRange degrees
// around the horizontal in steps of Precision degrees (truncated to one decimal), as the line's angle less 90. 0
// for another format, a precision outside 0.1..1 or a range outside 0..180; -90 when no pixel votes or the range
// is 0. Progress after each row, trunc(y x 100 / height).
double _cvhough(TCVBitmap& Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision);

// The coarse skew of a cv1g or cv24RGB page: the picture, resampled to ResampleWidth columns when that is positive
// and differs from its width, and run through the Shen-Castan edge detector when EdgeDetect is set (a cv24RGB page
// always is), goes to _cvhough. Bitmap is not changed.
double _CVSkewDetection(TCVBitmap& Bitmap, int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect,
                        const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// The sum of the squared steps between consecutive rows of the row density profile scaled to 0..1000: level
// lines of text give sharp steps and a high value. 0 for formats without a profile (other than cv1g, cv24RGB).
int64_t _CVCalcVertOrientationFitness(TCVBitmap& Bitmap);

// The angle near BaseAngle that levels the text of a cv1g or cv24RGB page best: a working copy (with KeepSize the
// page as it is, else a cv24RGB copy max(width div 8, 256) pixels wide in the page's proportions) is turned by
// BaseAngle + l on a black background for l = 0, -Step, -2 Step, ..., then Step, 2 Step, ..., while |l| < Range / 2,
// and the first l of the highest row-profile fitness is kept. A step that is not positive tries the base angle
// only; range 0 tries nothing. Result BaseAngle + l, BaseAngle when no turn scored above 0, the page has another
// format, is thinner than kFineSkewMinSide or its working copy would pass the picture limit.
double _CVSkewDetectionFine(TCVBitmap& Bitmap, double BaseAngle, double Step, int32_t Range, bool KeepSize);

namespace qm {
// r17: divides by 131072, rounding to nearest with halves away from zero.
int64_t RoundShift17(int64_t Value);
// The sum of the squared differences of consecutive entries of a profile.
int64_t SquaredSteps(const int32_t* Profile, int32_t Count);
// The fine detection's work picture of a Width x Height page (without keep size): an eighth of the page's width,
// at least 256, and as tall as the page's proportions make it (0 x 0 for an empty page).
TCVPictureExtent FineSkewWorkSize(int64_t Width, int64_t Height);
// A picture with fewer rows or columns than this shows no line whose slope could be measured: the fine detection
// refuses it at once rather than turn a strip, at the work picture's size, into large empty pictures.
inline constexpr int64_t kFineSkewMinSide = 8;
} // namespace qm
