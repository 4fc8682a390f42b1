// The library's scroll-bar calls on a window: the plain bar functions, or their flat forms when Flat is set.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

bool CVShowScrollBar(HWND Window, int32_t Bar, bool Show, bool Flat);
bool CVEnableScrollBar(HWND Window, int32_t Bar, uint32_t Arrows, bool Flat);
bool CVSetScrollRange(HWND Window, int32_t Bar, int32_t Minimum, int32_t Maximum, bool Redraw, bool Flat);
void CVSetSBPageSize(HWND Window, int32_t Bar, uint32_t Page, bool Flat, bool Redraw);
int32_t CVSetScrollPos(HWND Window, int32_t Bar, int32_t Position, bool Flat, bool Redraw);
