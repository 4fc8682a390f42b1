// TCorvaneMIO's save-parameters dialog on the view's selected image, and its open and save picture dialogs in one
// call each.
#include "dialogs/files/picture_dialog_front_end.h"
#include "dialogs/files/save_picture_dialog.h"
#include "dialogs/save_params/io_previews_creation.h"
#include "io/multi/corvane_mio.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>

bool TCorvaneMIO::DoPreviews(int32_t Index, TPreviewParams Pages)
{
    if (qm::DoPreviewsHandled(OnDoPreviews, this))
        return true;
    TCorvaneMView* view = MView();
    if (view == nullptr)
        return false;
    if (view->GetImageCount() > 0 && view->GetSelectedItem() < 0)
        view->SetSelectedItem(0);
    if (view->GetFBitmap() == nullptr)
        return false;
    TIOParamsVals* params = GetParams(std::max(Index, 0));
    // The form edits the parameters in place: without them there is nothing to edit.
    if (params == nullptr)
        return false;

    TIOPreviewsSetup setup = qm::IOPreviewsSetupOf(*this, FPreviewsParams, params);
    setup.SimplifiedFormInches = TIOPreviewsSetup::kMIOPreviewsFormInches;
    TComponentPtr<TfIOPreviews> form = qm::CreateIOPreviewsForm(this, setup);
    TCVBitmap& source = *form->Corvane1->GetCVBitmap();
    source.Assign(view->GetCVBitmap());
    bool accepted = false;
    if (qm::MakeIOPreviewsPixelFormat(source)) {
        form->Corvane1->Update();
        accepted = form->SetPreviewParams(Pages) && form->ShowModal() == mrOk;
    }
    form.reset();
    if (Index < 0)
        DuplicateCompressionInfo();
    Update();
    return accepted;
}

std::string TCorvaneMIO::ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                           bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                           bool MultiSelect, const std::string& Title)
{
    const TComponentPtr<TOpenCorvaneDialog> dialog = MakeComponent<TOpenCorvaneDialog>(this);
    qm::SetUpPictureDialog(*dialog, qm::PictureDialogRequest(*this, InitialDir, InitialFileName, AlwaysAnimate,
                                                             FilterIndex, ExtraFilter, Title));
    if (MultiSelect) {
        TOpenOptions options = dialog->GetOptions();
        options.Include(ofAllowMultiSelect);
        dialog->SetOptions(options);
    }
    if (!dialog->Execute())
        return {};
    return MultiSelect ? qm::JoinedFileNames(*dialog) : dialog->GetFileName();
}

std::string TCorvaneMIO::ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                           bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                           const std::string& Title)
{
    const TComponentPtr<TSaveCorvaneDialog> dialog = MakeComponent<TSaveCorvaneDialog>(this);
    qm::SetUpPictureDialog(*dialog, qm::PictureDialogRequest(*this, InitialDir, InitialFileName, AlwaysAnimate,
                                                             FilterIndex, ExtraFilter, Title));
    dialog->SetAttachedCorvaneIO(this);
    return dialog->Execute() ? dialog->GetFileName() : std::string();
}
