// Window messages and the one platform message queue: posting from any thread, sending, the loop calls, dispatch
// to windows, and the guard every place where Qt or the queue calls into a control runs under.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// A message as a window procedure sees it.
struct TMessage
{
    uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// A message as the queue hands it out.
struct TMsg
{
    HWND hwnd = 0;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The system's message numbers the controls use.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_SIZE = 0x0005;
// lParam kFocusByKeyboard when Tab, Shift+Tab or a mnemonic brought the focus, else 0.
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_PALETTECHANGED = 0x0311;
inline constexpr uint32_t WM_USER = 0x0400;

inline constexpr LPARAM kFocusByKeyboard = 1;

// The class library's own control messages.
inline constexpr uint32_t CM_BASE = 0xB000;
// Enter or Escape pressed in a control on a form that does not take the key itself: the form offers it to its
// controls (wParam the key) until one acts on it, a default or cancel button by clicking; result 1 when one did.
inline constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;
// A control's parent changed its font: a control that follows its parent's font (ParentFont) takes it.
inline constexpr uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr uint32_t CM_ENTER = CM_BASE + 10;
inline constexpr uint32_t CM_EXIT = CM_BASE + 11;
// The control's own font changed: it repaints, and a windowed control tells its children (CM_PARENTFONTCHANGED).
inline constexpr uint32_t CM_FONTCHANGED = CM_BASE + 15;
inline constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
inline constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;
// Asks a control on a form whether it takes a navigation key (Tab, an arrow) itself: wParam the key, result 1 to
// take it. A key nobody takes moves the focus (Tab) or is dropped (arrows).
inline constexpr uint32_t CM_WANTSPECIALKEY = CM_BASE + 46;
inline constexpr uint32_t CM_RECREATEWND = CM_BASE + 51;

// WM_SIZE's wParam for an ordinary resize.
inline constexpr WPARAM SIZE_RESTORED = 0;

// Key and mouse-button flags of mouse messages' wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

inline constexpr uint32_t PM_NOREMOVE = 0x0000;
inline constexpr uint32_t PM_REMOVE = 0x0001;

// Two 16-bit halves as a message parameter, and back (the halves are signed, as coordinates are).
constexpr LPARAM MakeLParam(int32_t Low, int32_t High)
{
    return static_cast<LPARAM>(
        static_cast<int32_t>((static_cast<uint32_t>(High) << 16) | (static_cast<uint32_t>(Low) & 0xFFFFu)));
}
constexpr int16_t LoWord(intptr_t Value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(Value) & 0xFFFFu));
}
constexpr int16_t HiWord(intptr_t Value)
{
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uintptr_t>(Value) >> 16) & 0xFFFFu));
}

// Queues a message for a window; any thread. False, with nothing queued, for a handle that is not a window. A
// message whose window is gone by the time it is taken from the queue is dropped.
bool PostMessage(HWND Window, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// Calls the window's procedure and returns its result; 0 for a handle that is not a window. From another thread
// the message is handed to the user-interface thread, which handles it the next time it takes messages, and the
// caller waits for it.
LRESULT SendMessage(HWND Window, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// Queues WM_QUIT with the exit code; the loop that takes it ends.
void PostQuitMessage(int32_t ExitCode);

// The loop calls, user-interface thread only. Posted messages come first (in the order they were posted); while
// none is queued Qt is pumped for input, paint and timers. A Window other than 0 takes only its own messages (and
// WM_QUIT). GetMessage waits for a message and is false for WM_QUIT; PeekMessage never waits.
bool GetMessage(TMsg& Msg, HWND Window);
bool PeekMessage(TMsg& Msg, HWND Window, uint32_t RemoveMsg);
// Returns at once when a message is queued; otherwise pumps Qt once, waiting for its next events.
void WaitMessage();
// Calls the procedure of the message's window; messages for a window that is gone are dropped (result 0).
LRESULT DispatchMessage(const TMsg& Msg);

namespace qm {

// Whether the calling thread is the user-interface thread (the Qt application's); false without an application.
bool IsUserInterfaceThread();

// Runs Call at a place where Qt or the queue calls into a control: an exception it throws goes to the
// application's exception handling (TApplication::HandleException), and whatever is released while it runs
// (ReleaseAfterDispatch) waits until such calls are over.
void RunAtBoundary(const std::function<void()>& Call);
// Releases at once when no boundary call is running; otherwise the next time a loop takes messages or pumps Qt
// outside every boundary call: a control freed by its own handler keeps its window and widget until Qt is done
// delivering the event that called the handler.
void ReleaseAfterDispatch(std::function<void()> Release);

} // namespace qm
