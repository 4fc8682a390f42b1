// The switch of a view's window to flat scroll bars.
#include "view/common/view_scroll_bars.h"

void CVResetFlatScrollBars(HWND Window)
{
    CVSetScrollRange(Window, SB_HORZ, 0, kViewScrollRange, false, true);
    CVSetScrollRange(Window, SB_VERT, 0, kViewScrollRange, false, true);
    CVShowScrollBar(Window, SB_HORZ, false, true);
    CVShowScrollBar(Window, SB_VERT, false, true);
}
