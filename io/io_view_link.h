// What the I/O component needs of an attached view beyond the imaging layer's view services: its window, the
// messages worker threads post to it, and the resolution of a single-picture view.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// The messages the component's worker threads post to the attached view's window; the view handles them on the
// user-interface thread: a refresh, a progress step (wParam = the percentage) and the end of the work.
inline constexpr uint32_t CVM_UPDATE = 8024;
inline constexpr uint32_t CVM_DSHOWNEWFRAME = 8025;
inline constexpr uint32_t CVM_DSHOWEVENT = 8026;
inline constexpr uint32_t CVM_PROGRESS = 8027;
inline constexpr uint32_t CVM_FINISHWORK = 8028;

// A view inherits this beside the view services. A view that does not is never posted to: the component then
// treats it as a view without a parent window.
class TCVIOViewLink
{
public:
    // The view's window handle.
    virtual HWND GetViewHandle() = 0;
    // True when the view's window sits in a parent window; only such a view receives posted messages.
    virtual bool HasParentWindow() = 0;
    // Queues a message for the view's window; callable from any thread. False when nothing was queued.
    virtual bool PostViewMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) = 0;
    // The view's resolution (the parameters object keeps it in step with the picture's); 0 keeps the old value.
    virtual void SetDPIX(int32_t Value) = 0;
    virtual void SetDPIY(int32_t Value) = 0;
    // A single-picture view takes both resolutions under its update lock (LockUpdate, SetDPI, UnLockUpdateEx);
    // other views ignore the call.
    virtual void SetViewerDPI(int32_t DpiX, int32_t DpiY) = 0;
    // True for the thumbnail view, whose background the component never sets.
    virtual bool IsMultiView() = 0;

protected:
    TCVIOViewLink() = default;
    TCVIOViewLink(const TCVIOViewLink&) = default;
    TCVIOViewLink& operator=(const TCVIOViewLink&) = default;
    ~TCVIOViewLink() = default;
};
