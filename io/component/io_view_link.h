// What the I/O components need of an attached view beyond the imaging layer's view services: its window, the
// messages worker threads post to it, the resolution of a single-picture view, a picture view's I/O component and
// layers, and the thumbnail view's image list.
#pragma once

#include "io/formats/view_layers.h"
#include "platform/base/types.h"

#include <cstdint>

class TCorvaneIO;

// The messages the component's worker threads post to the attached view's window; the view handles them on the
// user-interface thread: a refresh, the media graph's grabbed frames and events, a progress step (wParam = the
// percentage), the end of the work, and a new frame of the video the view shows (one at a time: the next comes once
// the view has taken this one).
inline constexpr uint32_t CVM_UPDATE = 8024;
inline constexpr uint32_t CVM_DSHOWNEWFRAME = 8025;
inline constexpr uint32_t CVM_DSHOWEVENT = 8026;
inline constexpr uint32_t CVM_PROGRESS = 8027;
inline constexpr uint32_t CVM_FINISHWORK = 8028;
inline constexpr uint32_t CVM_DSHOWVIDEOFRAME = 8029;

// The kinds of change of the thumbnail view's image list, which it reports (GetLastOp) during its bitmap-change
// callbacks.
inline constexpr int32_t kLastOpNone = 0;
inline constexpr int32_t kLastOpInsert = 1;
inline constexpr int32_t kLastOpDelete = 2;
inline constexpr int32_t kLastOpMove = 3;
inline constexpr int32_t kLastOpSwap = 4;

// A view inherits this beside the view services. What the I/O components need of one kind of view is asked here
// rather than by casting to the view's class; what only some views have answers "none" by default, a picture view's
// layers among them (which the formats see alone, io/formats/view_layers.h). A view that does not inherit this is
// never posted to: the component then treats it as a view without a parent window.
class TCVIOViewLink : public qm::TCVViewLayers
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

    // A picture view's own I/O component, made on first use; nil for other views.
    virtual TCorvaneIO* GetCorvaneIO() { return nullptr; }

    // The thumbnail view's image list: its length, and during a bitmap-change callback the change just made
    // (kLastOp...), the image it concerns and the other index of a move or swap. Other views have no list.
    virtual int32_t GetImageCount() const { return 0; }
    virtual int32_t GetLastOp() const { return kLastOpNone; }
    virtual int32_t GetLastOpIdx() const { return 0; }
    virtual int32_t GetLastOpP1() const { return 0; }

protected:
    TCVIOViewLink() = default;
    TCVIOViewLink(const TCVIOViewLink&) = default;
    TCVIOViewLink& operator=(const TCVIOViewLink&) = default;
    ~TCVIOViewLink() = default;
};
