// Grey-level morphology as it stood before its passes were made separable and shared out by rows: the reference
// for the byte-for-byte comparison test. Same contract as _MorphFilter.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

class TCVBitmap;

namespace qm::test::reference {

void MorphFilter(TCVBitmap& Bitmap, int32_t WinSize, int32_t Op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

} // namespace qm::test::reference
