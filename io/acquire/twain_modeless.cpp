#include "io/acquire/twain_modeless.h"

#include "io/acquire/twain_log.h"
#include "io/acquire/twain_negotiation.h"
#include "io/acquire/twain_transfer.h"
#include "platform/ui/windows/window.h"

#include <cstdint>
#include <string>

namespace {

std::string AddressOf(const void* P)
{
    return std::to_string(reinterpret_cast<uintptr_t>(P));
}

void CloseSession(std::unique_ptr<TCVTWainSession> Session)
{
    CVTW_Log("_CVTWAINAcquireClose : begin");
    TCVTWainSession& s = *Session;
    if (s.Shared != nullptr && s.Shared->Modeless == s.ProxyObject)
        s.Shared->Modeless = nullptr;
    s.CVTW_DisableSource();
    s.CVTW_CloseSource();
    s.CVTW_CloseSourceManager(s.ParentWindow);
    s.CVTW_UnloadSourceManager(true);
    const std::function<void()> closed = std::move(s.CloseCallBack);
    Session.reset();
    if (closed)
        closed();
    CVTW_Log("_CVTWAINAcquireClose : end");
}

// Frees the proxy window of a handle, when it is still there: its own message handler asks for this, and the
// window may have gone with its parent before the request is carried out.
void FreeProxyOf(HWND Handle)
{
    TPlatformWindow* w = FindPlatformWindow(Handle);
    if (auto* proxy = w != nullptr ? dynamic_cast<TCVProxyWin*>(w->GetHost()) : nullptr)
        proxy->Free();
}

} // namespace

TCVProxyWin::TCVProxyWin(TComponent* AOwner) : TWinControl(AOwner)
{
    SetVisible(false);
}

void TCVProxyWin::BeforeDestruction()
{
    if (FSession)
        CloseSession(std::move(FSession));
    TWinControl::BeforeDestruction();
}

void TCVProxyWin::WndProc(TMessage& Message)
{
    TCVTWainSession* s = FSession.get();
    if (s == nullptr) {
        CVTW_Log("TCVProxyWin.WndProc. Msg=" + std::to_string(Message.Msg) + " grec=0 grec no assigned!");
        TWinControl::WndProc(Message);
        return;
    }
    CVTW_Log("TCVProxyWin.WndProc. Msg=" + std::to_string(Message.Msg) + " grec=" + AddressOf(s) +
             " state=" + std::to_string(s->State));
    const TMsg msg{GetAllocatedHandle(), Message.Msg, Message.WParam, Message.LParam};
    if (!(s->State >= 5 && s->CVTW_MessageHook(msg)))
        TWinControl::WndProc(Message);
    if (s->ReleaseRequested) {
        const HWND handle = GetAllocatedHandle();
        // Not now: the message that asked is still being handled, by this window among others.
        qm::ReleaseAfterDispatch([handle] { FreeProxyOf(handle); });
    }
}

TCVTWainSession* CVTWAINAcquireOpen(std::function<void()> CloseCallBack, TCVTWainPageCallBack PageCallBack,
                                    TCVTWainParams& Params, TCVTWainShared& Shared, TIOParamsVals* IOParams,
                                    TWinControl* Parent, bool NativePixelFormat, std::atomic<bool>* Failure)
{
    // Read by a session of its own, before this one holds the manager open.
    Params.FillSourceListData();
    auto session = std::make_unique<TCVTWainSession>();
    TCVTWainSession& s = *session;
    s.Transferred = false;
    s.HideDialog = !Params.ShowSourceUI;
    s.Params = &Params;
    s.NativePixelFormat = NativePixelFormat;
    s.Shared = &Shared;
    s.Modal = false;
    s.IOParams = IOParams;
    s.TransferMode = Params.GetFileTransfer() ? 2 : Params.GetBufferedTransfer() ? 1 : 0;
    s.PageCallBack = std::move(PageCallBack);
    s.XferReady = &CVTW_XferReadyMulti;
    s.CloseCallBack = std::move(CloseCallBack);
    s.Progress = nullptr;
    s.FailureFlag = Failure;
    s.CVTW_SetAppIdentity();

    TCVProxyWin* proxy = TComponent::Create<TCVProxyWin>(Parent);
    proxy->SetParent(Parent);
    s.ProxyObject = proxy;
    s.ProxyHandle = proxy->GetHandle();
    proxy->SetSession(std::move(session));

    if (s.CVTW_LoadSourceManager()) {
        if (s.CVTW_OpenSourceManager(s.ProxyHandle)) {
            if (s.CVTW_OpenSource()) {
                if (CVTW_SetCapabilities(s) && s.CVTW_EnableSource(s.ProxyHandle)) {
                    Shared.Modeless = proxy;
                    CVTW_Log("CVTWAINAcquireOpen : result=  " + AddressOf(&s));
                    return &s;
                }
                s.CVTW_CloseSource();
            }
            s.CVTW_CloseSourceManager(s.ProxyHandle);
        }
        s.CVTW_UnloadSourceManager(false);
    }
    // The window's end closes what is left and frees the session.
    proxy->Free();
    return nullptr;
}

void CVTWAINAcquireClose(TCVTWainSession*& Session)
{
    CVTW_Log("CVTWAINAcquireClose : begin");
    TCVTWainSession* s = Session;
    Session = nullptr;
    if (s != nullptr && s->ProxyObject != nullptr) {
        // Called from the page callback, the transfer still uses the session: the window frees it once the
        // message that carried the transfer is handled.
        if (s->Busy)
            s->ReleaseRequested = true;
        else
            s->ProxyObject->Free();
    }
    CVTW_Log("CVTWAINAcquireClose : end");
}

void CVTWAINAcquireDetach(TCVTWainSession& Session)
{
    Session.CloseCallBack = nullptr;
    Session.IOParams = nullptr;
    Session.FailureFlag = nullptr;
    if (!Session.Busy)
        return;
    if (Session.Shared != nullptr && Session.Shared->Modeless == Session.ProxyObject)
        Session.Shared->Modeless = nullptr;
    Session.Shared = nullptr;
    Session.Params = nullptr;
}
