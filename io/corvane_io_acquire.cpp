// TCorvaneIO's acquisition front ends: a page from a TWAIN source or a WIA device, the device choice, the modeless
// TWAIN acquisition into the attached view with its page and close callbacks, the WIA object, and screen capture.
#include "core/bitmap/bitmap.h"
#include "io/acquire/twain_acquire.h"
#include "io/acquire/twain_modeless.h"
#include "io/acquire/twain_query.h"
#include "io/acquire/wia.h"
#include "io/corvane_io.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls.h"
#include "platform/ui/screen_capture.h"
#include "platform/ui/window_enabling.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Where a capture reads and where the pointer's arrow goes: the window read from (0: the screen), the area in that
// window's coordinates, and the arrow's top-left corner in the captured picture.
struct TCaptureArea
{
    qm::TCaptureWindow Window = 0;
    TRect Area;
    TPoint CursorAt;
};

// The area of each kind of capture; empty when there is nothing to capture (no active window, one gone, or an
// empty area). The arrow is placed relative to the area's top-left corner on the screen, so that it lands at the
// pointer also on a desktop or a window that reaches into negative coordinates.
std::optional<TCaptureArea> AreaToCapture(qm::TScreenCaptureSource& S, TCVCSSource Source, TPoint Pointer)
{
    TCaptureArea c;
    TPoint screenOrigin;
    switch (Source) {
    case cvcsScreen:
        c.Area = S.VirtualScreen();
        screenOrigin = c.Area.TopLeft();
        break;
    case cvcsForegroundWindow: {
        c.Window = S.ForegroundWindow();
        TRect r;
        if (c.Window == 0 || !S.WindowRect(c.Window, r))
            return std::nullopt;
        if (S.IsMaximized(c.Window)) {
            // A maximized window's frame hangs past the monitor's edges: only what the monitor shows is taken.
            const int32_t ox = r.Left < 0 ? -r.Left : 0;
            const int32_t oy = r.Top < 0 ? -r.Top : 0;
            const int32_t width = r.Right - std::max(r.Left, 0) - ox;
            const int32_t height = r.Bottom - std::max(r.Top, 0) - oy;
            c.Area = {ox, oy, ox + width, oy + height};
        } else {
            c.Area = {0, 0, r.Right - r.Left, r.Bottom - r.Top};
        }
        screenOrigin = {r.Left + c.Area.Left, r.Top + c.Area.Top};
        break;
    }
    case cvcsForegroundWindowClient: {
        const qm::TCaptureWindow window = S.ForegroundWindow();
        if (window == 0 || !S.ClientRect(window, c.Area))
            return std::nullopt;
        screenOrigin = c.Area.TopLeft();
        break;
    }
    default:
        return std::nullopt;
    }
    if (c.Area.Right <= c.Area.Left || c.Area.Bottom <= c.Area.Top)
        return std::nullopt;
    c.CursorAt = {Pointer.X - screenOrigin.X, Pointer.Y - screenOrigin.Y};
    return c;
}

} // namespace

// TWAIN and WIA ----------------------------------------------------------------------------------------------------

bool TCorvaneIO::Acquire(TCVAcquireApi Api)
{
    if (FModelessSession != nullptr)
        return true;
    // A TWAIN session's proxy window and message loop belong to the user-interface thread: only WIA transfers go
    // to a worker.
    if (Api != cvaTWain && StartAsync(TCVIOCall::ForAcquire(&TCorvaneIO::Acquire, Api)))
        return true;
    FAborting = false;
    bool result = false;
    TProgressRec progress = MakeProgressRec();
    try {
        if (MakeConsistentBitmap({})) {
            if (Api == cvaWIA) {
                TCVWia* wia = GetWIAParams();
                wia->TargetBitmap = GetCVBitmap();
                result = wia->Transfer(nullptr, false);
            } else if (Api == cvaTWain) {
                FTWainParams->LastResultCode = 0;
                FTWainParams->LastResultText.clear();
                const HWND owner = CVFindHandle(this);
                result = CVTW_Acquire(GetCVBitmap(), false, {}, *FTWainParams, FParams.get(), &progress,
                                      FTWainParams->SharedSession, owner, GetNativePixelFormat());
                if (result) {
                    if (FAutoAdjustDPI)
                        AdjustDPI();
                    SetAttachedViewDPIX(FParams->GetDpiX());
                    SetAttachedViewDPIY(FParams->GetDpiY());
                }
                // A worker touches no window: the focus is the user-interface thread's to give.
                if (!IsInsideAsyncThreads())
                    SetFocus(owner);
            }
            Update();
        }
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
    return result;
}

bool TCorvaneIO::SelectAcquireSource(TCVAcquireApi Api)
{
    if (Api == cvaWIA)
        return GetWIAParams()->ConnectToUsingDialog();
    if (Api != cvaTWain)
        return false;
    std::string name;
    const bool chosen = CVTW_SelectImageSource(name, FTWainParams->SharedSession, CVFindHandle(this));
    // A cancelled dialog names no source, and an empty name would select the first one.
    if (chosen)
        FTWainParams->SelectSourceByName(name);
    return chosen;
}

bool TCorvaneIO::AcquireOpen()
{
    if (FModelessSession != nullptr || FPictures.View() == nullptr)
        return false;
    // The session's proxy window lives inside the view's window.
    auto* parent = dynamic_cast<TWinControl*>(FPictures.View()->GetViewComponent());
    if (parent == nullptr)
        return false;
    FAborting = false;
    FTWainParams->FreeResources();
    FTWainParams->LastResultCode = 0;
    FTWainParams->LastResultText.clear();
    FModelessSession = CVTWAINAcquireOpen(
        [this] { TWCloseCallBack(); }, [this](TCVBitmap& Page, TIOParamsVals*& IO) { TWMultiCallBack(Page, IO); },
        *FTWainParams, FTWainParams->SharedSession, FParams.get(), parent, GetNativePixelFormat());
    return FModelessSession != nullptr;
}

void TCorvaneIO::AcquireClose()
{
    if (FModelessSession == nullptr)
        return;
    // Closed from a page handler, the session lives on until the page is handled, perhaps past this component or
    // a session opened meanwhile: it keeps nothing of ours.
    CVTWAINAcquireDetach(*FModelessSession);
    CVTWAINAcquireClose(FModelessSession);
}

void TCorvaneIO::DoAcquireBitmap(TCVBitmap* ABitmap, bool& Handled)
{
    if (OnAcquireBitmap)
        OnAcquireBitmap(this, ABitmap, Handled);
}

void TCorvaneIO::TWMultiCallBack(TCVBitmap& ABitmap, TIOParamsVals*& IOParams)
{
    if (!MakeConsistentBitmap({}))
        return;
    bool handled = false;
    DoAcquireBitmap(&ABitmap, handled);
    // A handler that closed the acquisition, or freed this component, left the session without parameters: the
    // page is no longer ours to take, and this component may be gone.
    if (handled || IOParams == nullptr)
        return;
    IOParams = FParams.get();
    GetCVBitmap()->Assign(&ABitmap);
    if (FAutoAdjustDPI)
        AdjustDPI();
    Update();
}

void TCorvaneIO::TWCloseCallBack()
{
    FModelessSession = nullptr;
}

TCVWia* TCorvaneIO::GetWIAParams()
{
    if (!FWIAParams) {
        FWIAParams = std::make_unique<TCVWia>(this);
        FWIAParams->ProgressHandler = [this](int32_t Percentage) { return WiaOnProgress(Percentage); };
    }
    return FWIAParams.get();
}

bool TCorvaneIO::WiaOnProgress(int32_t Percentage)
{
    DoIntProgress(this, Percentage);
    return !FAborting;
}

// Screen capture -------------------------------------------------------------------------------------------------

void TCorvaneIO::CaptureFromScreen(TCVCSSource Source, TCursor MouseCursor)
{
    if (StartAsync(TCVIOCall::ForCaptureFromScreen(&TCorvaneIO::CaptureFromScreen, Source, MouseCursor)))
        return;
    // Without a picture to capture into the capture still finishes, as every other front end does.
    if (!MakeConsistentBitmap({})) {
        DoFinishWork();
        return;
    }
    const qm::TCursorPicture* arrow = qm::CursorPicture(Screen()->GetCursors(crArrow));
    if (arrow == nullptr)
        arrow = &qm::ArrowCursorPicture();
    const TPoint pointer = qm::GetCursorPos();
    qm::TScreenCaptureSource& source = qm::ScreenCaptureSource();
    qm::TScreenPixels pixels;
    if (const std::optional<TCaptureArea> c = AreaToCapture(source, Source, pointer);
        c && source.ReadPixels(c->Window, c->Area, pixels) && pixels.Width == c->Area.Right - c->Area.Left &&
        pixels.Height == c->Area.Bottom - c->Area.Top) {
        if (MouseCursor != crNone)
            qm::DrawCursorPicture(*arrow, c->CursorAt.X - arrow->HotX, c->CursorAt.Y - arrow->HotY, pixels);
        TCVBitmap& picture = *GetCVBitmap();
        if (picture.Allocate(pixels.Width, pixels.Height, cv24RGB)) {
            for (int32_t y = 0; y < pixels.Height; ++y)
                std::memcpy(picture.GetScanLine(y), pixels.Row(y), static_cast<size_t>(pixels.Width) * 3);
            FParams->SetDpiX(qm::ScreenPixelsPerInch());
            FParams->SetDpiY(qm::ScreenPixelsPerInch());
            Update();
        } else {
            FAborting = true;
        }
    }
    DoFinishWork();
}
