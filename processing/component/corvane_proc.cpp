// TCorvaneProc: construction, the target and its attachments, properties, refresh, the finish step, unit start-up.
#include "processing/component/corvane_proc.h"

#include "core/base/view_globals.h"
#include "platform/base/clipboard_formats.h"
#include "platform/gfx/clipboard.h"
#include "processing/filters/filter_registry.h"

constinit uint32_t CVRAWCLIPFORMAT = 0;

void CVInitialize_corvaneproc()
{
    qm::CreateFilterRegistry();
    CVRAWCLIPFORMAT = RegisterClipboardFormat(kCVRawClipboardName);
}

void CVFinalize_corvaneproc()
{
    qm::FreeFilterRegistry();
}

namespace {

// What a class-library bitmap shows where it has no alpha channel.
constexpr TColor kWhite = 0xFFFFFF;

} // namespace

TCorvaneProc::TCorvaneProc(TComponent* AOwner) : TComponent(AOwner), FAutoUndo(AOwner != nullptr)
{
    FPictures.OwnPicture(false);
}

TCorvaneProc::~TCorvaneProc()
{
    FPictures.ForgetView(true);
    ClearAllUndo();
    ClearAllRedo();
}

// Attachment ------------------------------------------------------------------------------------------------------

void TCorvaneProc::DropViewTarget(bool Unregister)
{
    // The target shows pixels of the component that is going (its bitmap, or a bitmap wrapping its class-library
    // bitmap): it is let go unread, and the component has no target until the next attachment.
    FPictures.ForgetView(Unregister);
    FPictures.ForgetImage();
    FPictures.ReleasePicture();
}

void TCorvaneProc::SetAttachedCorvane(TCVViewServices* View)
{
    FPictures.ForgetView(true);
    FPictures.ReleasePicture();
    if (View == nullptr) {
        FPictures.OwnPicture(false);
        return;
    }
    FPictures.AttachView(*View, [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
}

void TCorvaneProc::OnBitmapChange(TObject* Sender, bool Destroying)
{
    (void)Sender;
    if (FPictures.View() == nullptr)
        return;
    if (Destroying)
        DropViewTarget(false); // the view is inside its destructor: it is not called again
    else
        FPictures.FollowViewPicture();
}

void TCorvaneProc::SetTImage(TCVImageHolder* Image)
{
    if (Image == nullptr)
        FPictures.DetachImage();
    else
        FPictures.AttachImage(*Image);
}

void TCorvaneProc::SetAttachedBitmap(TBitmap* Bitmap)
{
    if (FPictures.DetachForCallerPicture(Bitmap == nullptr))
        FPictures.WrapCallerBitmap(Bitmap);
}

void TCorvaneProc::SetAttachedCVBitmap(TCVBitmap* Bitmap)
{
    if (FPictures.DetachForCallerPicture(Bitmap == nullptr))
        SetCVBitmap(Bitmap);
}

void TCorvaneProc::SetCVBitmap(TCVBitmap* Bitmap)
{
    FPictures.TakeCallerPicture(Bitmap);
}

void TCorvaneProc::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr)
        return;
    if (AComponent == FPictures.ViewComponent()) {
        DropViewTarget(true);
    } else if (AComponent == FPictures.Image()) {
        FPictures.ForgetImage();
        FPictures.ReleasePicture();
    }
}

TCVPictureViewServices* TCorvaneProc::PictureView() const
{
    return FPictures.View() != nullptr ? FPictures.View()->GetPictureView() : nullptr;
}

TCVVectorServices* TCorvaneProc::VectorView() const
{
    return FPictures.View() != nullptr ? FPictures.View()->GetVectorView() : nullptr;
}

// Properties ------------------------------------------------------------------------------------------------------

TColor TCorvaneProc::GetReBackground()
{
    return FPictures.View() != nullptr ? FPictures.View()->GetBackground() : FBackground;
}

void TCorvaneProc::SetReBackground(TColor Value)
{
    if (FPictures.View() != nullptr)
        FPictures.View()->SetBackGround(Value);
    else
        FBackground = Value;
}

int32_t TCorvaneProc::GetDPIX()
{
    return FPictures.View() != nullptr ? FPictures.View()->GetDPIX() : gDefaultDPIX;
}

int32_t TCorvaneProc::GetDPIY()
{
    return FPictures.View() != nullptr ? FPictures.View()->GetDPIY() : gDefaultDPIY;
}

void TCorvaneProc::SetUndoLimit(int32_t Value)
{
    // A negative limit would have the next save delete entries from an empty history.
    FUndoLimit = Value < 0 ? 0 : Value;
}

// Refresh and finish ----------------------------------------------------------------------------------------------

void TCorvaneProc::Update()
{
    if (FPictures.LentBitmap() != nullptr && Target() != nullptr)
        Target()->RemoveAlphaChannel(false, kWhite); // a class-library bitmap carries no alpha channel
    if (FPictures.View() != nullptr) {
        FPictures.View()->Update();
        FPictures.View()->ImageChange();
    } else if (FPictures.LentBitmap() != nullptr) {
        FPictures.LentBitmap()->SetModified(true);
    }
}

void TCorvaneProc::DoFinishWork()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}
