// Dialog centring and the printer reset.
#include "io/print/interface_windows.h"

#include "platform/gfx/system_metrics.h"
#include "platform/ui/printing/printer.h"
#include "platform/ui/windows/window.h"
#include "startup/startup.h"

#include <string>

void CVCenterWindow(HWND Window)
{
    if (CVDefDialogCenter != nullptr) {
        CVDefDialogCenter(Window);
        return;
    }
    TRect bounds;
    if (!GetWindowRect(Window, bounds))
        return;
    const int64_t width = static_cast<int64_t>(bounds.Right) - bounds.Left;
    const int64_t height = static_cast<int64_t>(bounds.Bottom) - bounds.Top;
    // Both divisions truncate toward zero, also for a window larger than the screen.
    const int64_t x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int64_t y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
    SetWindowPos(Window, 0, static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CVResetPrinter()
{
    TPrinter* printer = Printer();
    const int32_t copies = printer->GetCopies();
    const TPrinterOrientation orientation = printer->GetOrientation();
    const std::string title = printer->GetTitle();
    std::string device, driver, port;
    TDeviceMode mode;
    printer->GetPrinter(device, driver, port, mode);
    // The names come through buffers of 512 characters, the last one for the terminator.
    const auto bounded = [](const std::string& name) { return name.substr(0, 511); };
    printer->SetPrinter(bounded(device), bounded(driver), bounded(port), nullptr);
    printer->SetCopies(copies);
    printer->SetOrientation(orientation);
    printer->SetTitle(title);
}
