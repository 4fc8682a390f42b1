// The 24-bit and 8-bit fast linear resampler as it stood before its loops were restructured for speed: the
// reference for the byte-for-byte comparison test. Same contract as _ResampleLinearEx and _ResampleLinearAlpha.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

namespace qm::test::reference {

void ResampleLinear(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, const TCVProgressEvent& OnProgress = {},
                    TObject* Sender = nullptr);
void ResampleLinearAlpha(TCVBitmap& Source, TCVBitmap& Dest, const TCVProgressEvent& OnProgress = {},
                         TObject* Sender = nullptr);

} // namespace qm::test::reference
