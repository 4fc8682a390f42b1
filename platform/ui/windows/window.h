// What the system keeps of a window: its handle in the table of windows, its bounds, frame and scroll bars, the
// procedure its messages go to, and the widgets that show it, made on demand.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/windows/messages.h"

#include <array>
#include <cstdint>
#include <memory>

class QScrollBar;

class QWidget;

// Whoever owns a window: its messages go here, and it makes the widget of the window's client area.
class TWindowHost
{
public:
    virtual void WindowProc(TMessage& Message) = 0;
    // The widget of the client area, made when the window's widgets are; Frame is its Qt parent.
    virtual QWidget* CreateClientWidget(QWidget* Frame) = 0;
    // The window was moved or sized from outside its host (by the window system, or SetWindowPos): Bounds are the
    // new outer bounds, which the host gives the window (SetBounds) when it takes them.
    virtual void FrameBoundsChanged(const TRect& Bounds) { (void)Bounds; }
    // The user asked a top-level window to close; false keeps it open.
    virtual bool FrameCloseRequested() { return true; }
    // The client area changed size without the bounds changing: a scroll bar was shown or hidden.
    virtual void ClientAreaChanged() {}

protected:
    TWindowHost() = default;
    TWindowHost(const TWindowHost&) = default;
    TWindowHost& operator=(const TWindowHost&) = default;
    ~TWindowHost() = default;
};

// The width of a vertical scroll bar and the height of a horizontal one.
inline constexpr int32_t kScrollBarThickness = 17;

// A window's state, complete without a QWidget, so that it works headless. The handle is valid from construction
// to destruction and is never handed out again.
class TPlatformWindow
{
public:
    explicit TPlatformWindow(TWindowHost* Host = nullptr);
    ~TPlatformWindow();
    TPlatformWindow(const TPlatformWindow&) = delete;
    TPlatformWindow& operator=(const TPlatformWindow&) = delete;

    HWND GetHandle() const { return FHandle; }
    TWindowHost* GetHost() const { return FHost; }
    // Takes the window out of the table at once (its handle finds nothing from now on, posts to it are dropped)
    // and hides its widgets; the object itself may then be released later.
    void Retire();
    // Calls the host's procedure; a window without host answers 0.
    void Dispatch(TMessage& Message);

    // Outer bounds: in the parent's client coordinates for a child window, in screen coordinates for a top-level
    // one.
    TRect GetBounds() const { return FBounds; }
    void SetBounds(const TRect& Bounds);

    // The frame: how far the client area lies inside the bounds on each side (Left, Top, Right, Bottom). A child
    // window draws its frame (1 pixel: a plain border; 2 pixels: the sunken edge); a top-level window's frame is
    // the window system's and only counted.
    TRect GetFrame() const { return FFrame; }
    void SetFrame(const TRect& Insets, bool TopLevel);
    bool GetTopLevel() const { return FTopLevel; }
    // The client area in client coordinates: the bounds less the frame and the shown scroll bars.
    TRect GetClientRect() const;

    // SB_HORZ, SB_VERT, or SB_CTL for a window that is a scroll-bar control itself; nullptr for any other bar.
    TScrollBarState* ScrollBar(int32_t Bar);

    // The widget that shows the window (its frame, scroll bars and client area), made on first use with the state
    // as it is and following it afterwards. User-interface thread only.
    QWidget* HandleNeeded();
    QWidget* FrameWidget() const { return FWidget.get(); }
    // The client area's widget; nullptr until HandleNeeded.
    QWidget* ClientWidget() const { return FClient; }

private:
    struct TWidgetDelete
    {
        void operator()(QWidget* Widget) const;
    };

    void SyncWidget();
    // The user's actions on a bar's widget become Msg (WM_HSCROLL or WM_VSCROLL) to the host.
    void ForwardScrollActions(QScrollBar& Bar, uint32_t Msg);
    // A bar changed: the widgets follow, and the host hears when the client area changed with it.
    void BarChanged();

    HWND FHandle = 0;
    TWindowHost* FHost = nullptr;
    TRect FBounds;
    TRect FFrame;
    bool FTopLevel = false;
    std::array<TScrollBarState, 3> FScrollBars;
    std::unique_ptr<QWidget, TWidgetDelete> FWidget;
    QWidget* FClient = nullptr;
    TRect FLastClient;
    bool FTellingHost = false;
};

namespace qm {

// Marks a widget that a control owns itself and only shows inside another control's widget: a window being
// destroyed takes such widgets out of itself instead of letting Qt delete them.
void MarkControlOwned(QWidget* Widget);

} // namespace qm

// The window a handle stands for; nullptr for 0, an unknown or a destroyed window's handle.
TPlatformWindow* FindPlatformWindow(HWND Handle);

inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;

// The window's outer bounds; false for a handle that is not a window.
bool GetWindowRect(HWND Window, TRect& Rect);
// The window's client area (0, 0, width, height); false for a handle that is not a window.
bool GetClientRect(HWND Window, TRect& Rect);
// Moves and sizes a window (SWP_NOMOVE, SWP_NOSIZE keep either). Windows here have no z-order and are not
// activated by a move, so InsertAfter and the other flags change nothing. False for a handle that is not a window.
bool SetWindowPos(HWND Window, HWND InsertAfter, int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Flags);
// Whether the handle stands for a window that exists.
bool IsWindow(HWND Window);
