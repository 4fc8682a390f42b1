// The scroll bars every view keeps: the range they are given, and the switch to flat bars.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/controls/scroll_bar_calls.h"

#include <cstdint>

// The range every view gives its bars (positions are scaled into it).
inline constexpr int32_t kViewScrollRange = 65535;
// Switching a window to flat bars: both get the full range and are hidden until the next refresh shows them.
void CVResetFlatScrollBars(HWND Window);
