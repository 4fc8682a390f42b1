// The user of the I/O components' one-call picture dialogs, played through the modal answer: the dialog the call
// made and its window, and the name typed or the file clicked in it.
#pragma once

#include "dialogs/files/open_picture_dialog.h"
#include "platform/ui/modal.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QString>

#include <functional>
#include <string>

namespace qm::test {

using TPictureDialogUser = std::function<void(TOpenCorvaneDialog& Dialog, QFileDialog& Window)>;

// Until the answer is taken away, each picture dialog shown runs User and is then answered with Result; any other
// modal window is cancelled. Counts the dialogs shown.
inline void AnswerPictureDialogs(TPictureDialogUser User, TModalResult Result, int* Shown = nullptr)
{
    SetModalAnswer([User = std::move(User), Result, Shown](TObject& Window) -> TModalResult {
        auto* dialog = dynamic_cast<TOpenCorvaneDialog*>(&Window);
        if (dialog == nullptr)
            return mrCancel;
        if (Shown != nullptr)
            ++*Shown;
        QFileDialog* window = dialog->GetDialogWindow();
        EXPECT_NE(window, nullptr);
        if (window != nullptr && User)
            User(*dialog, *window);
        return Result;
    });
}

inline void TypeFileName(QFileDialog& Window, const std::string& Name)
{
    auto* box = Window.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setText(QString::fromStdString(Name));
}

// The user clicks the file in the window's list, which previews it.
inline void ClickFile(QFileDialog& Window, const std::string& Path)
{
    auto* list = Window.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(files, nullptr);
    const QModelIndex item = files->index(QString::fromStdString(Path));
    ASSERT_TRUE(item.isValid()) << Path;
    list->setCurrentIndex(item);
}

} // namespace qm::test
