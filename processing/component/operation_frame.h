// The operation frame's shared pieces: what a routine run in the frame is given, the format preference table,
// and the two progress rules every processing routine reports by.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// What a routine run in the frame works on: the frame's bitmap (the picture, or a copy of the selection's box),
// the half-open rectangle x1 <= x < x2, y1 <= y < y2, and a progress record that reports to the component's
// OnProgress with the component as sender.
struct TCVFrameArea
{
    TCVBitmap& Bitmap;
    int32_t X1;
    int32_t Y1;
    int32_t X2;
    int32_t Y2;
    TProgressRec& Progress;
};

using TCVFrameRoutine = std::function<void(TCVFrameArea& Area)>;

// Whether a method ends with the finish step (the final 100 and OnFinishWork); a few methods do not.
enum class TCVFrameFinish : uint8_t
{
    Finish,
    NoFinish,
};

namespace qm {

// For each current format, the formats to convert to, best first; cvnull fills the unused places.
inline constexpr std::array<std::array<TCVPixelFormat, 7>, kCVPixelFormatCount> kFormatPreferences{{
    {cvnull, cvnull, cvnull, cvnull, cvnull, cvnull, cvnull},     // cvnull
    {cv8g, cv16g, cv32f, cv24RGB, cvnull, cvnull, cvnull},        // cv1g
    {cv24RGB, cvCMYK, cv48RGB, cvCIELab, cvnull, cvnull, cvnull}, // cv8p
    {cv16g, cv32f, cv24RGB, cvCMYK, cv48RGB, cvnull, cvnull},     // cv8g
    {cv32f, cv8g, cv48RGB, cv24RGB, cvCMYK, cvnull, cvnull},      // cv16g
    {cvCMYK, cvCIELab, cv48RGB, cv8p, cv16g, cv8g, cvnull},       // cv24RGB
    {cv16g, cv8g, cv24RGB, cv48RGB, cvCIELab, cvnull, cvnull},    // cv32f
    {cv24RGB, cv48RGB, cvCIELab, cv8g, cvnull, cvnull, cvnull},   // cvCMYK
    {cv24RGB, cvCMYK, cvCIELab, cv16g, cvnull, cvnull, cvnull},   // cv48RGB
    {cv24RGB, cvCMYK, cv48RGB, cv8g, cvnull, cvnull, cvnull},     // cvCIELab
    {cv24RGB, cvCMYK, cv48RGB, cv8g, cvnull, cvnull, cvnull},     // cv32RGB
}};

// The format a picture in Current is converted to so that an operation accepting Allowed can run: Current
// itself when allowed or when Allowed is empty; else the first allowed entry of Current's row; else the highest
// allowed format number. False when Allowed holds no format at all.
bool PreferredFormat(TCVPixelFormat Current, TCVPixelFormatSet Allowed, TCVPixelFormat& Result);

// The rectangle rule, for a routine walking rows Y1 .. LastRow (inclusive): stores 100 / ((LastRow - Y1) + 0.5)
// as the record's factor, so that after row y the report is trunc((y - Y1 + 1) x factor). The last report of an
// area of n rows is trunc(100 n / (n - 0.5)): 100 above 50 rows, 101 for 50 and 200 for a single row.
void BeginRowProgress(TProgressRec& Progress, int32_t Y1, int32_t LastRow);
// Reports row Y of a walk that began at Y1 by the rectangle rule, when a listener is set.
void ReportRowDone(TProgressRec& Progress, int32_t Y, int32_t Y1);
// The whole-picture rule, after row Y of a walk over rows 0 .. Height - 1: trunc(Y / Height x 100), computed in
// that order, so the last report is below 100.
void ReportPictureRowDone(TProgressRec& Progress, int32_t Y, int32_t Height);

} // namespace qm
