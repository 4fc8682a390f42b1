// The picture a non-visual component (the I/O component, the processing component) works on, and what lent it:
// an attached view whose current picture it follows, an image control whose bitmap it wraps, a caller's
// TCVBitmap or class-library bitmap, or a bitmap of its own. The attachments exclude one another. The free
// notifications and the view's bitmap-change registration are kept in step with them, for the owning component.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/component.h"
#include "processing/component/view_services.h"

#include <cstdint>
#include <memory>

// An image control the component can work on: a component that shows one class-library bitmap. This one holds
// its bitmap itself and needs no window; a control that shows a bitmap derives from it and hands out its own.
class TCVImageHolder : public TComponent
{
public:
    explicit TCVImageHolder(TComponent* AOwner) : TComponent(AOwner) {}
    virtual TBitmap* GetPictureBitmap() { return &FBitmap; }

private:
    TBitmap FBitmap;
};

namespace qm {

class TCVPictureAttachments
{
public:
    // Owner: the component whose free notifications follow the attachments.
    explicit TCVPictureAttachments(TComponent& Owner) : FOwner(Owner) {}
    TCVPictureAttachments(const TCVPictureAttachments&) = delete;
    TCVPictureAttachments& operator=(const TCVPictureAttachments&) = delete;

    // The picture worked on; nil when there is none.
    TCVBitmap* Picture() const { return FPicture; }
    bool OwnsPicture() const { return FOwned != nullptr && FPicture == FOwned.get(); }
    // The class-library bitmap the picture wraps or was taken from (a view's, an image control's, a caller's).
    TBitmap* LentBitmap() const { return FLent; }
    TCVViewServices* View() const { return FView; }
    // The attached view as a component, kept from the attachment so that its removal is recognised without a
    // call into the view.
    TComponent* ViewComponent() const { return FViewComponent; }
    int32_t ChangeHandle() const { return FChangeHandle; }
    TCVImageHolder* Image() const { return FImage; }

    // The component's own bitmap becomes the picture: a new empty one when Fresh or when there is none.
    TCVBitmap& OwnPicture(bool Fresh);
    // No picture at all (an own one is freed).
    void ReleasePicture();
    // Nothing lent is kept: the picture is a new own bitmap.
    void TakeFreshPicture();

    // Lets go of the view and of the bitmap it lent; Unregister false when the view is being destroyed and must
    // not be called.
    void ForgetView(bool Unregister);
    // Lets go of the image control and of the bitmap it lent.
    void ForgetImage();
    // Follows View's current picture until forgotten; OnChange is registered for the view's picture changes.
    // The caller has let go of an earlier view and of the picture.
    void AttachView(TCVViewServices& View, TCVBitmapChangeEvent OnChange);
    // Points the picture at the view's current one: its TCVBitmap, or an own bitmap wrapping its TBitmap.
    void FollowViewPicture();
    // Works on the control's bitmap, wrapped in the own picture; the view and an earlier control are forgotten.
    void AttachImage(TCVImageHolder& Image);
    // The control is detached at the user's wish: what it lent is let go, and an own picture emptied.
    void DetachImage();
    // Before a caller's picture is taken: forgets an attached view and image control, unless the caller's picture
    // is nil, which leaves them attached (false: nothing is to change).
    bool DetachForCallerPicture(bool Nil);
    // Works on the caller's bitmap (nil: none), which stays the caller's; the own bitmap handed back is kept.
    void TakeCallerPicture(TCVBitmap* Bitmap);
    // Works on the caller's class-library bitmap, wrapped in the own picture.
    void WrapCallerBitmap(TBitmap* Bitmap);

private:
    TComponent& FOwner;
    TCVBitmap* FPicture = nullptr;
    std::unique_ptr<TCVBitmap> FOwned;
    TBitmap* FLent = nullptr;
    TCVViewServices* FView = nullptr;
    TComponent* FViewComponent = nullptr;
    int32_t FChangeHandle = -1;
    TCVImageHolder* FImage = nullptr;
};

} // namespace qm
