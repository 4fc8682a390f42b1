// Dialog centring, the plain-or-flat scroll-bar wrappers, and the printer reset.
#include "dialogs/common/interface_windows.h"

#include "platform/gfx/system_metrics.h"
#include "platform/ui/printer.h"
#include "platform/ui/window.h"
#include "startup/startup.h"

#include <string>

// Places a dialog on the screen, sends scroll-bar calls to either the plain or the flat API, and
// reselects the current printer. The scroll-bar functions keep no record of which kind a window
// uses, so the caller passes Flat on each call. Setting the page size goes through the general
// scroll-info wrapper, which makes that choice for it.
void CVCenterWindow(HWND Window)
{
    // An installed hook replaces the default placement entirely.
    if (CVDefDialogCenter != nullptr) {
        CVDefDialogCenter(Window);
        return;
    }
    TRect bounds;
    if (!GetWindowRect(Window, bounds))
        return;
    // Widened before subtracting, so extreme coordinates cannot overflow 32 bits.
    const int64_t width = static_cast<int64_t>(bounds.Right) - bounds.Left;
    const int64_t height = static_cast<int64_t>(bounds.Bottom) - bounds.Top;
    // Both divisions truncate toward zero, also for a window larger than the screen.
    const int64_t x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    // A third of the spare height goes above: an 800x480 window on a 1920x1080 screen lands at
    // 560, 200.
    const int64_t y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
    SetWindowPos(Window, 0, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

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
    // Seven 4-byte fields.
    info.cbSize = 28;
    // Only the page size is applied; range and position stay as they are, so those fields need no
    // values.
    info.fMask = SIF_PAGE;
    info.nPage = static_cast<uint32_t>(PageSize);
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

void CVResetPrinter()
{
    TPrinter* printer = Printer();
    // Read before SetPrinter and written back after it, so these three outlast the reselection.
    const int32_t copies = printer->GetCopies();
    const TPrinterOrientation orientation = printer->GetOrientation();
    const std::string title = printer->GetTitle();
    std::string device, driver, port;
    TDeviceMode mode;
    printer->GetPrinter(device, driver, port, mode);
    // The names come through buffers of 512 characters, the last one for the terminator.
    const auto bounded = [](const std::string& name) { return name.substr(0, 511); };
    // The mode just read is not handed back; nullptr goes in its place.
    printer->SetPrinter(bounded(device), bounded(driver), bounded(port), nullptr);
    printer->SetCopies(copies);
    printer->SetOrientation(orientation);
    printer->SetTitle(title);
}
