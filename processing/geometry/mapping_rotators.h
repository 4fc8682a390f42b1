// Rotators that take every result pixel from the source position it comes from, without interpolation: the
// nearest-neighbour rotator for every format, and the inverse-mapping rotators for 1-bit and 8-bit pictures.
// Angles are in degrees, positive counter-clockwise as seen on screen. A non-finite angle changes nothing.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cstdint>

class TBitmap;
class TCVBitmap;

// The bitmap rotated in place, uncovered corners filled with Background (clear bits for cv1g). Its alpha channel
// turns with it, the uncovered corners transparent. Every format. False, with the bitmap as it was, when the
// memory for the result cannot be had.
bool CVGRotate(TCVBitmap& Bitmap, double Angle, TColor Background, const TCVProgressEvent& OnProgress = {},
               TObject* Sender = nullptr);
// Dest (allocated here) becomes Source rotated; Source is not changed. Whole multiples of 90 degrees turn exactly.
void CVGRotateTo(TCVBitmap& Source, TCVBitmap& Dest, double Angle, TColor Background,
                 const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Inverse mapping with four-decimal trigonometry. 90, -90, 270, 180 and -180 are exact turns. _rotate1bitEx
// takes cv1g only (Background non-zero sets the uncovered bits), _rotate8bit cv8g and cv8p; other formats are
// left alone. False, with the bitmap as it was, when the memory for the result cannot be had.
bool _rotate1bitEx(TCVBitmap& Bitmap, double Angle, int32_t Background, TProgressRec& Progress);
bool _rotate8bit(TCVBitmap& Bitmap, double Angle, int32_t Background);
// The same for a 1-bit class-library bitmap, wrapped for the call; the bitmap takes the result's size.
void _rotate1bit(TBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress);

namespace qm {

// A whole number of degrees that divides by 90: the angles every rotator may turn exactly.
bool IsWholeQuarterTurn(double Angle);

} // namespace qm
