// TCorvaneIO's save-parameters dialog: the picture shown as it will be saved while the user sets the options.
#include "dialogs/save_params/io_previews_creation.h"
#include "io/corvane_io.h"
#include "view/picture/corvane_view.h"

bool TCorvaneIO::DoPreviews(TPreviewParams Pages)
{
    if (qm::DoPreviewsHandled(OnDoPreviews, this))
        return true;
    if (!MakeConsistentBitmap({}))
        return false;
    TCVBitmap& picture = *GetCVBitmap();
    if (!qm::MakeIOPreviewsPixelFormat(picture))
        return false;

    TComponentPtr<TfIOPreviews> form =
        qm::CreateIOPreviewsForm(this, qm::IOPreviewsSetupOf(*this, FPreviewsParams, FParams.get()));
    form->Corvane1->SetExternalBitmap(&picture);
    form->Corvane1->Update();
    form->Corvane2->Blank();

    bool accepted = false;
    if (form->SetPreviewParams(Pages)) {
        if (OnIOPreview)
            OnIOPreview(this, form.get());
        accepted = form->ShowModal() == mrOk;
    }
    // The picture stays the component's: the view lets go of it before the form goes.
    form->Corvane1->SetExternalBitmap(nullptr);
    form.reset();
    Update();
    return accepted;
}
