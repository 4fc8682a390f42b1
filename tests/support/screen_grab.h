// What a real screen shows over a control, compared with the picture it should show, once it has caught up.
#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qm::test {

// How long a screen test waits for a state before it fails: far more than a loaded machine takes, so that only a
// state that never comes reaches it.
inline constexpr int kScreenStateBoundMs = 30000;

// The first pixel where the screen, from its point (ScreenX, ScreenY), differs from Expected (24-bit, the size of
// the area compared), described; empty when every pixel agrees.
std::string ScreenMismatch(int32_t ScreenX, int32_t ScreenY, TBitmap& Expected);

// Lets the screen catch up with what was done: Qt takes every event the X server sent it and paints what they
// asked for, until two grabs of the screen in a row agree. A screen that never rests fails the test.
void Settle();

// Lets events in until Check answers an empty text, the state it looks for reached, or Ms have passed; Check's
// last answer (empty once reached).
std::string Settled(const std::function<std::string()>& Check, int32_t Ms = kScreenStateBoundMs);

} // namespace qm::test
