// What the system keeps of a window: its handle in the table of windows, its bounds and its scroll bars, and the
// QWidget that shows it, made on demand.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/scroll_bar.h"

#include <array>
#include <cstdint>
#include <memory>

class QWidget;

// A window's state, complete without a QWidget, so that it works headless. The handle is valid from construction
// to destruction and is never handed out again.
class TPlatformWindow
{
public:
    TPlatformWindow();
    ~TPlatformWindow();
    TPlatformWindow(const TPlatformWindow&) = delete;
    TPlatformWindow& operator=(const TPlatformWindow&) = delete;

    HWND GetHandle() const { return FHandle; }

    // Outer bounds in screen coordinates.
    TRect GetBounds() const { return FBounds; }
    void SetBounds(const TRect& Bounds);

    // SB_HORZ, SB_VERT, or SB_CTL for a window that is a scroll-bar control itself; nullptr for any other bar.
    TScrollBarState* ScrollBar(int32_t Bar);

    // The widget that shows the window, made on first use with the state as it is and following it afterwards.
    // User-interface thread only.
    QWidget* HandleNeeded();

private:
    void SyncWidget();

    HWND FHandle = 0;
    TRect FBounds;
    std::array<TScrollBarState, 3> FScrollBars;
    std::unique_ptr<QWidget> FWidget;
};

// The window a handle stands for; nullptr for 0, an unknown or a destroyed window's handle.
TPlatformWindow* FindPlatformWindow(HWND Handle);

inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;

// The window's outer bounds in screen coordinates; false for a handle that is not a window.
bool GetWindowRect(HWND Window, TRect& Rect);
// Moves and sizes a window (SWP_NOMOVE, SWP_NOSIZE keep either). Windows here have no z-order and are not
// activated by a move, so InsertAfter and the other flags change nothing. False for a handle that is not a window.
bool SetWindowPos(HWND Window, HWND InsertAfter, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                  uint32_t Flags);
