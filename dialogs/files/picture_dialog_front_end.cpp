// The one-call picture dialogs' common set-up.
#include "dialogs/files/picture_dialog_front_end.h"

#include "dialogs/files/save_picture_dialog.h"

namespace {

// Lets the I/O components drive either dialog through TCVPictureFileDialog. Holding the open
// dialog's type is enough for both kinds, because Execute is virtual and reaches the save dialog's
// own version.
class TPictureDialogLink : public TCVPictureFileDialog
{
public:
    TPictureDialogLink(TComponentPtr<TOpenCorvaneDialog> Dialog, bool MultiSelect)
        : FDialog(std::move(Dialog)), FMultiSelect(MultiSelect)
    {
    }

    bool Execute() override { return FDialog->Execute(); }
    // The flag is the request's, fixed at creation: with it, choosing a.jpg and b.jpg gives
    // "a.jpg|b.jpg"; without it, the single file name comes back.
    std::string FileNames() override { return FMultiSelect ? qm::JoinedFileNames(*FDialog) : FDialog->GetFileName(); }
    int32_t SelectedFrame() override { return FDialog->GetSelectedFrame(); }

private:
    TComponentPtr<TOpenCorvaneDialog> FDialog;
    bool FMultiSelect;
};

} // namespace

namespace qm {

void SetUpPictureDialog(TOpenCorvaneDialog& Dialog, const TCVPictureDialogRequest& Request)
{
    Dialog.SetInitialDir(Request.InitialDir);
    Dialog.SetFileName(Request.FileName);
    Dialog.SetAlwaysAnimate(Request.AlwaysAnimate);
    Dialog.SetPreviewBorderStyle(cvpsSoftShadow);
    Dialog.SetFilterIndex(Request.FilterIndex);
    Dialog.SetAutoAdjustDPI(Request.AutoAdjustDPI);
    Dialog.SetFilteredAdjustDPI(Request.FilteredAdjustDPI);
    Dialog.SetExtraFilter(Request.ExtraFilter);
    Dialog.SetMsgLanguage(Request.Language);
    // An empty title leaves the dialog's own in place.
    if (!Request.Title.empty())
        Dialog.SetTitle(Request.Title);
    // Options are read, added to and written back as one set, so those already on stay on; a false
    // flag in the request does not clear one.
    TOpenOptions options = Dialog.GetOptions();
    if (Request.Sizing)
        options.Include(ofEnableSizing);
    if (Request.MultiSelect)
        options.Include(ofAllowMultiSelect);
    // Saving over a file that exists asks first, as the application's own dialogs do.
    if (Request.Kind == TCVPictureDialogRequest::TKind::Save)
        options.Include(ofOverwritePrompt);
    Dialog.SetOptions(options);
}

std::string JoinedFileNames(TOpenCorvaneDialog& Dialog)
{
    const TStringList& files = *Dialog.GetFiles();
    std::string joined;
    // The bar goes in front of each name but the first, so one name has no bar and an empty list
    // gives an empty string.
    for (int32_t i = 0; i < files.GetCount(); ++i)
        joined += (i > 0 ? "|" : "") + files.GetStrings(i);
    return joined;
}

std::unique_ptr<TCVPictureFileDialog> CreatePictureDialog(TComponent& Owner, const TCVPictureDialogRequest& Request)
{
    TComponentPtr<TOpenCorvaneDialog> dialog;
    if (Request.Kind == TCVPictureDialogRequest::TKind::Save) {
        TComponentPtr<TSaveCorvaneDialog> save = MakeComponent<TSaveCorvaneDialog>(&Owner);
        SetUpPictureDialog(*save, Request);
        // Without an attached component the save dialog's Execute returns false at once. Attaching
        // after the common set-up also lets the language of an attached TCorvaneIO or TCorvaneMIO
        // replace the request's.
        save->SetAttachedCorvaneIO(&Owner);
        save->SetShowVideoFormats(Request.ShowVideoFormats);
        dialog = std::move(save);
    } else {
        dialog = MakeComponent<TOpenCorvaneDialog>(&Owner);
        SetUpPictureDialog(*dialog, Request);
    }
    return std::make_unique<TPictureDialogLink>(std::move(dialog), Request.MultiSelect);
}

} // namespace qm
