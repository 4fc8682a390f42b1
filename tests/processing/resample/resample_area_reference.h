// The area resampler as it stood before its loops were restructured for speed: the reference for the
// byte-for-byte comparison test. Same contract as _CVQResampleBytes and _CVQResampleWords.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

namespace qm::test::reference {

void ResampleBytes(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic, const TCVProgressEvent& OnProgress = {},
                   TObject* Sender = nullptr);
void ResampleWords(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic, const TCVProgressEvent& OnProgress = {},
                   TObject* Sender = nullptr);

} // namespace qm::test::reference
