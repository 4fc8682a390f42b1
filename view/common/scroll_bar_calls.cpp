// The library's scroll-bar calls over the platform's plain and flat scroll-bar functions.
#include "view/common/scroll_bar_calls.h"

#include "platform/ui/scroll_bar.h"

// Forwards each scroll-bar request to the flat or the plain platform function, chosen by Flat on
// every call, since no mode is remembered here. The reset at the end is built from the range and
// show calls with Flat fixed to true. The trailing flags differ in order: the range call takes
// Redraw before Flat, the page and position calls take Flat before Redraw, and swapped bools still
// compile.
bool CVShowScrollBar(HWND Window, int32_t Bar, bool Show, bool Flat)
{
    return Flat ? FlatSB_ShowScrollBar(Window, Bar, Show ? 1 : 0) : ShowScrollBar(Window, Bar, Show ? 1 : 0);
}

bool CVEnableScrollBar(HWND Window, int32_t Bar, uint32_t Arrows, bool Flat)
{
    // The enable functions take the bar as unsigned flags, unlike the other calls here.
    const auto flags = static_cast<uint32_t>(Bar);
    return Flat ? FlatSB_EnableScrollBar(Window, flags, Arrows) : EnableScrollBar(Window, flags, Arrows);
}

bool CVSetScrollRange(HWND Window, int32_t Bar, int32_t Minimum, int32_t Maximum, bool Redraw, bool Flat)
{
    const int32_t redraw = Redraw ? 1 : 0;
    return Flat ? FlatSB_SetScrollRange(Window, Bar, Minimum, Maximum, redraw)
                : SetScrollRange(Window, Bar, Minimum, Maximum, redraw);
}

void CVSetSBPageSize(HWND Window, int32_t Bar, uint32_t Page, bool Flat, bool Redraw)
{
    SCROLLINFO info;
    // With only SIF_PAGE in the mask, the bar's range and position are not set from this record.
    info.fMask = SIF_PAGE;
    info.nPage = Page;
    const int32_t redraw = Redraw ? 1 : 0;
    if (Flat)
        FlatSB_SetScrollInfo(Window, Bar, info, redraw);
    else
        SetScrollInfo(Window, Bar, info, redraw);
}

// Returns what the platform call gives back, which is the thumb's previous position, not the new
// one.
int32_t CVSetScrollPos(HWND Window, int32_t Bar, int32_t Position, bool Flat, bool Redraw)
{
    const int32_t redraw = Redraw ? 1 : 0;
    return Flat ? FlatSB_SetScrollPos(Window, Bar, Position, redraw) : SetScrollPos(Window, Bar, Position, redraw);
}

void CVResetFlatScrollBars(HWND Window)
{
    // Redraw is false here, as both bars are hidden just below.
    CVSetScrollRange(Window, SB_HORZ, 0, kViewScrollRange, false, true);
    CVSetScrollRange(Window, SB_VERT, 0, kViewScrollRange, false, true);
    CVShowScrollBar(Window, SB_HORZ, false, true);
    CVShowScrollBar(Window, SB_VERT, false, true);
}
