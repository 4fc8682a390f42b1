// The bilinear and bicubic rotator as it stood before its loops were restructured for speed: the reference for
// the byte-for-byte comparison test. Same contract as _CVQRotate and _CVQRotate8.
#pragma once

#include "processing/geometry/interpolating_rotator.h"

namespace qm::test::reference {

void InterpolatingRotate(TCVBitmap& Bitmap, double Angle, TColor Background, TCVAntialiasMode Mode,
                         const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
void InterpolatingRotate8(TCVBitmap& Bitmap, double Angle, int32_t Background, TCVAntialiasMode Mode);

} // namespace qm::test::reference
