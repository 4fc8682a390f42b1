// TCorvaneIO: construction, the picture and its attachments, properties, progress, finish, refresh and resolution.
#include "io/component/corvane_io.h"

#include "core/base/allocation_account.h"
#include "core/base/view_globals.h"
#include "io/acquire/wia.h"
#include "io/avi/avi_file_state.h"
#include "io/component/io_view_link.h"
#include "io/formats/format_descriptor.h"
#include "io/media/media_file_state.h"
#include "platform/gfx/pen_brush.h"

TCorvaneIO::TCorvaneIO(TComponent* AOwner) : TComponent(AOwner)
{
    FPictures.OwnPicture(true);
    FTWainParams = std::make_unique<TCVTWainParams>(this);
    FParams = std::make_unique<TIOParamsVals>(this);
}

// Virtual calls made from here reach this class's own versions, since a descendant's part is
// already gone. That is why BeforeDestruction waits and closes the documents first; the repeats
// here find nothing left to do after it.
TCorvaneIO::~TCorvaneIO()
{
    WaitThreads(false);
    // The session calls back into this component: it must forget it, also when it is handling a page now.
    AcquireClose();
    CloseDocuments();
    // The view holds a callback that captures this component, so it must be unregistered before
    // the component goes.
    ForgetView(true);
    FPictures.ForgetImage();
}

void TCorvaneIO::BeforeDestruction()
{
    // No worker may run into a half-destroyed component (or a descendant's override of an operation).
    WaitThreads(false);
    // A document still open is completed while the parameters it reads are whole.
    CloseDocuments();
    TComponent::BeforeDestruction();
}

// The picture and the attachments ---------------------------------------------------------------------------

TBitmap* TCorvaneIO::GetBitmap()
{
    TCVBitmap* const picture = FPictures.Picture();
    if (picture != nullptr && picture->GetLocation() == cvTBitmap)
        return picture->GetVclBitmap();
    return FPictures.LentBitmap();
}

// Drops both records of the view, the one in FPictures and the window link, which must not outlive
// each other. It supplies no new picture: a caller that keeps the component in use has to provide
// one next.
void TCorvaneIO::ForgetView(bool Unregister)
{
    FPictures.ForgetView(Unregister);
    FViewLink = nullptr;
}

void TCorvaneIO::SetAttachedCorvane(TCVViewServices* View)
{
    ForgetView(true);
    if (View == nullptr) {
        // Both the class-library bitmap and a picture that shows it (or the view's own picture) belonged to the
        // view; the component keeps nothing of them.
        FPictures.TakeFreshPicture();
        return;
    }
    FPictures.ReleasePicture();
    // Null when the view does not implement the link. A view can thus be attached while FViewLink
    // is null, and the methods below test the two separately.
    FViewLink = dynamic_cast<TCVIOViewLink*>(View);
    FPictures.AttachView(*View, [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
}

void TCorvaneIO::OnBitmapChange(TObject* Sender, bool Destroying)
{
    (void)Sender;
    // A call that arrives when no view is attached is ignored.
    TCVViewServices* const view = FPictures.View();
    if (view == nullptr)
        return;
    if (Destroying) {
        ForgetView(false); // the view is being destroyed and is not called again
        FPictures.TakeFreshPicture();
        return;
    }
    // The view's current picture is taken first, then its resolutions, so that Params describe the
    // picture now worked on.
    FPictures.FollowViewPicture();
    FParams->SetDpiX(view->GetDPIX());
    FParams->SetDpiY(view->GetDPIY());
}

void TCorvaneIO::SetTImage(TCVImageHolder* Image)
{
    if (Image == nullptr) {
        FPictures.DetachImage();
        return;
    }
    FViewLink = nullptr;
    FPictures.AttachImage(*Image);
}

void TCorvaneIO::SetAttachedCVBitmap(TCVBitmap* Bitmap)
{
    if (DetachForCallerPicture(Bitmap == nullptr))
        SetCVBitmap(Bitmap);
}

void TCorvaneIO::SetCVBitmap(TCVBitmap* Bitmap)
{
    FPictures.TakeCallerPicture(Bitmap);
}

void TCorvaneIO::SetAttachedBitmap(TBitmap* Bitmap)
{
    if (DetachForCallerPicture(Bitmap == nullptr))
        SetBitmap(Bitmap);
}

void TCorvaneIO::SetBitmap(TBitmap* Bitmap)
{
    FPictures.WrapCallerBitmap(Bitmap);
}

// When FPictures declines to detach, nothing changes here and the callers install no picture. On
// success the window link goes too. SetCVBitmap and SetBitmap, called directly, skip this step and
// so leave the link alone.
bool TCorvaneIO::DetachForCallerPicture(bool Nil)
{
    if (!FPictures.DetachForCallerPicture(Nil))
        return false;
    FViewLink = nullptr;
    return true;
}

void TCorvaneIO::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // A null component must stop here, or it could compare equal to an absent view or image below
    // and cost the component its picture.
    if (Operation != opRemove || AComponent == nullptr)
        return;
    if (AComponent == FPictures.ViewComponent()) {
        ForgetView(true);
        FPictures.TakeFreshPicture();
    } else if (AComponent == FPictures.Image()) {
        FPictures.ForgetImage();
        FPictures.TakeFreshPicture();
    }
}

uintptr_t TCorvaneIO::SyncGetHandle()
{
    // A view that offers no window link gives 0, not the component's address.
    if (FPictures.View() != nullptr)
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
    return FPictures.View() != nullptr ? FPictures.View()->GetBackground() : FBackground;
}

void TCorvaneIO::SetReBackground(TColor Value)
{
    if (FPictures.View() == nullptr) {
        FBackground = Value;
        return;
    }
    // With a view attached the value is never stored in FBackground, so the component's own colour
    // reappears once the view is detached. If BackgroundToView is off, or the view is a
    // multi-view, the call has no effect.
    const bool multiView = FViewLink != nullptr && FViewLink->IsMultiView();
    if (FBackgroundToView && !multiView)
        FPictures.View()->SetBackGround(Value);
}

void TCorvaneIO::SetNativePixelFormat(bool Value)
{
    if (FParams)
        FParams->IsNativePixelFormat = Value;
}

void TCorvaneIO::SetDefaultDitherMethod(TCVDitherMethod Value)
{
    if (FPictures.Picture() != nullptr)
        FPictures.Picture()->SetDitherMethod(Value);
    FDefaultDitherMethod = Value;
}

void TCorvaneIO::AssignParams(TObject* Source)
{
    // A null Source fails both casts and is ignored like an object of another type.
    if (auto* io = dynamic_cast<TCorvaneIO*>(Source))
        FParams->Assign(io->FParams.get());
    else if (auto* params = dynamic_cast<TIOParamsVals*>(Source))
        FParams->Assign(params);
}

bool TCorvaneIO::MakeConsistentBitmap(TCVPixelFormatSet Formats)
{
    if (FPictures.Picture() == nullptr)
        return false;
    // Wrapping again comes before the format test, so the format judged is that of the lent bitmap
    // as it is now.
    if (FPictures.LentBitmap() != nullptr)
        FPictures.Picture()->EncapsulateTBitmap(FPictures.LentBitmap(), false);
    return Formats.IsEmpty() || Formats.Contains(FPictures.Picture()->GetPixelFormat());
}

// Progress, finish and refresh -------------------------------------------------------------------------------

bool TCorvaneIO::PostsToView() const
{
    // True implies a non-null FViewLink, which is why the callers use the link without testing it
    // again.
    return FViewLink != nullptr && IsInsideAsyncThreads() && FViewLink->HasParentWindow();
}

// The record keeps this component's address and that of FAborting, so it must not outlive the
// component. Through the pointer a running reader or writer sees SetAborting(true) at its next
// look at the flag.
TProgressRec TCorvaneIO::MakeProgressRec()
{
    TProgressRec progress;
    progress.OnProgress = [this](TObject* Sender, int32_t Percent) { DoIntProgress(Sender, Percent); };
    progress.Sender = this;
    progress.AbortFlag = &FAborting;
    return progress;
}

void TCorvaneIO::DoIntProgress(TObject* Sender, int32_t Percent)
{
    // Every progress report is a point where a worker may be asked to pause.
    if (TCVIOThread* worker = TCVIOThread::Current(); worker != nullptr && &worker->GetOwner() == this)
        worker->PausePoint();
    if (!OnProgress)
        return;
    // The listener is no part of a load that reports to it: what it allocates is not the load's.
    const qm::TAllocationScope outsideTheLoad(nullptr);
    // The posted message carries the percentage alone; Sender reaches the listener only in the
    // direct call.
    if (PostsToView())
        FViewLink->PostViewMessage(CVM_PROGRESS, static_cast<uintptr_t>(Percent), 0);
    else
        OnProgress(Sender, Percent);
}

void TCorvaneIO::DoFinishWork()
{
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
    // Set before the finish step, so that an OnFinishWork handler already reads Aborting as true.
    FAborting = true;
    DoFinishWork();
}

void TCorvaneIO::Update()
{
    if (FPictures.LentBitmap() != nullptr && FPictures.Picture() != nullptr)
        FPictures.Picture()->RemoveAlphaChannel(false, clWhite); // a class-library bitmap carries no alpha channel
    if (FPictures.View() != nullptr) {
        // On a worker the repaint is posted instead of called; if the view has no link or no
        // parent window, neither happens and only ImageChange follows.
        if (!IsInsideAsyncThreads())
            FPictures.View()->Update();
        else if (PostsToView())
            FViewLink->PostViewMessage(CVM_UPDATE, 0, 0);
        FPictures.View()->ImageChange();
    } else if (FPictures.LentBitmap() != nullptr) {
        FPictures.LentBitmap()->SetModified(true);
    }
}

void TCorvaneIO::CheckDPI()
{
    // Each axis is judged alone: 300 by 0 keeps 300 across and takes gDefaultDPIY down. A value of
    // 1 is replaced as well, while 2 is kept.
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
