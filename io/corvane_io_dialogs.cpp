// TCorvaneIO's open and save picture dialogs in one call each.
#include "dialogs/files/picture_dialog_front_end.h"
#include "dialogs/files/save_picture_dialog.h"
#include "io/corvane_io.h"

namespace {

// The dialog as the caller asks, with the component's resolution settings and language; the window can be sized.
void SetUp(TOpenCorvaneDialog& Dialog, const TCorvaneIO& IO, const std::string& InitialDir,
           const std::string& InitialFileName, bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
           const std::string& Title)
{
    qm::SetUpPictureDialog(Dialog, qm::PictureDialogRequest(IO, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex,
                                                            ExtraFilter, Title));
    // The options are read, extended and written back, so those already set by the request stay in
    // force; this has to come after SetUpPictureDialog.
    TOpenOptions options = Dialog.GetOptions();
    options.Include(ofEnableSizing);
    Dialog.SetOptions(options);
}

} // namespace

// Returns the chosen name, or an empty string when the dialog is cancelled. Nothing is loaded
// here: that is left to the caller.
std::string TCorvaneIO::ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                          const std::string& Title)
{
    const TComponentPtr<TOpenCorvaneDialog> dialog = MakeComponent<TOpenCorvaneDialog>(this);
    SetUp(*dialog, *this, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtraFilter, Title);
    // A cancel leaves before the parameters are touched, so the image index keeps its earlier
    // value.
    if (!dialog->Execute())
        return {};
    // The frame picked in the dialog is passed on through the parameters, since the return value
    // carries only the name.
    Params().SetImageIndex(dialog->GetSelectedFrame());
    return dialog->GetFileName();
}

// Only asks for a name and writes no file. A cancel gives an empty string, which SaveToFile would
// treat as a failed save.
std::string TCorvaneIO::ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtraFilter,
                                          const std::string& Title)
{
    const TComponentPtr<TSaveCorvaneDialog> dialog = MakeComponent<TSaveCorvaneDialog>(this);
    SetUp(*dialog, *this, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtraFilter, Title);
    // The component is attached before Execute, so the dialog has it while it is open.
    dialog->SetAttachedCorvaneIO(this);
    dialog->SetShowVideoFormats(false);
    return dialog->Execute() ? dialog->GetFileName() : std::string();
}
