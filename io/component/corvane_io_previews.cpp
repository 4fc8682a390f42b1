// TCorvaneIO's save-parameters dialog: the picture shown as it will be saved while the user sets the options.
#include "io/component/corvane_io.h"
#include "io/component/io_dialogs.h"

bool TCorvaneIO::DoPreviews(TPreviewParams Pages)
{
    if (qm::DoPreviewsHandled(OnDoPreviews, this))
        return true;
    if (!MakeConsistentBitmap({}))
        return false;
    std::unique_ptr<TCVSaveParamsForm> form =
        qm::MakeSaveParamsForm(*this, qm::IOPreviewsSetupOf(*this, FPreviewsParams, FParams.get()));
    if (!form || !form->ShowPicture(*GetCVBitmap()))
        return false;
    form->BlankResult();

    bool accepted = false;
    if (form->SetPreviewParams(Pages)) {
        if (OnIOPreview)
            OnIOPreview(this, form->Form());
        accepted = form->ShowModal() == mrOk;
    }
    form.reset();
    Update();
    return accepted;
}
