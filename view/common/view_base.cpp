// TCVView: the border and its window style, resolution, mouse enter and leave, and the bitmap-change callbacks.
#include "view/common/view_base.h"

#include "platform/base/exceptions.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/messages.h"

#include <algorithm>

namespace {

[[noreturn]] void AbstractError()
{
    throw EAbstractError("Abstract Error");
}

// The bitmap-change record with Handle, or the list's end.
template <class TList>
auto FindHandle(TList& List, int32_t Handle)
{
    return std::find_if(List.begin(), List.end(), [Handle](const auto& record) { return record.first == Handle; });
}

} // namespace

TCVView::TCVView(TComponent* AOwner) : TCustomControl(AOwner)
{
    TControlStyle style = GetControlStyle();
    style.Include(csAcceptsControls);
    style.Include(csOpaque);
    style.Include(csReplicatable);
    SetControlStyle(style);
    OnMouseEnter = nullptr;
    OnMouseLeave = nullptr;
}

TCVView::~TCVView() = default;

void TCVView::BeforeDestruction()
{
    // Each record leaves the list before its callback runs, so a callback that removes its own handle, or
    // registers another, still sees a consistent list; every one is called exactly once.
    while (!FBitmapChangeEvents.empty()) {
        const TCVBitmapChangeEvent callback = std::move(FBitmapChangeEvents.front().second);
        FBitmapChangeEvents.erase(FBitmapChangeEvents.begin());
        if (callback)
            callback(this, true);
    }
    TCustomControl::BeforeDestruction();
}

void TCVView::SetBackGround(TColor Value)
{
    FBackground = Value;
}

void TCVView::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCVView::SetCtl3D(bool Value)
{
    if (Value == GetCtl3D())
        return;
    TCustomControl::SetCtl3D(Value);
    RecreateWnd();
}

void TCVView::SetDPIX(int32_t Value)
{
    if (Value != 0)
        FDPIX = Value;
}

void TCVView::SetDPIY(int32_t Value)
{
    if (Value != 0)
        FDPIY = Value;
}

void TCVView::SetDPI(int32_t X, int32_t Y)
{
    SetDPIX(X);
    SetDPIY(Y);
}

HWND TCVView::GetViewHandle()
{
    return qm::IsUserInterfaceThread() ? GetHandle() : GetAllocatedHandle();
}

bool TCVView::HasParentWindow()
{
    return GetParentForm(this) != nullptr || GetParentWindow() != 0;
}

bool TCVView::PostViewMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    const HWND handle = GetAllocatedHandle();
    return handle != 0 && PostMessage(handle, Msg, WParam, LParam);
}

TCVBitmap* TCVView::GetAlphaChannel()
{
    AbstractError();
}

bool TCVView::GetHasAlphaChannel()
{
    AbstractError();
}

void TCVView::RemoveAlphaChannel(bool Merge)
{
    (void)Merge;
    AbstractError();
}

void TCVView::LockPaint()
{
    AbstractError();
}

int32_t TCVView::UnLockPaint()
{
    AbstractError();
}

int32_t TCVView::NPUnLockPaint()
{
    AbstractError();
}

int32_t TCVView::RegisterBitmapChangeEvent(const TCVBitmapChangeEvent& Callback)
{
    const int32_t handle = FNextHandle++;
    FBitmapChangeEvents.emplace_back(handle, Callback);
    return handle;
}

void TCVView::RemoveBitmapChangeEvent(int32_t Handle)
{
    if (Handle < 0)
        return;
    const auto it = FindHandle(FBitmapChangeEvents, Handle);
    if (it != FBitmapChangeEvents.end())
        FBitmapChangeEvents.erase(it);
}

void TCVView::CallBitmapChangeEvents()
{
    // A callback may remove itself or others: each handle is looked up again before its call.
    std::vector<int32_t> handles;
    for (const auto& record : FBitmapChangeEvents)
        handles.push_back(record.first);
    for (const int32_t handle : handles) {
        const auto it = FindHandle(FBitmapChangeEvents, handle);
        if (it == FBitmapChangeEvents.end() || !it->second)
            continue;
        const TCVBitmapChangeEvent callback = it->second;
        callback(this, false);
    }
}

void TCVView::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        // New-style controls are always there: the sunken client edge, or a plain border without 3D.
        if (GetCtl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    // Resizing repaints only what is new.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCVView::CreateWnd()
{
    TCustomControl::CreateWnd();
    // Contents given before the window existed were laid out for no client area (a picture view counts 50 x 50
    // then, a thumbnail view places nothing): the view lays them out again for its real one.
    const TRect client = GetClientRect();
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(client.Right, client.Bottom));
}

void TCVView::WndProc(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    if (Message.Msg == CM_MOUSEENTER && OnMouseEnter)
        OnMouseEnter(this);
    else if (Message.Msg == CM_MOUSELEAVE && OnMouseLeave)
        OnMouseLeave(this);
}
