// Enter and Escape pressed through the X server in the processing dialog, the save-parameters dialog and the print
// preview form: Enter presses OK from a control that does not take it, Escape presses Cancel from anywhere, and a
// focused other button takes Enter for itself.
#include "../print/print_forms_test_support.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/modal.h"
#include "processing/component/corvane_proc.h"
#include "support/virtual_display.h"
#include "support/x_keys.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <string>

namespace qm::test {
namespace {

// Shows the form with the keyboard's focus in Focus, presses Key on the X server and gives the form time to act;
// the form's modal result then.
TModalResult PressIn(TCustomForm& Form, TWinControl& Focus, uint32_t Key)
{
    Form.Show();
    QWidget* window = Focus.GetClientWidget()->window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    Focus.SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(PressXKey(Key));
    // A key nothing acts on leaves the result as it was: the wait then runs out.
    static_cast<void>(QTest::qWaitFor([&Form] { return Form.GetModalResult() != mrNone; }, 1000));
    return Form.GetModalResult();
}

class DialogKeysScreen : public testing::Test
{
protected:
    DialogKeysScreen()
    {
        picture.Allocate(40, 30, cv24RGB);
        picture.Fill(128); // a known grey: what the previews show is the same every run
    }
    ~DialogKeysScreen() override { SetModalAnswer(nullptr); }

    TCVBitmap picture;
};

TEST_F(DialogKeysScreen, TheProcessingDialogTakesEnterAsOkAndEscapeAsCancel)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);

    SetModalAnswer([](TObject& Window) {
        auto& form = dynamic_cast<TfPreviews&>(Window);
        EXPECT_TRUE(form.OkButton->GetDefault());
        return PressIn(form, *form.Corvane1, kXKeyReturn);
    });
    EXPECT_TRUE(proc->DoPreviews({peLens}, true, 0, 0, 40, 40));

    // With Preview focused, Enter presses Preview and leaves the dialog open; Escape still cancels.
    int32_t previews = 0;
    SetModalAnswer([&previews](TObject& Window) {
        auto& form = dynamic_cast<TfPreviews&>(Window);
        const TNotifyEvent preview = form.PreviewButton->OnClick;
        form.PreviewButton->OnClick = [&previews, preview](TObject* Sender) {
            ++previews;
            preview(Sender);
        };
        EXPECT_EQ(PressIn(form, *form.PreviewButton, kXKeyReturn), mrNone);
        EXPECT_EQ(previews, 1);
        return PressIn(form, *form.PreviewButton, kXKeyEscape);
    });
    EXPECT_FALSE(proc->DoPreviews({peLens}, true, 0, 0, 40, 40));
    EXPECT_EQ(previews, 1);
}

TEST_F(DialogKeysScreen, TheSaveParametersDialogTakesEnterAsOkAndEscapeAsCancel)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->Params().FileType = ioJPEG;
    for (const auto& [key, expected] : {std::pair{kXKeyReturn, true}, std::pair{kXKeyEscape, false}}) {
        SetModalAnswer([key = key](TObject& Window) {
            auto& form = dynamic_cast<TfIOPreviews&>(Window);
            return PressIn(form, *form.Corvane1, key);
        });
        EXPECT_EQ(io->DoPreviews({ppAUTO}), expected) << key;
    }
}

TEST_F(DialogKeysScreen, ThePrintPreviewFormTakesEnterInAnEditAsOkAndEscapeAsCancel)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPrinterToFile printer(300);
    auto io = RedPictureIO(300, 200, 100);
    for (const auto& [key, expected] : {std::pair{kXKeyReturn, mrOk}, std::pair{kXKeyEscape, mrCancel}}) {
        const auto form = MakeComponent<TfcvPrnForm2>(nullptr);
        form->fIO = io.get();
        form->fPrintParams = &io->GetPrintPreviewParams();
        form->SetLanguage(msEnglish);
        EXPECT_EQ(PressIn(*form, *form->Edits[6], key), expected) << key;
    }
}

} // namespace
} // namespace qm::test
