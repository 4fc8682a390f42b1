#include "platform/ui/windows/hidden_window.h"

#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/window.h"

#include <map>

namespace {

class THiddenWindow;

std::map<HWND, THiddenWindow*>& HiddenWindows()
{
    // Kept to the end of the process: a window without owner is never freed before the application is gone.
    static auto* const windows = new std::map<HWND, THiddenWindow*>;
    return *windows;
}

// Leaves the list however it goes: by its handle, or with its owner.
class THiddenWindow : public TWinControl
{
public:
    using TWinControl::TWinControl;
    void BeforeDestruction() override
    {
        std::erase_if(HiddenWindows(), [this](const auto& Entry) { return Entry.second == this; });
        TWinControl::BeforeDestruction();
    }
};

} // namespace

HWND CreateHiddenWindow(const std::string& Caption, HWND Owner)
{
    // Owned by the owner window's control, as an owned window goes with its owner.
    const TPlatformWindow* owner = FindPlatformWindow(Owner);
    auto* ownerControl = owner != nullptr ? dynamic_cast<TWinControl*>(owner->GetHost()) : nullptr;
    auto* window = TComponent::Create<THiddenWindow>(ownerControl);
    window->SetVisible(false);
    window->SetCaption(Caption);
    window->SetParentWindow(Owner);
    const HWND handle = window->GetHandle();
    HiddenWindows().emplace(handle, window);
    return handle;
}

bool DestroyHiddenWindow(HWND Window)
{
    const auto found = HiddenWindows().find(Window);
    if (found == HiddenWindows().end())
        return false;
    found->second->Free();
    return true;
}
