// TCorvaneIO's open and save picture dialogs in one call each.
#include "io/component/corvane_io.h"
#include "io/component/io_dialogs.h"

// Each method turns its arguments into a request, adjusts it, makes a dialog from it and runs
// that, returning the dialog's file names, or an empty string when there is no dialog or Execute
// returns false.
std::string TCorvaneIO::ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                          const std::string& Title)
{
    TCVPictureDialogRequest request =
        PictureDialogRequest(TCVPictureDialogRequest::TKind::Open, *this, InitialDir, InitialFileName, AlwaysAnimate,
                             FilterIndex, ExtraFilter, Title);
    request.Sizing = true;
    const auto dialog = qm::MakePictureDialog(*this, request);
    if (!dialog || !dialog->Execute())
        return {};
    // Reached only after acceptance, so a cancelled dialog leaves the previous image index in the
    // parameters.
    Params().SetImageIndex(dialog->SelectedFrame());
    return dialog->FileNames();
}

std::string TCorvaneIO::ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                          const std::string& Title)
{
    TCVPictureDialogRequest request =
        PictureDialogRequest(TCVPictureDialogRequest::TKind::Save, *this, InitialDir, InitialFileName, AlwaysAnimate,
                             FilterIndex, ExtraFilter, Title);
    request.Sizing = true;
    // Must be set before the dialog is made from the request; opening leaves this field as
    // PictureDialogRequest filled it.
    request.ShowVideoFormats = false;
    const auto dialog = qm::MakePictureDialog(*this, request);
    // The null test comes first, so Execute never runs without a dialog; saving leaves the image
    // index alone.
    return dialog && dialog->Execute() ? dialog->FileNames() : std::string();
}
