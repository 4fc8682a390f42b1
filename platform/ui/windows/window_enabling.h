// Windows by handle for code that holds only a handle: the program's active window, enabling a window and giving
// it the focus, and disabling every window of the program while something else (a device's own dialog) has the
// user's attention, with the list of what was disabled so that exactly those come back.
#pragma once

#include "platform/base/types.h"

#include <vector>

// The window the program last made active; 0 when none is, or when that window is gone.
HWND GetActiveWindow();
// Makes a window the active one (its widget is raised when it has one) and returns the one active before; a handle
// that is not a window changes nothing and returns 0.
HWND SetActiveWindow(HWND Window);

// Enables or disables a window's input; the answer is whether it was disabled before. False, changing nothing, for
// a handle that is not a window.
bool EnableWindow(HWND Window, bool Enable);
// False for a disabled window and for a handle that is not a window.
bool IsWindowEnabled(HWND Window);

// The window whose control has the focus; 0 when none has.
HWND GetFocus();
// Gives the window's control the focus and returns the window that had it; 0, changing nothing, for a handle that
// is not a window or a window that cannot take the focus (hidden or disabled).
HWND SetFocus(HWND Window);

namespace qm {

// The windows DisableTaskWindows disabled, to be enabled again by EnableTaskWindows.
using TTaskWindowList = std::vector<HWND>;

// Disables every top-level window of the program that is showing and enabled, but for Except (0: none), and lists
// them.
TTaskWindowList DisableTaskWindows(HWND Except);
// Enables the listed windows that still exist; windows that went meanwhile are passed over.
void EnableTaskWindows(const TTaskWindowList& Windows);

} // namespace qm
