// Rotation that interpolates each result pixel from the source around the position it comes from. The picture
// is read as if framed by 3 pixels of background, so its own edges blend into the background; the frame is
// dropped from the result again, and a result pixel whose samples all lie outside the picture is the background.
// Angles in degrees, positive counter-clockwise; 0 and non-finite angles change nothing. The result rows are
// shared out to worker threads (processing/parallel/row_bands.h): the same bytes for any thread count.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cmath>
#include <cstdint>

class TCVBitmap;

// The quality of anti-aliased rotation.
enum TCVAntialiasMode : uint8_t
{
    cvrFast,
    cvrBilinear,
    cvrBicubic,
};

// cv24RGB only (other formats are left alone). Bicubic for cvrBicubic, bilinear otherwise. The alpha channel
// turns with the picture, the uncovered corners transparent. Reports after each result row. False, with the
// picture as it was, when the memory for the result cannot be had.
bool _CVQRotate(TCVBitmap& Bitmap, double Angle, TColor Background, TCVAntialiasMode Mode,
                const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
// One byte per pixel (cv8g, cv8p); other formats are left alone. Reports nothing.
bool _CVQRotate8(TCVBitmap& Bitmap, double Angle, int32_t Background, TCVAntialiasMode Mode);

// Whether Angle turns a picture at all: 0 and non-finite angles leave it as it is.
inline bool TurnsPicture(double Angle)
{
    return std::isfinite(Angle) && Angle != 0.0;
}

// A bicubic channel sum as stored: truncated, its absolute value, limited to 255.
uint8_t CVBicubicChannel(double Sum);
