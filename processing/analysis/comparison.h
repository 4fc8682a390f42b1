// Comparisons of two pictures: equality of their pixel memory, error statistics per channel, a grey similarity
// with an optional difference map, and the search for a pattern inside a larger picture at several scales.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cstdint>

class TBitmap;
class TCVBitmap;

// The formats the error statistics and the grey similarity read.
inline constexpr TCVPixelFormatSet kCompareFormats{cv24RGB};

// True when both class-library bitmaps have one size and one pixel format and every row holds the same pixels.
// Rows are compared one by one, so rows that do not lie in one block compare as well.
bool _BitmapCompareX(TBitmap& First, TBitmap& Second);

// True when width, height, pixel format and the presence of an alpha channel agree and every row (and every
// alpha row) holds the same pixels. Only the pixels' bits are compared, not the bytes that pad a row.
bool _BitmapCompareXEx(TCVBitmap& First, TCVBitmap& Second);

// Error statistics of two cv24RGB pictures of one size, Second less First, per channel (blue, green, red); each
// figure keeps its smallest and largest value over the three channels. PSNR is 20 log10(255 / RMSE), 0 for
// identical channels. Equal is true when no channel differs anywhere. Pictures that are not both cv24RGB of one
// size leave the ten figures as they were, and Equal false.
void _CVComputeDiff(TCVBitmap& First, TCVBitmap& Second, double& MinPSNR, double& MaxPSNR, double& MinMSE,
                    double& MaxMSE, double& MinRMSE, double& MaxRMSE, double& MinPeak, double& MaxPeak, double& MinMAE,
                    double& MaxMAE, bool& Equal);

// 1 less the mean absolute grey difference (on a 0..1 scale) over the area the two cv24RGB pictures share; 0 when
// either is of another format. A cv8g or cv8p DiffMap (other formats are ignored) is reallocated to that area and
// receives the grey differences.
double CVCompareImages(TCVBitmap& First, TCVBitmap& Second, TCVBitmap* DiffMap);

// Searches Pattern in Searched, the pattern grown by 0, s, 2s, ... pixels in both directions (s = the room left
// around the pattern div Steps, at least 1; Steps 0 tries the pattern's own size only), comparing grey levels.
// MinScore -1 keeps only the best match; any other value keeps every position scoring at least MinScore. Every
// kept match is outlined in red on Searched's canvas; Out receives the best match's rectangle (right and bottom
// exclusive), or (0, 0, 0, 0) when nothing was kept.
void CVPatternSearch(TCVBitmap& Searched, TCVBitmap& Pattern, TRect& Out, double MinScore, int32_t Steps);
