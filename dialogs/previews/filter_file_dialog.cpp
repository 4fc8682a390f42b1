// The filter files' dialog over a Qt file window.
#include "dialogs/previews/filter_file_dialog.h"

#include "platform/base/flag_scope.h"

#include <QFileDialog>

TFilterFileDialog::TFilterFileDialog(TComponent* AOwner, bool Save) : TCVCommonDialog(AOwner), FSave(Save) {}

bool TFilterFileDialog::Execute()
{
    QFileDialog window;
    window.setOption(QFileDialog::DontUseNativeDialog, true);
    window.setAcceptMode(FSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    window.setFileMode(FSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The save box replaces a file without asking, as the dialog was designed.
    window.setOption(QFileDialog::DontConfirmOverwrite, true);
    qm::SetUpFileWindow(window, {qm::QtNameFilters(FFilter), 1, FInitialDir, FTitle, FFileName, FDefaultExt});
    const qm::TValueScope<qm::TNativeFileDialog*> forget(FWindow, &window, nullptr);
    if (!TaskModalDialog(window))
        return false;
    const QStringList chosen = window.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FFileName = chosen.front().toStdString();
    return true;
}
