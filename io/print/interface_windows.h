// Interface routines that act on windows and the printer: dialog centring and the printer's reset to a fresh
// device mode. The scroll-bar wrappers that choose between plain and flat bars are the platform's
// (platform/ui/controls/scroll_bar_calls.h), shared with the views.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// Calls CVDefDialogCenter with the window when it is set; otherwise moves the window (size, z-order and
// activation unchanged) to a third of the free height and the middle of the free width of the screen.
void CVCenterWindow(HWND Window);

// Selects the current printer again without a device mode, so that it takes a fresh one, keeping the number of
// copies, the orientation and the job title.
void CVResetPrinter();
