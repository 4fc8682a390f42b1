// The system's stock icons, by their resource numbers, drawn onto bitmaps.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>

// The stop sign shown with error messages.
inline constexpr int32_t IDI_HAND = 32513;
inline constexpr int32_t IDI_ERROR = IDI_HAND;

namespace qm {

// Draws stock icon Icon stretched over the whole of a 24- or 32-bit Dest, blended by the icon's own
// transparency into what Dest holds. False, with Dest untouched, for a number that names no stock icon here (only
// the error icon is drawn so far) and for other pixel formats.
bool DrawSystemIcon(TBitmap& Dest, int32_t Icon);

} // namespace qm
