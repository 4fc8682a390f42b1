// TCorvaneIO: construction, the picture and its attachments, properties, progress, finish, refresh and resolution.
#include "io/corvane_io.h"

#include "core/view_globals.h"
#include "io/format_descriptor.h"
#include "io/io_view_link.h"
#include "platform/gfx/pen_brush.h"

// Keeps the component's current picture in step with its source: its own bitmap, an attached view,
// an image control or a caller's bitmap. FCVBitmap is the picture worked on, FOwnedBitmap is set
// only while that picture is the component's own, and FBitmap is the class-library bitmap it
// wraps, if any. Attaching a source lets go of the previous one, and the change callback and
// Notification drop lent pointers when their owner goes away. Progress, finish and refresh reach
// the user directly or, from a worker, as messages posted to the view.
TCorvaneIO::TCorvaneIO(TComponent* AOwner) : TComponent(AOwner)
{
    OwnBitmap(true);
    FTWainParams = std::make_unique<TCVTWainParams>(this, false);
    FParams = std::make_unique<TIOParamsVals>(this);
}

TCorvaneIO::~TCorvaneIO()
{
    // Workers use the picture and the view, so they end first. The view's callback captures this
    // component and must be unregistered before the component is gone.
    WaitThreads(false);
    ForgetView(true);
    ForgetTImage();
}

void TCorvaneIO::BeforeDestruction()
{
    // No worker may run into a half-destroyed component (or a descendant's override of an operation).
    WaitThreads(false);
    TComponent::BeforeDestruction();
}

// The picture and the attachments ---------------------------------------------------------------------------

TBitmap* TCorvaneIO::GetBitmap()
{
    if (FCVBitmap != nullptr && FCVBitmap->GetLocation() == cvTBitmap)
        return FCVBitmap->GetVclBitmap();
    return FBitmap;
}

TCVBitmap& TCorvaneIO::OwnBitmap(bool Fresh)
{
    // A reused picture keeps its object, while a fresh one destroys the old, so pointers to the
    // old one held elsewhere become invalid.
    if (Fresh || !FOwnedBitmap)
        FOwnedBitmap = std::make_unique<TCVBitmap>();
    FCVBitmap = FOwnedBitmap.get();
    return *FCVBitmap;
}

void TCorvaneIO::ForgetView(bool Unregister)
{
    if (FAttachedCorvane == nullptr)
        return;
    // Unregister is false when the view itself announced its destruction. Handles start at 0, and
    // -1 means that nothing is registered.
    if (Unregister && FBitmapChangeHandle >= 0)
        FAttachedCorvane->RemoveBitmapChangeEvent(FBitmapChangeHandle);
    FBitmapChangeHandle = -1;
    RemoveFreeNotification(FViewComponent);
    FAttachedCorvane = nullptr;
    FViewComponent = nullptr;
    FViewLink = nullptr;
}

void TCorvaneIO::ForgetTImage()
{
    if (FAttachedTImage == nullptr)
        return;
    RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
}

void TCorvaneIO::DropLentPictures()
{
    // Both the class-library bitmap and a picture that shows it (or the view's own picture) belonged to what
    // went away; the component keeps nothing of them.
    FBitmap = nullptr;
    OwnBitmap(true);
}

void TCorvaneIO::FollowViewPicture()
{
    FBitmap = FAttachedCorvane->GetFBitmap();
    // A view with a TCVBitmap lends it and the component's own is freed. FBitmap must then be
    // null, or MakeConsistentBitmap would wrap it over the view's picture. Any other view has its
    // class-library bitmap wrapped in the component's own picture.
    if (TCVBitmap* picture = FAttachedCorvane->GetCVBitmap()) {
        FOwnedBitmap.reset();
        FCVBitmap = picture;
        FBitmap = nullptr;
    } else {
        OwnBitmap(false).EncapsulateTBitmap(FBitmap, true);
    }
}

void TCorvaneIO::SetAttachedCorvane(TCVViewServices* View)
{
    ForgetView(true);
    if (View == nullptr) {
        DropLentPictures();
        return;
    }
    FOwnedBitmap.reset();
    FCVBitmap = nullptr;
    FAttachedCorvane = View;
    FViewComponent = View->GetViewComponent();
    // Null for a view that does not offer the link; such a view gets no posted messages and no
    // resolution changes.
    FViewLink = dynamic_cast<TCVIOViewLink*>(View);
    FollowViewPicture();
    FreeNotification(FViewComponent);
    ForgetTImage();
    FBitmapChangeHandle = View->RegisterBitmapChangeEvent(
        [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
}

void TCorvaneIO::OnBitmapChange(TObject* Sender, bool Destroying)
{
    (void)Sender;
    if (FAttachedCorvane == nullptr)
        return;
    if (Destroying) {
        ForgetView(false);  // the view is being destroyed and is not called again
        DropLentPictures();
        return;
    }
    // The view may now show a different picture object, so the pointers are fetched again before
    // its resolution is copied.
    FollowViewPicture();
    FParams->SetDpiX(FAttachedCorvane->GetDPIX());
    FParams->SetDpiY(FAttachedCorvane->GetDPIY());
}

void TCorvaneIO::SetTImage(TCVImageHolder* Image)
{
    if (Image == nullptr) {
        // Only what the control lent is let go: a view's or a caller's picture stays as it is.
        if (FAttachedTImage != nullptr) {
            ForgetTImage();
            FBitmap = nullptr;
            if (GetOwnsBitmap())
                FCVBitmap->FreeImage(true);
        }
        return;
    }
    ForgetView(true);
    ForgetTImage();
    FAttachedTImage = Image;
    FBitmap = Image->GetPictureBitmap();
    // A picture lent by a view or a caller is not turned into a wrapper: the component wraps into its own.
    OwnBitmap(false).EncapsulateTBitmap(FBitmap, true);
    FreeNotification(Image);
}

bool TCorvaneIO::DetachForCallerPicture(bool Nil)
{
    // Passing null cannot detach a view or an image control: SetAttachedBitmap(nullptr) with a
    // view attached changes nothing, but with nothing attached it goes on to SetBitmap.
    if (Nil && (FAttachedCorvane != nullptr || FAttachedTImage != nullptr))
        return false;
    ForgetView(true);
    ForgetTImage();
    return true;
}

void TCorvaneIO::SetAttachedCVBitmap(TCVBitmap* Bitmap)
{
    if (DetachForCallerPicture(Bitmap == nullptr))
        SetCVBitmap(Bitmap);
}

void TCorvaneIO::SetCVBitmap(TCVBitmap* Bitmap)
{
    FBitmap = nullptr;
    // Without this test the reset below would destroy the very picture about to be stored. Any
    // other bitmap is only borrowed, and the caller must keep it alive while it is set here.
    if (Bitmap != nullptr && Bitmap == FOwnedBitmap.get()) {
        FCVBitmap = Bitmap;  // already the component's own
        return;
    }
    FOwnedBitmap.reset();
    FCVBitmap = Bitmap;
}

void TCorvaneIO::SetAttachedBitmap(TBitmap* Bitmap)
{
    if (DetachForCallerPicture(Bitmap == nullptr))
        SetBitmap(Bitmap);
}

void TCorvaneIO::SetBitmap(TBitmap* Bitmap)
{
    FBitmap = Bitmap;
    OwnBitmap(false).EncapsulateTBitmap(Bitmap, true);
}

void TCorvaneIO::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Detached fields are null, so a null component would match them below. For the same reason, a
    // view already forgotten in OnBitmapChange is not handled twice.
    if (Operation != opRemove || AComponent == nullptr)
        return;
    if (AComponent == FViewComponent) {
        ForgetView(true);
        DropLentPictures();
    } else if (AComponent == FAttachedTImage) {
        ForgetTImage();
        DropLentPictures();
    }
}

// With a view attached, gives its window handle, or 0 if it has no link. Without one, the
// component's own address serves as a non-zero value, which is not a window handle.
uintptr_t TCorvaneIO::SyncGetHandle()
{
    if (FAttachedCorvane != nullptr)
        return FViewLink != nullptr ? FViewLink->GetViewHandle() : 0;
    return reinterpret_cast<uintptr_t>(this);
}

void TCorvaneIO::SetAttachedViewDPIX(int32_t Value)
{
    if (FViewLink != nullptr)
        FViewLink->SetDPIX(Value);
}

void TCorvaneIO::SetAttachedViewDPIY(int32_t Value)
{
    if (FViewLink != nullptr)
        FViewLink->SetDPIY(Value);
}

const qm::TCVFormatDescriptor* TCorvaneIO::GetFormatDescriptor(TIOFileTypeCode FileType) const
{
    return qm::FindFormatDescriptor(FileType);
}

// Properties -------------------------------------------------------------------------------------------------

TColor TCorvaneIO::GetReBackground()
{
    return FAttachedCorvane != nullptr ? FAttachedCorvane->GetBackground() : FBackground;
}

void TCorvaneIO::SetReBackground(TColor Value)
{
    if (FAttachedCorvane == nullptr) {
        FBackground = Value;
        return;
    }
    // A view without the link counts as a single-picture view and may receive the colour. While a
    // view is attached FBackground is left alone, so the earlier colour returns after detaching.
    const bool multiView = FViewLink != nullptr && FViewLink->IsMultiView();
    if (FBackgroundToView && !multiView)
        FAttachedCorvane->SetBackGround(Value);
}

void TCorvaneIO::SetNativePixelFormat(bool Value)
{
    if (FParams)
        FParams->IsNativePixelFormat = Value;
}

void TCorvaneIO::SetDefaultDitherMethod(TCVDitherMethod Value)
{
    if (FCVBitmap != nullptr)
        FCVBitmap->SetDitherMethod(Value);
    FDefaultDitherMethod = Value;
}

void TCorvaneIO::AssignParams(TObject* Source)
{
    // A null source or one of another class leaves the parameters unchanged.
    if (auto* io = dynamic_cast<TCorvaneIO*>(Source))
        FParams->Assign(io->FParams.get());
    else if (auto* params = dynamic_cast<TIOParamsVals*>(Source))
        FParams->Assign(params);
}

// Wraps FBitmap again, since it may have changed since the last wrap, then checks the format. An
// empty set accepts every format, so AdjustDPI, which passes {}, is refused only when there is no
// picture.
bool TCorvaneIO::MakeConsistentBitmap(TCVPixelFormatSet Formats)
{
    if (FCVBitmap == nullptr)
        return false;
    if (FBitmap != nullptr)
        FCVBitmap->EncapsulateTBitmap(FBitmap, false);
    return Formats.IsEmpty() || Formats.Contains(FCVBitmap->GetPixelFormat());
}

// Progress, finish and refresh -------------------------------------------------------------------------------

bool TCorvaneIO::PostsToView() const
{
    // When this is false on a worker, DoIntProgress and DoFinishWork call the event handlers on
    // that worker's own thread.
    return FViewLink != nullptr && IsInsideAsyncThreads() && FViewLink->HasParentWindow();
}

TProgressRec TCorvaneIO::MakeProgressRec()
{
    TProgressRec progress;
    progress.OnProgress = [this](TObject* Sender, int32_t Percent) { DoIntProgress(Sender, Percent); };
    progress.Sender = this;
    // The record points into this component, so it must not outlive it.
    progress.AbortFlag = &FAborting;
    return progress;
}

void TCorvaneIO::DoIntProgress(TObject* Sender, int32_t Percent)
{
    // Every progress report is a point where a worker may be asked to pause.
    if (TCVIOThread* worker = TCVIOThread::Current(); worker != nullptr && &worker->GetOwner() == this)
        worker->PausePoint();
    // Tested after the pause point, so that a worker can be suspended even when no progress
    // handler is set.
    if (!OnProgress)
        return;
    if (PostsToView())
        FViewLink->PostViewMessage(CVM_PROGRESS, static_cast<uintptr_t>(Percent), 0);
    else
        OnProgress(Sender, Percent);
}

void TCorvaneIO::DoFinishWork()
{
    // Reports 100 before the finish event; being a progress report, it can also hold a suspended
    // worker here.
    DoIntProgress(this, 100);
    if (!OnFinishWork)
        return;
    if (PostsToView())
        FViewLink->PostViewMessage(CVM_FINISHWORK, 0, 0);
    else
        OnFinishWork(this);
}

void TCorvaneIO::FailAndFinish()
{
    // Set before the events, so a handler called directly already sees the failure. A failed
    // operation still reports 100 and finishes.
    FAborting = true;
    DoFinishWork();
}

void TCorvaneIO::Update()
{
    if (FBitmap != nullptr && FCVBitmap != nullptr)
        FCVBitmap->RemoveAlphaChannel(false, clWhite);  // a class-library bitmap carries no alpha channel
    if (FAttachedCorvane != nullptr) {
        // A worker does not call the view's Update: it posts the refresh, or skips it when the
        // view has no parent window. ImageChange follows in each case.
        if (!IsInsideAsyncThreads())
            FAttachedCorvane->Update();
        else if (PostsToView())
            FViewLink->PostViewMessage(CVM_UPDATE, 0, 0);
        FAttachedCorvane->ImageChange();
    } else if (FBitmap != nullptr) {
        FBitmap->SetModified(true);
    }
}

void TCorvaneIO::CheckDPI()
{
    // Values below 2 count as missing, each axis on its own: 1 x 300 becomes gDefaultDPIX x 300.
    if (FParams->GetDpiX() < 2)
        FParams->SetDpiX(gDefaultDPIX);
    if (FParams->GetDpiY() < 2)
        FParams->SetDpiY(gDefaultDPIY);
}

void TCorvaneIO::SetViewerDPI(int32_t DpiX, int32_t DpiY)
{
    if (FViewLink != nullptr)
        FViewLink->SetViewerDPI(DpiX, DpiY);
}
