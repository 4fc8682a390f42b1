// The picture of a non-visual component and the attachments that lend it.
#include "processing/component/picture_attachments.h"

#include <utility>

namespace qm {

TCVBitmap& TCVPictureAttachments::OwnPicture(bool Fresh)
{
    if (Fresh || !FOwned)
        FOwned = std::make_unique<TCVBitmap>();
    FPicture = FOwned.get();
    return *FPicture;
}

void TCVPictureAttachments::ReleasePicture()
{
    FOwned.reset();
    FPicture = nullptr;
}

void TCVPictureAttachments::TakeFreshPicture()
{
    FLent = nullptr;
    OwnPicture(true);
}

void TCVPictureAttachments::ForgetView(bool Unregister)
{
    if (FView == nullptr)
        return;
    if (Unregister && FChangeHandle >= 0)
        FView->RemoveBitmapChangeEvent(FChangeHandle);
    FChangeHandle = -1;
    FOwner.RemoveFreeNotification(FViewComponent);
    FView = nullptr;
    FViewComponent = nullptr;
    // The class-library bitmap was the view's; nothing may wrap it again.
    FLent = nullptr;
}

void TCVPictureAttachments::ForgetImage()
{
    if (FImage == nullptr)
        return;
    FOwner.RemoveFreeNotification(FImage);
    FImage = nullptr;
    FLent = nullptr;
}

void TCVPictureAttachments::AttachView(TCVViewServices& View, TCVBitmapChangeEvent OnChange)
{
    ForgetImage();
    FView = &View;
    FViewComponent = View.GetViewComponent();
    FollowViewPicture();
    FOwner.FreeNotification(FViewComponent);
    FChangeHandle = View.RegisterBitmapChangeEvent(std::move(OnChange));
}

void TCVPictureAttachments::FollowViewPicture()
{
    TBitmap* const bitmap = FView->GetFBitmap();
    if (TCVBitmap* const picture = FView->GetCVBitmap()) {
        FLent = nullptr;
        FOwned.reset();
        FPicture = picture;
    } else {
        FLent = bitmap;
        OwnPicture(false).EncapsulateTBitmap(bitmap, true);
    }
}

void TCVPictureAttachments::AttachImage(TCVImageHolder& Image)
{
    ForgetView(true);
    ForgetImage();
    FImage = &Image;
    FLent = Image.GetPictureBitmap();
    // A picture lent by a view or a caller is not turned into a wrapper: the control's bitmap is wrapped in the
    // own one.
    OwnPicture(false).EncapsulateTBitmap(FLent, true);
    FOwner.FreeNotification(&Image);
}

void TCVPictureAttachments::DetachImage()
{
    // Only what the control lent is let go: a view's or a caller's picture stays as it is.
    if (FImage == nullptr)
        return;
    ForgetImage();
    if (OwnsPicture())
        FPicture->FreeImage(true);
}

bool TCVPictureAttachments::DetachForCallerPicture(bool Nil)
{
    if (Nil && (FView != nullptr || FImage != nullptr))
        return false;
    ForgetView(true);
    ForgetImage();
    return true;
}

void TCVPictureAttachments::TakeCallerPicture(TCVBitmap* Bitmap)
{
    FLent = nullptr;
    if (Bitmap != nullptr && Bitmap == FOwned.get()) {
        FPicture = Bitmap; // already the component's own
        return;
    }
    FOwned.reset();
    FPicture = Bitmap;
}

void TCVPictureAttachments::WrapCallerBitmap(TBitmap* Bitmap)
{
    FLent = Bitmap;
    OwnPicture(false).EncapsulateTBitmap(Bitmap, true);
}

} // namespace qm
