// The library's scroll-bar calls on a window: each one the plain bar function, or its flat form when Flat is set.
// Flat is the last parameter of every call, so that Redraw and Flat, two flags side by side, never trade places
// between one call and the next.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/controls/scroll_bar.h"

#include <cstdint>

bool CVSetScrollRange(HWND Window, int32_t Bar, int32_t MinPos, int32_t MaxPos, int32_t Redraw, bool Flat);
int32_t CVSetScrollInfo(HWND Window, int32_t Bar, const SCROLLINFO& Info, int32_t Redraw, bool Flat);
// Sets only the page size (a 28-byte record with SIF_PAGE); Redraw goes on as -1 for true and 0 for false.
int32_t CVSetSBPageSize(HWND Window, int32_t Bar, int32_t PageSize, bool Redraw, bool Flat);
// The previous position.
int32_t CVSetScrollPos(HWND Window, int32_t Bar, int32_t Pos, int32_t Redraw, bool Flat);
// Flags: SB_HORZ, SB_VERT, SB_CTL or SB_BOTH; Arrows: the ESB_ values.
bool CVEnableScrollBar(HWND Window, uint32_t Flags, uint32_t Arrows, bool Flat);
bool CVShowScrollBar(HWND Window, int32_t Bar, int32_t Show, bool Flat);
