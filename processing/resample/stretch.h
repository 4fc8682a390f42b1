// The nearest-neighbour stretch: every destination pixel copies one source pixel, in every pixel format.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

// Copies Source into Dest, which already has its target size and Source's pixel format; destination column i
// reads source column trunc(i * W / W2), row j source row trunc(j * H / H2). A cv8p palette goes along. Dest of
// another pixel format, or an empty Source or Dest, is left alone. Progress, when OnProgress is set, reports
// trunc(j * 100 / (H2 + 0.5)) after destination row j whenever that value changes.
void _CVBmpStretchEx(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, const TCVProgressEvent& OnProgress = {},
                     TObject* Sender = nullptr);
