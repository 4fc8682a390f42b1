// Automatic equalisation as it stood before it was computed on a ring of rows and shared out to threads: the
// reference for the byte-for-byte comparison test. Same contract as _HistAutoEqualize.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

class TCVBitmap;

namespace qm::test::reference {

void HistAutoEqualize(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const TCVProgressEvent& OnProgress, TObject* Sender);

} // namespace qm::test::reference
