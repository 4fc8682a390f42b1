// The user of the I/O components' one-call picture dialogs, played through the modal answer: the dialog the call
// made and its window, and the name typed or the file clicked in it.
#pragma once

#include "dialogs/files/open_picture_dialog.h"
#include "platform/ui/windows/modal.h"

#include <functional>
#include <string>

namespace qm::test {

using TPictureDialogUser = std::function<void(TOpenCorvaneDialog& Dialog, TNativeFileDialog& Window)>;

// Until the answer is taken away, each picture dialog shown runs User and is then answered with Result; any other
// modal window is cancelled. Counts the dialogs shown.
void AnswerPictureDialogs(TPictureDialogUser User, TModalResult Result, int* Shown = nullptr);
void TypeFileName(TNativeFileDialog& Window, const std::string& Name);
// The user clicks the file in the window's list, which previews it.
void ClickFile(TNativeFileDialog& Window, const std::string& Path);

} // namespace qm::test
