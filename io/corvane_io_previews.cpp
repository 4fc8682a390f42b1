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
    TComponentPtr<TfIOPreviews> form =
        qm::CreateIOPreviewsForm(this, qm::IOPreviewsSetupOf(*this, FPreviewsParams, FParams.get()));
    // The dialog shows a copy in a format its encoders take, converted before it goes into the view: the user's
    // picture keeps its format and precision, whatever the user does in the dialog.
    TCVBitmap shown;
    shown.Assign(GetCVBitmap());
    if (!qm::MakeIOPreviewsPixelFormat(shown))
        return false;
    form->Corvane1->GetCVBitmap()->Assign(&shown);
    form->Corvane1->Update();
    form->Corvane2->Blank();

    bool accepted = false;
    if (form->SetPreviewParams(Pages)) {
        if (OnIOPreview)
            OnIOPreview(this, form.get());
        accepted = form->ShowModal() == mrOk;
    }
    form.reset();
    Update();
    return accepted;
}
