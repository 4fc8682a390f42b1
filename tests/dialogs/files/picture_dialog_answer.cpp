// The user of the one-call picture dialogs.
#include "picture_dialog_answer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QString>

namespace qm::test {

// Plays the person at a picture dialog: the installed answer passes the dialog and its Qt window
// to User, and that callback can use TypeFileName or ClickFile to work the window's own child
// widgets. Shown is kept as a plain pointer, so the counter must live as long as the answer does.
void AnswerPictureDialogs(TPictureDialogUser User, TModalResult Result, int* Shown)
{
    SetModalAnswer([User = std::move(User), Result, Shown](TObject& Window) -> TModalResult {
        auto* dialog = dynamic_cast<TOpenCorvaneDialog*>(&Window);
        if (dialog == nullptr)
            return mrCancel;
        if (Shown != nullptr)
            ++*Shown;
        QFileDialog* window = dialog->GetDialogWindow();
        EXPECT_NE(window, nullptr);
        // With no window the EXPECT records the failure and User is skipped, but Result still goes
        // back, so the modal call ends.
        if (window != nullptr && User)
            User(*dialog, *window);
        return Result;
    });
}

void TypeFileName(QFileDialog& Window, const std::string& Name)
{
    auto* box = Window.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setText(QString::fromStdString(Name));
}

void ClickFile(QFileDialog& Window, const std::string& Path)
{
    auto* list = Window.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(files, nullptr);
    const QModelIndex item = files->index(QString::fromStdString(Path));
    ASSERT_TRUE(item.isValid()) << Path;
    list->setCurrentIndex(item);
    // The dialog hears of a new current file once the event loop has turned, as after a click.
    QCoreApplication::processEvents();
}

} // namespace qm::test
