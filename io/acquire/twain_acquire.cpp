#include "io/acquire/twain_acquire.h"

#include "core/bitmap/bitmap.h"
#include "io/acquire/twain_log.h"
#include "io/acquire/twain_negotiation.h"
#include "io/acquire/twain_transfer.h"
#include "platform/ui/windows/window_enabling.h"
#include "processing/tone/tone.h"

namespace {

// However the acquisition ends: the windows the session disabled come back, and the window that was active is
// active again.
class TRestoreWindows
{
public:
    explicit TRestoreWindows(TCVTWainSession& S) : FSession(S) {}
    ~TRestoreWindows()
    {
        if (FSession.DisabledWindows)
            qm::EnableTaskWindows(*FSession.DisabledWindows);
        FSession.DisabledWindows.reset();
        SetActiveWindow(FSession.PreviousActiveWindow);
    }
    TRestoreWindows(const TRestoreWindows&) = delete;
    TRestoreWindows& operator=(const TRestoreWindows&) = delete;

private:
    TCVTWainSession& FSession;
};

// The proxy window takes no input while the loop waits for the source; it is enabled again however the loop ends.
class TDisabledWhileWaiting
{
public:
    explicit TDisabledWhileWaiting(HWND Window) : FWindow(Window) { EnableWindow(FWindow, false); }
    ~TDisabledWhileWaiting() { EnableWindow(FWindow, true); }
    TDisabledWhileWaiting(const TDisabledWhileWaiting&) = delete;
    TDisabledWhileWaiting& operator=(const TDisabledWhileWaiting&) = delete;

private:
    HWND FWindow;
};

void RunEnabledSource(TCVTWainSession& S)
{
    const TDisabledWhileWaiting disabled(S.ProxyHandle);
    S.CVTW_ModalEventLoop();
}

} // namespace

bool CVTW_Acquire(TCVBitmap* Bitmap, bool Multi, TCVTWainPageCallBack PageCallBack, TCVTWainParams& Params,
                  TIOParamsVals* IOParams, TProgressRec* Progress, TCVTWainShared& Shared, HWND Owner,
                  bool NativePixelFormat)
{
    if (!Params.GetCapabilitiesValid())
        Params.GetFromScanner();
    // Read by a session of its own, before this one holds the manager open.
    Params.FillSourceListData();
    TCVTWainSession s;
    const TRestoreWindows restore(s);
    s.OwnerWindow = Owner;
    s.Shared = &Shared;
    s.Modal = true;
    s.Transferred = false;
    s.HideDialog = !Params.ShowSourceUI;
    s.XferReady = Multi ? &CVTW_XferReadyMulti : &CVTW_XferReady;
    s.Params = &Params;
    CVTW_Log("CVTW_Acquire");
    s.IOParams = IOParams;
    s.TargetBitmap = Bitmap;
    s.NativePixelFormat = NativePixelFormat;
    // Skipping negotiation leaves the source's own transfer choice, which a file transfer always satisfies.
    if (Params.SkipNegotiation)
        Params.SetFileTransfer(true);
    s.TransferMode = Params.GetFileTransfer() ? 2 : Params.GetBufferedTransfer() ? 1 : 0;
    s.PageCallBack = std::move(PageCallBack);
    s.Progress = Progress;
    s.CVTW_SetAppIdentity();
    s.ProxyHandle = s.CreateProxyWindow();

    if (s.CVTW_LoadSourceManager()) {
        if (s.CVTW_OpenSourceManager(s.ProxyHandle)) {
            if (s.CVTW_OpenSource()) {
                if (CVTW_SetCapabilities(s) && s.CVTW_EnableSource(s.ProxyHandle)) {
                    RunEnabledSource(s);
                    s.CVTW_DisableSource();
                    s.CVTW_CloseSource();
                    s.CVTW_CloseSourceManager(s.ProxyHandle);
                    s.CVTW_UnloadSourceManager(false);
                    s.DestroyProxyWindow(false);
                    if (s.TargetBitmap != nullptr && s.Invert1Bit && s.TargetBitmap->GetPixelFormat() == cv1g)
                        _Negative1BitEx(*s.TargetBitmap);
                    CVTW_Log("  CVTW_Acquire : end");
                    return s.Transferred;
                }
                s.CVTW_CloseSource();
            }
            s.CVTW_CloseSourceManager(s.ProxyHandle);
        }
        s.CVTW_UnloadSourceManager(false);
    }
    s.DestroyProxyWindow(false);
    return false;
}
