// What the I/O components' one-call open and save dialogs share: the dialog set up from the caller's arguments
// and the component's settings, and the names it chose.
#pragma once

#include "core/words/words.h"
#include "dialogs/files/open_picture_dialog.h"

#include <cstdint>
#include <string>

namespace qm {

struct TPictureDialogRequest
{
    std::string InitialDir;
    std::string FileName;
    bool AlwaysAnimate = false;
    int32_t FilterIndex = 1;
    std::string ExtraFilter;
    // Empty leaves the dialog's own title.
    std::string Title;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    TMsgLanguage Language = msSystem;
};

// The caller's arguments with the settings of the I/O component that runs the dialog.
template <typename TIOComponent>
TPictureDialogRequest PictureDialogRequest(const TIOComponent& Component, const std::string& InitialDir,
                                           const std::string& FileName, bool AlwaysAnimate, int32_t FilterIndex,
                                           const std::string& ExtraFilter, const std::string& Title)
{
    return {InitialDir,
            FileName,
            AlwaysAnimate,
            FilterIndex,
            ExtraFilter,
            Title,
            Component.GetAutoAdjustDPI(),
            Component.GetFilteredAdjustDPI(),
            Component.GetMsgLanguage()};
}

// The dialog as the request says, with the preview drawn in a soft shadow.
void SetUpPictureDialog(TOpenCorvaneDialog& Dialog, const TPictureDialogRequest& Request);
// Every name the dialog chose, joined by "|" (none after the last).
std::string JoinedFileNames(TOpenCorvaneDialog& Dialog);

} // namespace qm
