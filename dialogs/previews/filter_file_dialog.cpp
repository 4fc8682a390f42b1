// The filter files' dialog over a Qt file window.
#include "dialogs/previews/filter_file_dialog.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

TFilterFileDialog::TFilterFileDialog(TComponent* AOwner, bool Save) : TCVCommonDialog(AOwner), FSave(Save) {}

bool TFilterFileDialog::Execute()
{
    // Qt's own dialog is used instead of the system's. It lives on the stack, so each call starts
    // from the fields set on this object and keeps nothing else from the last run.
    QFileDialog window;
    window.setOption(QFileDialog::DontUseNativeDialog, true);
    window.setAcceptMode(FSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    window.setFileMode(FSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The save box replaces a file without asking, as the dialog was designed.
    window.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList names;
    for (const std::string& filter : qm::QtNameFilters(FFilter))
        names.push_back(QString::fromStdString(filter));
    if (!names.isEmpty())
        window.setNameFilters(names);
    if (!FInitialDir.empty())
        window.setDirectory(QString::fromStdString(FInitialDir));
    if (!FTitle.empty())
        window.setWindowTitle(QString::fromStdString(FTitle));
    window.setDefaultSuffix(QString::fromStdString(FDefaultExt));
    // Comes after setDirectory, so a file name that carries its own folder wins over FInitialDir.
    if (!FFileName.empty())
        window.selectFile(QString::fromStdString(FFileName));

    struct TForget
    {
        qm::TNativeFileDialog*& Window;
        ~TForget() { Window = nullptr; }
    };
    // The guard is declared after the window and so destroyed before it: on every return path
    // FWindow is null again before the window it pointed to is gone.
    FWindow = &window;
    const TForget forget{FWindow};
    // Both failing returns leave FFileName as it was before the call.
    if (!TaskModalDialog(window))
        return false;
    const QStringList chosen = window.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FFileName = chosen.front().toStdString();
    return true;
}
