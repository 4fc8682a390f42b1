#include "platform/ui/hidden_window.h"

#include "platform/ui/controls.h"

#include <map>

namespace {

using THiddenWindows = std::map<HWND, TComponentPtr<TWinControl>>;

THiddenWindows& HiddenWindows()
{
    // Kept to the end of the process: the controls must not be freed after the application is gone.
    static THiddenWindows* const windows = new THiddenWindows;
    return *windows;
}

} // namespace

HWND CreateHiddenWindow(const std::string& Caption, HWND Owner)
{
    TComponentPtr<TWinControl> window = MakeComponent<TWinControl>(nullptr);
    window->SetVisible(false);
    window->SetCaption(Caption);
    window->SetParentWindow(Owner);
    const HWND handle = window->GetHandle();
    HiddenWindows().emplace(handle, std::move(window));
    return handle;
}

bool DestroyHiddenWindow(HWND Window)
{
    // Taken out of the table before it is freed: freeing may run code that asks for the hidden windows.
    THiddenWindows& windows = HiddenWindows();
    const auto found = windows.find(Window);
    if (found == windows.end())
        return false;
    TComponentPtr<TWinControl> window = std::move(found->second);
    windows.erase(found);
    return true;
}
