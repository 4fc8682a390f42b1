// The base of the picture views: background colour, border, resolution, mouse enter and leave, the operations
// attached components call without knowing which view they hold, and the bitmap-change callbacks.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "io/component/io_view_link.h"
#include "platform/ui/controls/controls.h"
#include "processing/component/view_services.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class TCVView : public TCustomControl, public TCVViewServices, public TCVIOViewLink
{
public:
    explicit TCVView(TComponent* AOwner);
    ~TCVView() override;
    // Calls every registered callback once with destroying = true (first registered first), while the view is
    // still whole and before anyone hears of its going.
    void BeforeDestruction() override;

    TComponent* GetViewComponent() override { return this; }

    TColor GetBackground() override { return FBackground; }
    void SetBackGround(TColor Value) override;
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    // A new value recreates the window.
    void SetBorderStyle(TBorderStyle Value);
    // A new value recreates the window.
    void SetCtl3D(bool Value) override;

    int32_t GetDPIX() override { return FDPIX; }
    int32_t GetDPIY() override { return FDPIY; }
    // 0 keeps the resolution there is.
    void SetDPIX(int32_t Value) override;
    void SetDPIY(int32_t Value) override;
    void SetDPI(int32_t X, int32_t Y);

    // What the I/O component uses of the view's window. The handle is made on the user-interface thread; from
    // another thread the view's window is only posted to, and only while it exists.
    HWND GetViewHandle() override;
    // The view lies on a form, or in a window outside the class library.
    bool HasParentWindow() override;
    bool PostViewMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) override;
    // A view of many pictures has no resolution of its own to take.
    void SetViewerDPI(int32_t DpiX, int32_t DpiY) override
    {
        (void)DpiX;
        (void)DpiY;
    }
    bool IsMultiView() override { return false; }

    TBitmap* GetFBitmap() override { return nullptr; }
    TCVBitmap* GetCVBitmap() override { return nullptr; }
    // The operations every view has; a view without them raises the class library's abstract error.
    virtual TCVBitmap* GetAlphaChannel();
    virtual bool GetHasAlphaChannel();
    virtual void RemoveAlphaChannel(bool Merge);
    virtual void LockPaint();
    virtual int32_t UnLockPaint();
    virtual int32_t NPUnLockPaint();
    void ImageChange() override {}
    void LockCanvas() override { FCanvasLock.lock(); }
    void UnlockCanvas() override { FCanvasLock.unlock(); }
    // The control's refresh; the picture views replace it with their own.
    void Update() override { TCustomControl::Update(); }

    int32_t RegisterBitmapChangeEvent(const TCVBitmapChangeEvent& Callback) override;
    void RemoveBitmapChangeEvent(int32_t Handle) override;
    // Calls every registered callback with destroying = false, in registration order.
    virtual void CallBitmapChangeEvents();
    int32_t BitmapChangeEventCount() const { return static_cast<int32_t>(FBitmapChangeEvents.size()); }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void CreateParams(TCreateParams& Params) override;
    // The new window's size is told to the view, as the system tells every window it creates.
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;

private:
    TColor FBackground = clBtnFace;
    TBorderStyle FBorderStyle = bsSingle;
    // Registered callbacks under their handles, in registration order.
    std::vector<std::pair<int32_t, TCVBitmapChangeEvent>> FBitmapChangeEvents;
    int32_t FNextHandle = 1;
    int32_t FDPIX = 0;
    int32_t FDPIY = 0;
    std::recursive_mutex FCanvasLock;
};
