// The library's scroll-bar calls on a window: the plain bar functions, or their flat forms when Flat is set.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

bool CVShowScrollBar(HWND Window, int32_t Bar, bool Show, bool Flat);
bool CVEnableScrollBar(HWND Window, int32_t Bar, uint32_t Arrows, bool Flat);
bool CVSetScrollRange(HWND Window, int32_t Bar, int32_t Minimum, int32_t Maximum, bool Redraw, bool Flat);
void CVSetSBPageSize(HWND Window, int32_t Bar, uint32_t Page, bool Flat, bool Redraw);
int32_t CVSetScrollPos(HWND Window, int32_t Bar, int32_t Position, bool Flat, bool Redraw);

// The range every view gives its bars (positions are scaled into it).
inline constexpr int32_t kViewScrollRange = 65535;
// Switching a window to flat bars: both get the full range and are hidden until the next refresh shows them.
void CVResetFlatScrollBars(HWND Window);
