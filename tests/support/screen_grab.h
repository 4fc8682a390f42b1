// What a real screen shows over a control, compared with the picture it should show, once it has caught up.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <string>

namespace qm::test {

// The first pixel where the screen, from its point (ScreenX, ScreenY), differs from Expected (24-bit, the size of
// the area compared), described; empty when every pixel agrees.
std::string ScreenMismatch(int32_t ScreenX, int32_t ScreenY, TBitmap& Expected);

// Lets the screen catch up with what was done: the events waiting, 50 ms of events, and the events those brought.
void Settle();

} // namespace qm::test
