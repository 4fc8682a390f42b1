// TCorvaneProc: construction, the target and its attachments, properties, refresh, the finish step, unit start-up.
#include "processing/corvane_proc.h"

#include "core/base/view_globals.h"
#include "platform/base/clipboard_formats.h"
#include "processing/filter_registry.h"

constinit uint32_t CVRAWCLIPFORMAT = 0;

void CVInitialize_corvaneproc()
{
    qm::CreateFilterRegistry();
    CVRAWCLIPFORMAT = RegisterClipboardFormat("CORVANE RAW FORMAT");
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
    OwnTarget();
}

TCorvaneProc::~TCorvaneProc()
{
    if (FAttachedCorvane != nullptr && FBitmapChangeHandle >= 0)
        FAttachedCorvane->RemoveBitmapChangeEvent(FBitmapChangeHandle);
    ClearAllUndo();
    ClearAllRedo();
}

// Attachment ------------------------------------------------------------------------------------------------------

void TCorvaneProc::ForgetView(bool Unregister)
{
    if (FAttachedCorvane == nullptr)
        return;
    if (Unregister && FBitmapChangeHandle >= 0)
        FAttachedCorvane->RemoveBitmapChangeEvent(FBitmapChangeHandle);
    FBitmapChangeHandle = -1;
    RemoveFreeNotification(FViewComponent);
    FAttachedCorvane = nullptr;
    FViewComponent = nullptr;
    // The class-library bitmap was the view's; nothing may wrap it again.
    FAttachedBitmap = nullptr;
}

void TCorvaneProc::ForgetTImage()
{
    if (FAttachedTImage == nullptr)
        return;
    RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
    FAttachedBitmap = nullptr;
}

void TCorvaneProc::DropViewTarget(bool Unregister)
{
    // The target shows pixels of the component that is going (its bitmap, or a bitmap wrapping its class-library
    // bitmap): it is let go unread, and the component has no target until the next attachment.
    ForgetView(Unregister);
    ForgetTImage();
    FOwnedTarget.reset();
    FTarget = nullptr;
}

void TCorvaneProc::ReleaseTarget()
{
    FOwnedTarget.reset();
    FTarget = nullptr;
}

TCVBitmap& TCorvaneProc::OwnTarget()
{
    if (!FOwnedTarget)
        FOwnedTarget = std::make_unique<TCVBitmap>();
    FTarget = FOwnedTarget.get();
    return *FTarget;
}

void TCorvaneProc::FollowViewPicture()
{
    TBitmap* const bitmap = FAttachedCorvane->GetFBitmap();
    TCVBitmap* const picture = FAttachedCorvane->GetCVBitmap();
    if (picture != nullptr) {
        FAttachedBitmap = nullptr;
        FOwnedTarget.reset();
        FTarget = picture;
    } else {
        FAttachedBitmap = bitmap;
        OwnTarget().EncapsulateTBitmap(bitmap, true);
    }
}

void TCorvaneProc::SetAttachedCorvane(TCVViewServices* View)
{
    ForgetView(true);
    ReleaseTarget();
    if (View == nullptr) {
        OwnTarget();
        return;
    }
    ForgetTImage();
    FAttachedCorvane = View;
    FViewComponent = View->GetViewComponent();
    FollowViewPicture();
    FreeNotification(FViewComponent);
    FBitmapChangeHandle = View->RegisterBitmapChangeEvent(
        [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
}

void TCorvaneProc::OnBitmapChange(TObject* Sender, bool Destroying)
{
    (void)Sender;
    if (FAttachedCorvane == nullptr)
        return;
    if (Destroying)
        DropViewTarget(false); // the view is inside its destructor: it is not called again
    else
        FollowViewPicture();
}

void TCorvaneProc::SetTImage(TCVImageHolder* Image)
{
    if (Image == nullptr) {
        // Only pixels the image control lent are released: a view's or a caller's picture stays as it is.
        if (FAttachedTImage != nullptr) {
            ForgetTImage();
            if (FOwnedTarget)
                FOwnedTarget->FreeImage(true);
        }
        return;
    }
    ForgetView(true);
    ForgetTImage();
    FAttachedTImage = Image;
    FAttachedBitmap = Image->GetPictureBitmap();
    OwnTarget().EncapsulateTBitmap(FAttachedBitmap, true);
    FreeNotification(Image);
}

void TCorvaneProc::SetAttachedBitmap(TBitmap* Bitmap)
{
    if (Bitmap == nullptr && (FAttachedCorvane != nullptr || FAttachedTImage != nullptr))
        return;
    if (Bitmap != nullptr) {
        ForgetView(true);
        ForgetTImage();
    }
    FAttachedBitmap = Bitmap;
    OwnTarget().EncapsulateTBitmap(Bitmap, true);
}

void TCorvaneProc::SetAttachedCVBitmap(TCVBitmap* Bitmap)
{
    if (Bitmap == nullptr && (FAttachedCorvane != nullptr || FAttachedTImage != nullptr))
        return;
    if (Bitmap != nullptr) {
        ForgetView(true);
        ForgetTImage();
    }
    SetCVBitmap(Bitmap);
}

void TCorvaneProc::SetCVBitmap(TCVBitmap* Bitmap)
{
    FAttachedBitmap = nullptr;
    FOwnedTarget.reset();
    FTarget = Bitmap;
}

void TCorvaneProc::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr)
        return;
    if (AComponent == FViewComponent) {
        DropViewTarget(true);
    } else if (AComponent == FAttachedTImage) {
        ForgetTImage();
        ReleaseTarget();
    }
}

TCVPictureViewServices* TCorvaneProc::PictureView() const
{
    return FAttachedCorvane != nullptr ? FAttachedCorvane->GetPictureView() : nullptr;
}

TCVVectorServices* TCorvaneProc::VectorView() const
{
    return FAttachedCorvane != nullptr ? FAttachedCorvane->GetVectorView() : nullptr;
}

// Properties ------------------------------------------------------------------------------------------------------

TColor TCorvaneProc::GetReBackground()
{
    return FAttachedCorvane != nullptr ? FAttachedCorvane->GetBackground() : FBackground;
}

void TCorvaneProc::SetReBackground(TColor Value)
{
    if (FAttachedCorvane != nullptr)
        FAttachedCorvane->SetBackGround(Value);
    else
        FBackground = Value;
}

int32_t TCorvaneProc::GetDPIX()
{
    return FAttachedCorvane != nullptr ? FAttachedCorvane->GetDPIX() : gDefaultDPIX;
}

int32_t TCorvaneProc::GetDPIY()
{
    return FAttachedCorvane != nullptr ? FAttachedCorvane->GetDPIY() : gDefaultDPIY;
}

void TCorvaneProc::SetUndoLimit(int32_t Value)
{
    // A negative limit would have the next save delete entries from an empty history.
    FUndoLimit = Value < 0 ? 0 : Value;
}

// Refresh and finish ----------------------------------------------------------------------------------------------

void TCorvaneProc::Update()
{
    if (FAttachedBitmap != nullptr && FTarget != nullptr)
        FTarget->RemoveAlphaChannel(false, kWhite); // a class-library bitmap carries no alpha channel
    if (FAttachedCorvane != nullptr) {
        FAttachedCorvane->Update();
        FAttachedCorvane->ImageChange();
    } else if (FAttachedBitmap != nullptr) {
        FAttachedBitmap->SetModified(true);
    }
}

void TCorvaneProc::DoFinishWork()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}
