// A class-library colour (system colours resolved) as Qt paints it and as pixel memory stores it.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"

class QColor;

namespace qm {

// The colour Qt draws with, opaque.
QColor QtColorOf(TColor Color);

// The colour as a pixel's blue, green and red bytes, the fourth byte 0.
TRGBQuad QuadOf(TColor Color);

} // namespace qm
