// Enter and Escape on a form as its controls take them: the default button is clicked from an edit, a memo keeps
// Enter for a new line, a focused other button takes Enter, the cancel button is clicked by Escape, and neither
// acts while disabled. The keys go through the widgets' event path; the dialogs' screen tests press them on X.
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/forms.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

class DialogKeys : public testing::Test
{
protected:
    DialogKeys()
    {
        form->SetBounds(0, 0, 300, 200);
        Ok->SetParent(form.get());
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        Cancel->SetParent(form.get());
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        Other->SetParent(form.get());
        Other->OnClick = [this](TObject*) { ++OtherClicks; };
        Edit->SetParent(form.get());
        Memo->SetParent(form.get());
        form->Show();
    }

    // Presses Key in the control's widget; the form's modal result after it, put back to none.
    TModalResult Press(TWinControl& Control, Qt::Key Key)
    {
        const QString text = Key == Qt::Key_Return ? QStringLiteral("\r") : QString();
        QKeyEvent down(QEvent::KeyPress, Key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(Control.GetClientWidget(), &down);
        const TModalResult result = form->GetModalResult();
        form->SetModalResult(mrNone);
        return result;
    }

    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TButton* Ok = TComponent::Create<TButton>(form.get());
    TButton* Cancel = TComponent::Create<TButton>(form.get());
    TButton* Other = TComponent::Create<TButton>(form.get());
    TEdit* Edit = TComponent::Create<TEdit>(form.get());
    TMemo* Memo = TComponent::Create<TMemo>(form.get());
    int32_t OtherClicks = 0;
};

TEST_F(DialogKeys, EnterAndEscapeReachTheDefaultAndCancelButtonsFromWhereverTheyArePressed)
{
    EXPECT_TRUE(static_cast<QPushButton*>(Ok->GetClientWidget())->isDefault()) << "drawn as the default";
    EXPECT_FALSE(static_cast<QPushButton*>(Cancel->GetClientWidget())->isDefault());

    EXPECT_EQ(Press(*Edit, Qt::Key_Return), mrOk);
    EXPECT_EQ(Press(*Edit, Qt::Key_Escape), mrCancel);
    EXPECT_EQ(Press(*Memo, Qt::Key_Escape), mrCancel);

    // The memo starts a new line.
    EXPECT_EQ(Press(*Memo, Qt::Key_Return), mrNone);

    // A focused other button takes Enter; Escape still cancels.
    Other->SetFocus();
    EXPECT_EQ(Press(*Other, Qt::Key_Return), mrNone);
    EXPECT_EQ(OtherClicks, 1);
    EXPECT_EQ(Press(*Other, Qt::Key_Escape), mrCancel);

    // Disabled, the default button takes nothing.
    Edit->SetFocus();
    Ok->SetEnabled(false);
    EXPECT_EQ(Press(*Edit, Qt::Key_Return), mrNone);
    Ok->SetEnabled(true);
    EXPECT_EQ(Press(*Edit, Qt::Key_Return), mrOk);
}

} // namespace
