// The library's scroll-bar calls over the platform's plain and flat scroll-bar functions.
#include "platform/ui/controls/scroll_bar_calls.h"

// Gives callers one set of scroll-bar calls in which Flat picks the function that carries out the
// request. Arguments and results pass through unchanged, except in CVSetSBPageSize, which builds
// its own record and sends it through CVSetScrollInfo.
bool CVSetScrollRange(HWND Window, int32_t Bar, int32_t MinPos, int32_t MaxPos, int32_t Redraw, bool Flat)
{
    return Flat ? FlatSB_SetScrollRange(Window, Bar, MinPos, MaxPos, Redraw)
                : SetScrollRange(Window, Bar, MinPos, MaxPos, Redraw);
}

int32_t CVSetScrollInfo(HWND Window, int32_t Bar, const SCROLLINFO& Info, int32_t Redraw, bool Flat)
{
    return Flat ? FlatSB_SetScrollInfo(Window, Bar, Info, Redraw) : SetScrollInfo(Window, Bar, Info, Redraw);
}

int32_t CVSetSBPageSize(HWND Window, int32_t Bar, int32_t PageSize, bool Redraw, bool Flat)
{
    SCROLLINFO info;
    info.cbSize = 28;
    // With this mask the record's zero range and position are ignored, though a larger page can
    // still pull the position back.
    info.fMask = SIF_PAGE;
    // A negative size turns into a huge unsigned one, which KeepInRange cuts to the full range.
    info.nPage = static_cast<uint32_t>(PageSize);
    // The result is the position after that adjustment.
    return CVSetScrollInfo(Window, Bar, info, Redraw ? -1 : 0, Flat);
}

int32_t CVSetScrollPos(HWND Window, int32_t Bar, int32_t Pos, int32_t Redraw, bool Flat)
{
    return Flat ? FlatSB_SetScrollPos(Window, Bar, Pos, Redraw) : SetScrollPos(Window, Bar, Pos, Redraw);
}

bool CVEnableScrollBar(HWND Window, uint32_t Flags, uint32_t Arrows, bool Flat)
{
    return Flat ? FlatSB_EnableScrollBar(Window, Flags, Arrows) : EnableScrollBar(Window, Flags, Arrows);
}

bool CVShowScrollBar(HWND Window, int32_t Bar, int32_t Show, bool Flat)
{
    return Flat ? FlatSB_ShowScrollBar(Window, Bar, Show) : ShowScrollBar(Window, Bar, Show);
}
