// TCorvaneView: construction and destruction, layers as the structure keeps them, companions, the private
// messages, the stored-form size, cursors, and the background settings.
#include "view/picture/corvane_view.h"

#include "io/media/direct_show.h"
#include "platform/base/exceptions.h"
#include "platform/base/system_colours.h"
#include "processing/component/corvane_proc.h"
#include "render/cv_canvas.h"
#include "render/device_render.h"
#include "view/picture/post_frames.h"

#include <string>
#include <vector>

// Construction and destruction ---------------------------------------------------------------------------------------

TCorvaneView::TCorvaneView(TComponent* AOwner) : TCVView(AOwner)
{
    // The lock is held until the end of the constructor, so any Update reached by the steps
    // between does nothing and a single one runs once the view is complete.
    LockUpdate();
    // Set before NewCurrentBitmap, which reads it to decide whether a class-library bitmap is
    // wrapped. That call in turn comes before SetSingleLayer, whose sync hands the current bitmap
    // to layer 0.
    FLegacyBitmap = true;
    CVGDIPLoadLibrary();
    FGdiPlusLoaded = true;
    NewCurrentBitmap();
    SetSingleLayer();
    FDrawDib = CVDrawDibOpen();
    CVLoadViewCursors();
    SetCursor(kDefaultViewCursor);
    SetBounds(GetLeft(), GetTop(), 105, 105);
    SetDPI(300, 300);
    // The list must never be empty from here on: the selection accessors take FPolygons.front()
    // without a check.
    FPolygons.emplace_back(); // the selection polygon: black and white, animated, sizeable
    // Handles start at 1, so the selection polygon gets 1 and the next polygon 2. Zero stays free
    // to mean no polygon.
    FPolygons.front().Handle = FNextPolygonHandle++;
    // At design time no back buffer exists, so GetBackBuffer returns nil and callers must allow
    // for that. The 10 x 10 size is only a start.
    if (!GetComponentState().Contains(csDesigning)) {
        FBackBuffer = std::make_unique<TCVBitmap>();
        FBackBuffer->SetLocation(cvTBitmap);
        FBackBuffer->Allocate(10, 10, cv24RGB);
    }
    FPolygons.front().Clear();
    FSelected = false;
    // The cached picture size was set when SetSingleLayer synced the layers. With an empty picture
    // the mask stays unallocated; otherwise it matches the picture at 1 bit per pixel.
    if (FPictureWidth > 0 && FPictureHeight > 0)
        FSelectionMask.AllocateBits(FPictureWidth, FPictureHeight, 1);
    UnLockUpdate();
}

// Takes the view down from the outside in: replays, transitions, navigator and companions go while
// the layers and bitmaps they may refer to still exist, then the drawing resources and the layers.
// The GDI+ library is unloaded last, after the bitmaps are gone.
TCorvaneView::~TCorvaneView()
{
    FPostFrames.clear();
    // Lets the current layer take the view's current bitmap before the layers are freed.
    SyncLayers();
    FTransitionEffects.reset();
    SetNavigator(nullptr);
    if (FIO != nullptr)
        FIO->Free();
    if (FProc != nullptr)
        FProc->Free();
    FBackBuffer.reset();
    CVDrawDibClose(FDrawDib);
    FreeLayers();
    FWallPaper.reset();
    FDrawPixelBitmap.reset();
    if (FGdiPlusLoaded)
        CVGDIPUnLoadLibrary();
}

TCorvane::TCorvane(TComponent* AOwner) : TCorvaneView(AOwner)
{
    // Called for their side effect: each getter creates its companion on first call, so the
    // results are dropped.
    GetCorvaneIO();
    GetCorvaneProc();
}

void TCorvaneView::Notification(TComponent* AComponent, TOperation Operation)
{
    TCVView::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The companions and the navigator are plain pointers that can be freed elsewhere. Clearing
    // them here keeps later null tests valid, and lets GetCorvaneIO and GetCorvaneProc make a new
    // companion on the next call.
    if (AComponent == FProc)
        FProc = nullptr;
    else if (AComponent == FIO)
        FIO = nullptr;
    else if (AComponent == FNavigator)
        FNavigator = nullptr;
    // A replay never shows frames in a view that is gone.
    std::erase_if(FPostFrames, [AComponent](const auto& Link) { return Link->Target == AComponent; });
}

// Layers ---------------------------------------------------------------------------------------------------------

void TCorvaneView::NewCurrentBitmap()
{
    // Assigning the new bitmap destroys the previous pending one first, and only then is the
    // class-library bitmap it may have wrapped released. The wrapper must not outlive what it
    // wraps.
    FPendingBitmap = std::make_unique<TCVBitmap>();
    FPendingWrapped.reset();
    if (FLegacyBitmap) {
        FPendingWrapped = std::make_unique<TBitmap>();
        FPendingWrapped->SetPixelFormat(pf24bit);
        FPendingBitmap->EncapsulateTBitmap(FPendingWrapped.get(), false);
    }
    // These two are non-owning shortcuts to the pending pair. FBitmap is null outside legacy mode.
    FCVBitmap = FPendingBitmap.get();
    FBitmap = FPendingWrapped.get();
}

void TCorvaneView::SetSingleLayer()
{
    FLayers.clear();
    auto layer = std::make_unique<TCVLayer>(this, nullptr, true);
    layer->OwnsBitmap = false;
    layer->SetPictureDefaults();
    FLayers.push_back(std::move(layer));
    // The index must name the new layer before SyncLayers runs, because the sync gives the view's
    // current bitmap to the current layer.
    FLayersCurrent = 0;
    SyncLayers();
}

void TCorvaneView::FreeLayers()
{
    // Same order as in NewCurrentBitmap: the wrapper goes before the class-library bitmap behind
    // it.
    FLayers.clear();
    FPendingBitmap.reset();
    FPendingWrapped.reset();
}

void TCorvaneView::FireBitmapChange()
{
    CallBitmapChangeEvents();
}

// Companions -------------------------------------------------------------------------------------------------------

TCorvaneIO* TCorvaneView::GetCorvaneIO()
{
    if (FIO == nullptr) {
        // The handlers set so far are copied in at creation; later changes reach the companion
        // through the SetOn... methods.
        FIO = TComponent::Create<TCorvaneIO>(this);
        FIO->SetAttachedCorvane(this);
        FIO->OnProgress = FOnProgress;
        FIO->OnFinishWork = FOnFinishWork;
    }
    return FIO;
}

TCorvaneProc* TCorvaneView::GetCorvaneProc()
{
    if (FProc == nullptr) {
        FProc = TComponent::Create<TCorvaneProc>(this);
        FProc->SetAttachedCorvane(this);
        FProc->OnProgress = FOnProgress;
        FProc->OnFinishWork = FOnFinishWork;
        FProc->OnSaveUndo = FOnSaveUndo;
    }
    return FProc;
}

void TCorvaneView::SetOnProgress(TCVProgressEvent Value)
{
    // Value is moved from here, so the companions are given copies of the member. Testing the
    // pointers instead of calling the getters avoids creating a companion just to store a handler.
    FOnProgress = std::move(Value);
    if (FIO != nullptr)
        FIO->OnProgress = FOnProgress;
    if (FProc != nullptr)
        FProc->OnProgress = FOnProgress;
}

void TCorvaneView::SetOnFinishWork(TNotifyEvent Value)
{
    FOnFinishWork = std::move(Value);
    if (FIO != nullptr)
        FIO->OnFinishWork = FOnFinishWork;
    if (FProc != nullptr)
        FProc->OnFinishWork = FOnFinishWork;
}

void TCorvaneView::SetOnSaveUndo(TCVSaveUndoEvent Value)
{
    FOnSaveUndo = std::move(Value);
    if (FProc != nullptr)
        FProc->OnSaveUndo = FOnSaveUndo;
}

// Messages -------------------------------------------------------------------------------------------------------

namespace {

// Keeps a media graph's frame-wanted flag cleared while the view handles its frame, and sets it again however the
// handling ends.
class TFrameHandling
{
public:
    explicit TFrameHandling(TCVDirectShow& graph) : FGraph(graph) { FGraph.FrameWanted = false; }
    ~TFrameHandling() { FGraph.FrameWanted = true; }
    TFrameHandling(const TFrameHandling&) = delete;
    TFrameHandling& operator=(const TFrameHandling&) = delete;

private:
    TCVDirectShow& FGraph;
};

} // namespace

// The private messages, background erasing, palette changes and special keys are answered here and
// never reach the base class. Scroll, wheel, size, focus and double-click messages go to the base
// class first, so the view acts on the state it leaves.
void TCorvaneView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CVM_UPDATE:
        Update();
        return;
    case CVM_DSHOWNEWFRAME:
        // A message without its graph object carries no frame.
        // A message whose graph object is gone by now carries nothing either.
        if (TCVDirectShow* graph = TCVDirectShow::FromMessage(Message.LParam)) {
            // Lives until the handler has returned, so the flag is set again even if the handler
            // throws or no handler is called.
            const TFrameHandling handling(*graph);
            if (graph->GetGraphCreated() && OnDShowNewFrame)
                OnDShowNewFrame(this);
        }
        return;
    case CVM_DSHOWVIDEOFRAME:
        // The frame is painted where the video shows; the picture around it stays as drawn.
        if (TCVDirectShow* graph = TCVDirectShow::FromMessage(Message.LParam)) {
            // Acknowledged before the check, so a graph whose video is not the one shown still has
            // its frame marked as taken.
            graph->VideoFrameTaken();
            if (graph == RunningVideo())
                InvalidateVideo(*graph);
        }
        return;
    case CVM_DSHOWEVENT:
        if (TCVDirectShow* graph = TCVDirectShow::FromMessage(Message.LParam))
            if (graph->GetGraphCreated() && OnDShowEvent)
                OnDShowEvent(this);
        return;
    case CVM_PROGRESS:
        if (FOnProgress)
            FOnProgress(this, static_cast<int32_t>(Message.WParam));
        return;
    case CVM_FINISHWORK:
        if (FOnFinishWork)
            FOnFinishWork(this);
        return;
    case WM_ERASEBKGND:
        // The back buffer covers the whole client: erasing would only flicker.
        Message.Result = 0;
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        TCVView::WndProc(Message);
        HandleScrollMessage(Message);
        return;
    case WM_MOUSEWHEEL:
        TCVView::WndProc(Message);
        HandleWheelMessage(Message);
        return;
    case WM_SIZE:
        TCVView::WndProc(Message);
        // Update can show or hide scroll bars, which changes the client size and sends WM_SIZE
        // again. The flag stops that inner message from starting another update.
        if (!FInUpdate) {
            AbortTransition();
            Update();
        }
        return;
    case WM_PALETTECHANGED:
        Message.Result = PaletteChanged() ? 1 : 0;
        return;
    case CM_WANTSPECIALKEY:
        HandleSpecialKey(Message);
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCVView::WndProc(Message);
        Invalidate();
        return;
    case WM_LBUTTONDBLCLK:
        TCVView::WndProc(Message);
        DoDoubleClickEx((Message.WParam & MK_SHIFT) != 0);
        return;
    default:
        TCVView::WndProc(Message);
        return;
    }
}

// The stored-form size -------------------------------------------------------------------------------------------

void TCorvaneView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    TCVView::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Outside these three states only the control changes size. For example, SetBounds(0, 0, 200,
    // 100) leaves the picture alone at run time, but while designing it replaces the picture with
    // an empty 200 x 100 one.
    const TComponentState state = GetComponentState();
    if (!state.Contains(csReading) && !state.Contains(csLoading) && !state.Contains(csDesigning))
        return;
    // A view read from a stored form starts with a picture the size of the control in its background colour.
    ClearToSize(GetWidth(), GetHeight());
}

void TCorvaneView::SetViewerDPI(int32_t DpiX, int32_t DpiY)
{
    LockUpdate();
    SetDPI(DpiX, DpiY);
    UnLockUpdateEx();
}

// Cursors -------------------------------------------------------------------------------------------------------

void TCorvaneView::SetCursor(TCursor Value)
{
    // Only this method changes the remembered cursor; SetTempCursor leaves it alone, which is what
    // lets RestoreCursor bring it back.
    FRememberedCursor = Value;
    TCVView::SetCursor(Value);
    FShownCursor = Value;
    ::SetCursor(Screen()->GetCursors(Value));
}

void TCorvaneView::SetTempCursor(TCursor Value)
{
    // RestoreCursor goes through here too, so in a view without an owner neither call has any
    // effect.
    if (GetOwner() == nullptr)
        return;
    TCVView::SetCursor(Value);
    FShownCursor = Value;
    ::SetCursor(Screen()->GetCursors(Value));
}

void TCorvaneView::RestoreCursor()
{
    SetTempCursor(FRememberedCursor);
}

// Background -----------------------------------------------------------------------------------------------------

void TCorvaneView::SetBackGround(TColor Value)
{
    TCVView::SetBackGround(Value);
    const TComponentState state = GetComponentState();
    if (state.Contains(csDesigning))
        Clear();
    Update();
    ImageChange();
    // Tests for designing as the only state: with csLoading also set, for example, no immediate
    // paint happens.
    if (state == TComponentState{csDesigning})
        Paint();
}

void TCorvaneView::SetBackgroundStyle(TCVBackgroundStyle Value)
{
    FBackgroundStyle = Value;
    // Update does nothing while the update lock is held, so the repaint is requested separately.
    Invalidate();
    Update();
}

TPicture* TCorvaneView::GetWallPaper()
{
    // Made on demand, so until this is first called FWallPaper is null and DrawBackgroundToCanvas
    // passes that null on.
    if (!FWallPaper)
        FWallPaper = std::make_unique<TPicture>();
    return FWallPaper.get();
}

void TCorvaneView::SetWallPaper(const TPicture* Value)
{
    GetWallPaper()->Assign(Value);
    Update();
}

void TCorvaneView::SetWallPaperStyle(TCVWallPaperStyle Value)
{
    if (Value == FWallPaperStyle)
        return;
    FWallPaperStyle = Value;
    Update();
}

void TCorvaneView::SetGradientEndColor(TColor Value)
{
    StoreAndUpdate(FGradientEndColor, Value);
}

void TCorvaneView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle)
{
    // Only stores the values; unlike the other background setters it requests no update, so the
    // caller must repaint to show the change.
    FChessboardSize = Size;
    FChessboardBrushStyle = BrushStyle;
}

void TCorvaneView::DrawBackgroundToCanvas(TCanvas& Canvas)
{
    CVDrawBackground(GetComponentState(), Canvas, nullptr, FBackgroundStyle, GetBackground(), 0, 0, GetWidth(),
                     GetHeight(), 0, 0, 0, 0, FChessboardSize, FChessboardBrushStyle, FGradientEndColor,
                     FWallPaper.get(), FWallPaperStyle);
}
