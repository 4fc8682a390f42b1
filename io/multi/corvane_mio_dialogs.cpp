// TCorvaneMIO's save-parameters dialog on the view's selected image, and its open and save picture dialogs in one
// call each.
#include "io/component/io_dialogs.h"
#include "io/multi/corvane_mio.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>

// Runs the view's modal dialogs. DoPreviews lets the form change one image's stored parameters in
// place and returns true only when an event handler took over or the user accepted. The two
// picture dialogs build their request through the same helper and return the chosen names as text.
bool TCorvaneMIO::DoPreviews(int32_t Index, TPreviewParams Pages)
{
    if (qm::DoPreviewsHandled(OnDoPreviews, this))
        return true;
    TCorvaneMView* view = MView();
    if (view == nullptr)
        return false;
    // With nothing selected the first image is picked, so the form has a picture to preview; an
    // empty view fails at the bitmap test below.
    if (view->GetImageCount() > 0 && view->GetSelectedItem() < 0)
        view->SetSelectedItem(0);
    if (view->GetFBitmap() == nullptr)
        return false;
    // A negative Index edits entry 0: std::max(-1, 0) gives 0.
    TIOParamsVals* params = GetParams(std::max(Index, 0));
    // The form edits the parameters in place: without them there is nothing to edit.
    if (params == nullptr)
        return false;

    TIOPreviewsSetup setup = qm::IOPreviewsSetupOf(*this, FPreviewsParams, params);
    setup.SimplifiedFormInches = TIOPreviewsSetup::kMIOPreviewsFormInches;
    std::unique_ptr<TCVSaveParamsForm> form = qm::MakeSaveParamsForm(*this, setup);
    if (!form)
        return false;
    // The && chain stops at the first failure, so the form is not run modally unless it took both
    // the picture and the pages.
    const bool accepted =
        form->ShowPicture(*view->GetCVBitmap()) && form->SetPreviewParams(Pages) && form->ShowModal() == mrOk;
    form.reset();
    // This depends on Index alone, so it also runs after a cancelled form.
    if (Index < 0)
        DuplicateCompressionInfo();
    Update();
    return accepted;
}

std::string TCorvaneMIO::ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                           bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                           bool MultiSelect, const std::string& Title)
{
    TCVPictureDialogRequest request =
        PictureDialogRequest(TCVPictureDialogRequest::TKind::Open, *this, InitialDir, InitialFileName, AlwaysAnimate,
                             FilterIndex, ExtraFilter, Title);
    // The shared helper takes no such argument, so it is set here, before the dialog is made from
    // the request.
    request.MultiSelect = MultiSelect;
    const auto dialog = qm::MakePictureDialog(*this, request);
    return dialog && dialog->Execute() ? dialog->FileNames() : std::string();
}

std::string TCorvaneMIO::ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                           bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                           const std::string& Title)
{
    const auto dialog = qm::MakePictureDialog(*this, PictureDialogRequest(TCVPictureDialogRequest::TKind::Save, *this,
                                                                          InitialDir, InitialFileName, AlwaysAnimate,
                                                                          FilterIndex, ExtraFilter, Title));
    // A dialog that could not be made and one the user cancelled both give an empty string.
    return dialog && dialog->Execute() ? dialog->FileNames() : std::string();
}
