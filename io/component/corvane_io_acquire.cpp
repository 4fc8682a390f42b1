// TCorvaneIO's acquisition front ends: a page from a TWAIN source or a WIA device, the device choice, the modeless
// TWAIN acquisition into the attached view with its page and close callbacks, the WIA object, and screen capture.
#include "core/bitmap/bitmap.h"
#include "io/acquire/twain_acquire.h"
#include "io/acquire/twain_modeless.h"
#include "io/acquire/twain_query.h"
#include "io/acquire/wia.h"
#include "io/component/corvane_io.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/screen/screen_capture.h"
#include "platform/ui/windows/window_enabling.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace {

// Where a capture reads and where the pointer's arrow goes: the window read from (0: the screen), the area in that
// window's coordinates, that window's top-left corner on the screen, and the arrow's top-left corner in the
// captured picture.
struct TCaptureArea
{
    qm::TCaptureWindow Window = 0;
    TRect Area;
    TPoint WindowAt;
    TPoint CursorAt;

    // The same area read from the screen itself.
    TCaptureArea OnScreen() const
    {
        return {0,
                {WindowAt.X + Area.Left, WindowAt.Y + Area.Top, WindowAt.X + Area.Right, WindowAt.Y + Area.Bottom},
                {},
                CursorAt};
    }
};

// A capture found by the calling thread for its worker: the area (empty: nothing to capture) and whether the arrow
// is drawn.
struct TPlannedCapture
{
    std::optional<TCaptureArea> Area;
    bool Arrow = false;
};

// The captures planned for each component's workers, in the order they were started. Each worker takes one: any
// will do, since each plan is a whole capture.
class TPlannedCaptures
{
public:
    void Add(const TCorvaneIO* IO, TPlannedCapture Plan)
    {
        const std::lock_guard lock(FLock);
        FPlans[IO].push_back(std::move(Plan));
    }
    TPlannedCapture Take(const TCorvaneIO* IO)
    {
        const std::lock_guard lock(FLock);
        const auto found = FPlans.find(IO);
        if (found == FPlans.end())
            return {};
        TPlannedCapture plan = std::move(found->second.front());
        found->second.pop_front();
        if (found->second.empty())
            FPlans.erase(found);
        return plan;
    }

private:
    std::mutex FLock;
    std::map<const TCorvaneIO*, std::deque<TPlannedCapture>> FPlans;
};

TPlannedCaptures& PlannedCaptures()
{
    // Kept to the end of the process: a worker may still ask while static objects go.
    static TPlannedCaptures* const plans = new TPlannedCaptures;
    return *plans;
}

// A rectangle from 64-bit edges: empty when it is empty or when an edge, its width or its height leaves 32 bits (a
// window system may report anything).
std::optional<TRect> FittingRect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom)
{
    constexpr int64_t lowest = INT32_MIN, highest = INT32_MAX;
    if (Right <= Left || Bottom <= Top || Left < lowest || Top < lowest || Right > highest || Bottom > highest ||
        Right - Left > highest || Bottom - Top > highest)
        return std::nullopt;
    return TRect{static_cast<int32_t>(Left), static_cast<int32_t>(Top), static_cast<int32_t>(Right),
                 static_cast<int32_t>(Bottom)};
}

// The area of each kind of capture; empty when there is nothing to capture (no active window, one gone, or an
// empty area). The arrow is placed relative to the area's top-left corner on the screen, so that it lands at the
// pointer also on a desktop or a window that reaches into negative coordinates.
std::optional<TCaptureArea> AreaToCapture(qm::TScreenCaptureSource& S, TCVCSSource Source, TPoint Pointer)
{
    TCaptureArea c;
    std::optional<TRect> area;
    switch (Source) {
    case cvcsScreen: {
        const TRect r = S.VirtualScreen();
        area = FittingRect(r.Left, r.Top, r.Right, r.Bottom);
        break;
    }
    case cvcsForegroundWindow: {
        c.Window = S.ForegroundWindow();
        TRect r;
        if (c.Window == 0 || !S.WindowRect(c.Window, r))
            return std::nullopt;
        c.WindowAt = r.TopLeft();
        const int64_t width = int64_t{r.Right} - r.Left, height = int64_t{r.Bottom} - r.Top;
        if (S.IsMaximized(c.Window)) {
            // A maximized window's frame hangs past the monitor's edges: only what the monitor shows is taken,
            // the frame's overhang measured at the desktop's left and top edges taken off at both sides.
            const TRect desktop = S.VirtualScreen();
            const int64_t ox = std::max<int64_t>(int64_t{desktop.Left} - r.Left, 0);
            const int64_t oy = std::max<int64_t>(int64_t{desktop.Top} - r.Top, 0);
            area = FittingRect(ox, oy, width - ox, height - oy);
        } else {
            area = FittingRect(0, 0, width, height);
        }
        break;
    }
    case cvcsForegroundWindowClient: {
        const qm::TCaptureWindow window = S.ForegroundWindow();
        TRect r;
        if (window == 0 || !S.ClientRect(window, r))
            return std::nullopt;
        area = FittingRect(r.Left, r.Top, r.Right, r.Bottom);
        break;
    }
    default:
        return std::nullopt;
    }
    if (!area)
        return std::nullopt;
    c.Area = *area;
    // Farther off than this, the arrow misses any picture that can be held; the bound keeps its corner and the
    // cursor's hot spot off the 32-bit limits.
    constexpr int64_t farOff = int64_t{1} << 30;
    const auto offset = [&](int32_t At, int32_t Origin, int32_t Corner) {
        return static_cast<int32_t>(std::clamp(int64_t{At} - Origin - Corner, -farOff, farOff));
    };
    c.CursorAt = {offset(Pointer.X, c.WindowAt.X, c.Area.Left), offset(Pointer.Y, c.WindowAt.Y, c.Area.Top)};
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
        *FTWainParams, FTWainParams->SharedSession, FParams.get(), parent, GetNativePixelFormat(), &FAborting);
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
    qm::TScreenCaptureSource& source = qm::ScreenCaptureSource();
    // The windows and the pointer are the user-interface thread's to ask: a worker is handed the area, on the
    // screen itself, and only reads its pixels.
    TPlannedCapture plan;
    if (IsInsideAsyncThreads()) {
        // A worker of another call takes no plan: the capture workers' are theirs.
        if (TCVIOThread::Current()->GetKind() == cvCaptureFromScreen)
            plan = PlannedCaptures().Take(this);
    } else {
        plan = {AreaToCapture(source, Source, qm::GetCursorPos()), MouseCursor != crNone};
        if (ShouldRunAsync()) {
            if (plan.Area)
                plan.Area = plan.Area->OnScreen();
            PlannedCaptures().Add(this, std::move(plan));
            StartAsync(TCVIOCall::ForCaptureFromScreen(&TCorvaneIO::CaptureFromScreen, Source, MouseCursor));
            return;
        }
    }
    SetAborting(false);
    const std::optional<TCaptureArea>& c = plan.Area;
    try {
        // Without a picture to capture into, an area or its pixels the capture still finishes, as every other
        // front end does, and the caller learns that nothing was captured.
        qm::TScreenPixels pixels;
        if (!MakeConsistentBitmap({}) || !c || !source.ReadPixels(c->Window, c->Area, pixels) ||
            pixels.Width != c->Area.Right - c->Area.Left || pixels.Height != c->Area.Bottom - c->Area.Top ||
            pixels.Width <= 0 || pixels.Height <= 0) {
            FAborting = true;
        } else {
            if (plan.Arrow) {
                const qm::TCursorPicture& arrow = qm::ArrowCursorPicture();
                qm::DrawCursorPicture(arrow, c->CursorAt.X - arrow.HotX, c->CursorAt.Y - arrow.HotY, pixels);
            }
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
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}
