// The one-call picture dialogs' common set-up.
#include "dialogs/files/picture_dialog_front_end.h"

namespace qm {

void SetUpPictureDialog(TOpenCorvaneDialog& Dialog, const TPictureDialogRequest& Request)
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
    if (!Request.Title.empty())
        Dialog.SetTitle(Request.Title);
}

std::string JoinedFileNames(TOpenCorvaneDialog& Dialog)
{
    const TStringList& files = *Dialog.GetFiles();
    std::string joined;
    for (int32_t i = 0; i < files.GetCount(); ++i)
        joined += (i > 0 ? "|" : "") + files.GetStrings(i);
    return joined;
}

} // namespace qm
