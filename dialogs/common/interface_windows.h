// Interface routines that act on windows and the printer: dialog centring, the scroll-bar wrappers that choose
// between plain and flat bars, and the printer's reset to a fresh device mode.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/scroll_bar.h"

#include <cstdint>

// Calls CVDefDialogCenter with the window when it is set; otherwise moves the window (size, z-order and
// activation unchanged) to a third of the free height and the middle of the free width of the screen.
void CVCenterWindow(HWND Window);

// The scroll-bar calls, through the flat-bar variants when Flat is set.
bool CVSetScrollRange(HWND Window, int32_t Bar, int32_t MinPos, int32_t MaxPos, int32_t Redraw, bool Flat);
int32_t CVSetScrollInfo(HWND Window, int32_t Bar, const SCROLLINFO& Info, int32_t Redraw, bool Flat);
// Sets only the page size (a 28-byte record with SIF_PAGE); Redraw goes on as -1 for true and 0 for false.
int32_t CVSetSBPageSize(HWND Window, int32_t Bar, int32_t PageSize, bool Redraw, bool Flat);
int32_t CVSetScrollPos(HWND Window, int32_t Bar, int32_t Pos, int32_t Redraw, bool Flat);
bool CVEnableScrollBar(HWND Window, uint32_t Flags, uint32_t Arrows, bool Flat);
bool CVShowScrollBar(HWND Window, int32_t Bar, int32_t Show, bool Flat);

// Selects the current printer again without a device mode, so that it takes a fresh one, keeping the number of
// copies, the orientation and the job title.
void CVResetPrinter();
