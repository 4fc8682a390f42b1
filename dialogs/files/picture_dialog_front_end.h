// The I/O components' one-call open and save dialogs: the dialog set up from the component's request, and the
// creator component registration puts into the hook table.
#pragma once

#include "dialogs/files/open_picture_dialog.h"
#include "io/component/io_dialogs.h"

#include <memory>
#include <string>

namespace qm {

// The dialog as the request says, with the preview drawn in a soft shadow.
void SetUpPictureDialog(TOpenCorvaneDialog& Dialog, const TCVPictureDialogRequest& Request);
// Every name the dialog chose, joined by "|" (none after the last).
std::string JoinedFileNames(TOpenCorvaneDialog& Dialog);
// The open dialog, or the save dialog saving for Owner, as the request says, owned by Owner.
std::unique_ptr<TCVPictureFileDialog> CreatePictureDialog(TComponent& Owner, const TCVPictureDialogRequest& Request);

} // namespace qm
