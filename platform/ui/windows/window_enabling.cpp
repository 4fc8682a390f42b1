/*
 * Keeps which window is active, enabled and focused, by handle. A window whose host is a control
 * leaves its enabled state and focus to that control; the other windows have their disabled state
 * kept here and cannot take the focus. Modal code brackets its work with DisableTaskWindows and
 * EnableTaskWindows, handing the list from the first to the second.
 */
#include "platform/ui/windows/window_enabling.h"

#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/window.h"
#include "platform/ui/windows/window_list.h"

#include <QWidget>

#include <set>

namespace {

// Only the user-interface thread activates and enables windows: no lock.
constinit HWND gActive = 0;

// Windows without a control behind them keep their disabled state here.
std::set<HWND>& DisabledWithoutControl()
{
    static std::set<HWND> disabled;
    return disabled;
}

// nullptr for an unknown handle, a window without host, or a host that is not a control.
TWinControl* ControlOf(HWND Window)
{
    TPlatformWindow* w = FindPlatformWindow(Window);
    return w == nullptr ? nullptr : dynamic_cast<TWinControl*>(w->GetHost());
}

} // namespace

HWND GetActiveWindow()
{
    // The active window may have been destroyed since; handles are not reused, so a stale one
    // cannot name a newer window.
    if (!IsWindow(gActive))
        gActive = 0;
    return gActive;
}

HWND SetActiveWindow(HWND Window)
{
    TPlatformWindow* w = FindPlatformWindow(Window);
    if (w == nullptr)
        return 0;
    const HWND previous = GetActiveWindow();
    gActive = Window;
    // Without a visible top-level widget only the recorded handle changes; no widget is made for
    // it.
    if (QWidget* frame = w->FrameWidget(); frame != nullptr && frame->isWindow() && frame->isVisible())
        frame->activateWindow();
    return previous;
}

bool EnableWindow(HWND Window, bool Enable)
{
    if (!IsWindow(Window))
        return false;
    // The result tells the earlier state, not success, so it is read before the change.
    const bool wasDisabled = !IsWindowEnabled(Window);
    if (TWinControl* control = ControlOf(Window)) {
        control->SetEnabled(Enable);
        return wasDisabled;
    }
    std::set<HWND>& disabled = DisabledWithoutControl();
    // Forget windows that are gone, so that the set does not grow with every window ever disabled.
    std::erase_if(disabled, [](HWND h) { return !IsWindow(h); });
    if (Enable)
        disabled.erase(Window);
    else
        disabled.insert(Window);
    return wasDisabled;
}

bool IsWindowEnabled(HWND Window)
{
    if (!IsWindow(Window))
        return false;
    if (const TWinControl* control = ControlOf(Window))
        return control->GetEnabled();
    return !DisabledWithoutControl().contains(Window);
}

HWND GetFocus()
{
    // Handles come in order of creation, and the first focused control wins.
    for (const HWND h : WindowHandles())
        if (const TWinControl* control = ControlOf(h); control != nullptr && control->Focused())
            return h;
    return 0;
}

HWND SetFocus(HWND Window)
{
    TWinControl* control = ControlOf(Window);
    if (control == nullptr || !control->CanFocus())
        return 0;
    const HWND previous = GetFocus();
    control->SetFocus();
    return previous;
}

namespace qm {

TTaskWindowList DisableTaskWindows(HWND Except)
{
    TTaskWindowList disabled;
    // The handles are a copy, so windows may come and go while controls are being disabled; one
    // gone by its turn is skipped.
    for (const HWND h : WindowHandles()) {
        const TPlatformWindow* w = FindPlatformWindow(h);
        const TWinControl* control = ControlOf(h);
        // Windows already disabled stay off the list: with A enabled and B disabled, only A is
        // listed, and B is still disabled after EnableTaskWindows.
        if (h == Except || w == nullptr || !w->GetTopLevel() || control == nullptr || !control->GetShowing() ||
            !control->GetEnabled())
            continue;
        EnableWindow(h, false);
        disabled.push_back(h);
    }
    return disabled;
}

void EnableTaskWindows(const TTaskWindowList& Windows)
{
    // A window destroyed in the meantime is passed over, as EnableWindow ignores its handle.
    for (const HWND h : Windows)
        EnableWindow(h, true);
}

} // namespace qm
