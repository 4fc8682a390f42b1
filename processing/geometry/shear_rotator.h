// Rotation by any angle as three shears (rows, columns, rows), with quarter turns taking the angle into -45 .. 45
// degrees first. The canvas grows to hold the whole turned picture; the uncovered corners take the background.
// Angles are in degrees, positive counter-clockwise as seen on screen; 0 and non-finite angles change nothing.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cstdint>

class TCVBitmap;

// cv24RGB pictures by three shears; with Antialias each placed pixel is mixed with its neighbour by the shear's
// fractional offset. A cv1g picture goes to the inverse-mapping 1-bit rotator, its uncovered bits set when all
// three bytes of Background are non-zero. Other formats are left alone. The alpha channel turns with the picture,
// the uncovered corners transparent. Reports its progress after each row or column of every shear. False, with the
// picture as it was, when the memory for the turn cannot be had; true also when there is nothing to turn.
bool _RotateEx(TCVBitmap& Bitmap, double Angle, bool Antialias, TRGB Background,
               const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// The same for one byte per pixel (cv8g, cv8p; the palette stays), with Background a byte value; other formats
// are left alone.
bool _RotateEx8(TCVBitmap& Bitmap, double Angle, bool Antialias, int32_t Background,
                const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

namespace qm {

// The angle kept to thousandths of a degree (truncated) and reduced to less than a whole turn, keeping its sign:
// 400 gives 40, -30 stays -30, 12.3456 gives 12.345. Worked in doubles, so no angle overflows.
double ShearTurnAngle(double Angle);

// The sizes of the shears for a Width x Height picture (already turned by quarters) and an angle in -45 .. 45.
struct TShearSizes
{
    int32_t W1 = 0; // width after the first shear
    int32_t D1 = 0; // rows the second shear drops at each end
    int32_t M = 0;  // height the second shear spans
    int32_t H2 = 0; // height after the second shear, the final height
    int32_t D2 = 0; // columns the third shear drops at each end
    int32_t W3 = 0; // the final width
};
TShearSizes ShearSizes(int32_t Width, int32_t Height, double Degrees);

// One channel of a placed pixel: Current weighted by 4096 - Weight and Previous by Weight, in 1/4096 units,
// rounded to the nearest level with halves to even and kept within 0 .. 255 (a negative Weight extrapolates).
uint8_t ShearMix(int32_t Previous, int32_t Current, int32_t Weight);

} // namespace qm
