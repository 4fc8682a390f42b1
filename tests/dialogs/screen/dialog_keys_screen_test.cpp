// Keys pressed through the X server in the processing dialog, the save-parameters dialog and the print preview form:
// Enter presses OK from a control that does not take it, Escape presses Cancel from anywhere, and a focused other
// button takes Enter for itself; Ctrl+Tab turns pages, Up and Down step spin edits, Alt-keys press their controls.
#include "../print/print_forms_test_support.h"
#include "active_form.h"
#include "dialogs/palette/palette_dialog.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/previews/previews_pages_effects.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/controls/track_bar.h"
#include "platform/ui/windows/modal.h"
#include "processing/component/corvane_proc.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Shows the form with the keyboard's focus in Focus, presses Key on the X server and gives the form time to act;
// the form's modal result then.
TModalResult PressIn(TCustomForm& Form, TWinControl& Focus, uint32_t Key)
{
    ShowActive(Form);
    Focus.SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(PressXKey(Key));
    // Once Qt has taken the key's events, a key that acts has set the result and one that does not left it.
    EXPECT_TRUE(XEventsTaken());
    return Form.GetModalResult();
}

// A key pressed with Control (and Shift) to turn the pages forward or back.
struct TTurn
{
    uint32_t Key;
    bool Shift;
    bool Forward;
};

// Presses the turn's keys and waits for the page it turns to.
void ExpectTurn(TPageControl& Pages, const TTurn& Turn)
{
    TTabSheet* expected = Pages.FindNextPage(Pages.GetActivePage(), Turn.Forward);
    EXPECT_TRUE(Turn.Shift ? PressXKey(Turn.Key, {kXKeyControl, kXKeyShift}) : PressXKey(Turn.Key, {kXKeyControl}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pages.GetActivePage() == expected; }, kScreenStateBoundMs))
        << Turn.Key << (Turn.Shift ? " with Shift" : "")
        << (Turn.Forward ? " turns to the next page" : " turns to the page before");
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

// The keys of a form with pages: Ctrl+Tab and Ctrl+Page Down turn to the next page and back with Shift or Page Up,
// Tab stops on the tab row but never on the frame round the pages nor on the row's scroll arrows, Up and Down step
// a spin edit, and the Alt-keys of the buttons and boxes work in another language than English, Cancel's as well.
TEST_F(DialogKeysScreen, PagesSpinEditsAndAccessKeysTakeTheirKeys)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    proc->SetMsgLanguage(msGerman);
    SetModalAnswer([](TObject& Window) {
        auto& form = dynamic_cast<TfPreviews&>(Window);
        ShowActive(form);
        TPageControl& pages = *form.PageControl1;
        TSpinEdit& amplitude = form.EffectsPages().Wave.Edits[0];
        pages.SelectPage(dynamic_cast<TTabSheet*>(amplitude.Edit->GetParent()->GetParent()));
        amplitude.Edit->SetFocus();
        amplitude.Edit->SetText("10");
        QApplication::processEvents();

        EXPECT_TRUE(PressXKey(kXKeyUp));
        EXPECT_TRUE(QTest::qWaitFor([&] { return amplitude.Edit->GetText() == "11"; }, kScreenStateBoundMs))
            << "Up steps the spin edit: " << amplitude.Edit->GetText();
        EXPECT_TRUE(PressXKey(kXKeyDown));
        EXPECT_TRUE(PressXKey(kXKeyDown));
        EXPECT_TRUE(QTest::qWaitFor([&] { return amplitude.Edit->GetText() == "9"; }, kScreenStateBoundMs))
            << "Down steps it back: " << amplitude.Edit->GetText();

        for (const TTurn& turn : {TTurn{kXKeyTab, false, true}, TTurn{kXKeyPageDown, false, true},
                                  TTurn{kXKeyTab, true, false}, TTurn{kXKeyPageUp, false, false}})
            ExpectTurn(pages, turn);

        // Round the whole form with Tab: never on the frame round the pages, never on a scroll arrow.
        for (int32_t i = 0; i < 40; ++i) {
            EXPECT_TRUE(PressXKey(kXKeyTab));
            EXPECT_TRUE(XEventsTaken());
            const QWidget* focus = QApplication::focusWidget();
            EXPECT_NE(focus, nullptr) << "Tab keeps the focus in the form";
            if (focus == nullptr)
                break;
            EXPECT_NE(focus, pages.GetClientWidget()) << "Tab stops on the frame round the pages";
            EXPECT_FALSE(qobject_cast<const QToolButton*>(focus) != nullptr &&
                         qobject_cast<const QTabBar*>(focus->parentWidget()) != nullptr)
                << "Tab stops on a scroll arrow of the tab row";
        }
        form.Hide();
        return mrCancel;
    });
    EXPECT_FALSE(proc->DoPreviews({peAll}));

    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->SetSimplifiedParamsDialogs(false);
    io->Params().FileType = ioJPEG;
    io->SetMsgLanguage(msGerman);
    SetModalAnswer([](TObject& Window) {
        auto& form = dynamic_cast<TfIOPreviews&>(Window);
        ShowActive(form);
        for (TCheckBox* box : {form.CheckBox2, form.CheckBox3}) {
            const std::string caption = box->GetCaption();
            const size_t amp = caption.find('&');
            EXPECT_NE(amp, std::string::npos) << caption << " keeps an access key";
            if (amp == std::string::npos)
                continue;
            // The key's character as the X server's keyboard types it: a Latin letter, typed with Alt.
            const char key = caption[amp + 1];
            if (key < 'A' || key > 'z')
                continue;
            const bool was = box->GetChecked();
            EXPECT_TRUE(PressXKey(static_cast<unsigned char>(std::tolower(key)), {kXKeyAlt}));
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->GetChecked() != was; }, kScreenStateBoundMs))
                << "Alt+" << key << " ticks " << caption;
        }
        // The Cancel button has its key too, the design's C where the words have one: "Abbre&chen".
        const std::string cancel = form.Button2->GetCaption();
        EXPECT_EQ(cancel, "Abbre&chen");
        form.SetModalResult(mrNone);
        EXPECT_TRUE(PressXKey('c', {kXKeyAlt}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.GetModalResult() == mrCancel; }, kScreenStateBoundMs))
            << "Alt+C presses " << cancel;
        form.Hide();
        return mrCancel;
    });
    EXPECT_FALSE(io->DoPreviews({ppJPEG}));
}

// Page Down and Page Up move a slider by its page and the arrows by its line, each once, and Ctrl+Tab turns the
// pages with the focus outside them (on OK) and leaves the focus there.
TEST_F(DialogKeysScreen, PageKeysMoveASliderAndCtrlTabTurnsPagesFromAnywhere)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    SetModalAnswer([](TObject& Window) {
        auto& form = dynamic_cast<TfPreviews&>(Window);
        ShowActive(form);
        TPageControl& pages = *form.PageControl1;
        TTrackBar& gamma = *form.EffectsPages().Gamma.trkGamma;
        pages.SelectPage(dynamic_cast<TTabSheet*>(gamma.GetParent()));
        gamma.SetPosition(50);
        gamma.SetFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return gamma.Focused(); }, kScreenStateBoundMs));
        const int32_t page = gamma.GetPageSize();
        EXPECT_GT(page, 1);
        struct TPress
        {
            uint32_t Key;
            int32_t Position;
        };
        // The arrows step a line: Right and Down up, Left and Up down.
        const int32_t line = gamma.GetLineSize();
        for (const TPress& press :
             {TPress{kXKeyPageDown, 50 + page}, TPress{kXKeyPageUp, 50}, TPress{kXKeyPageUp, 50 - page},
              TPress{kXKeyRight, 50 - page + line}, TPress{kXKeyDown, 50 - page + 2 * line},
              TPress{kXKeyUp, 50 - page + line}, TPress{kXKeyLeft, 50 - page}}) {
            EXPECT_TRUE(PressXKey(press.Key));
            EXPECT_TRUE(XEventsTaken());
            EXPECT_EQ(gamma.GetPosition(), press.Position) << "after " << press.Key;
        }

        form.OkButton->SetFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.OkButton->Focused(); }, kScreenStateBoundMs));
        for (const TTurn& turn : {TTurn{kXKeyTab, false, true}, TTurn{kXKeyTab, true, false}}) {
            ExpectTurn(pages, turn);
            EXPECT_TRUE(form.OkButton->Focused()) << "the focus stays on OK";
        }
        form.Hide();
        return mrCancel;
    });
    EXPECT_FALSE(proc->DoPreviews({peAll}));
}

// A print form opens with its first value (the top margin) focused and selected, so that a digit typed replaces
// it; Up and Down then step it as its arrows do.
TEST_F(DialogKeysScreen, APrintFormOpensOnItsFirstValueSelectedAndUpAndDownStepIt)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TPrinterToFile printer(300);
    auto io = RedPictureIO(300, 200, 100);
    const auto typeInto = [&](TfcvPrnFormBase& Form, const std::string& Name) {
        Form.fIO = io.get();
        Form.fPrintParams = &io->GetPrintPreviewParams();
        Form.SetLanguage(msEnglish);
        ShowActive(Form);
        TEdit& top = *Form.Edits[0];
        const auto length = static_cast<int32_t>(top.GetText().size());
        EXPECT_TRUE(QTest::qWaitFor([&] { return top.Focused() && top.GetSelLength() == length && length > 0; },
                                    kScreenStateBoundMs))
            << Name << ": the top margin \"" << top.GetText() << "\" is focused and selected";
        EXPECT_TRUE(TypeXText("5"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return top.GetText() == "5"; }, kScreenStateBoundMs))
            << Name << ": typed 5, shows " << top.GetText();
        for (const auto& [key, shown] :
             {std::pair{kXKeyUp, "5.01"}, std::pair{kXKeyDown, "5"}, std::pair{kXKeyDown, "4.99"}}) {
            EXPECT_TRUE(PressXKey(key));
            EXPECT_TRUE(QTest::qWaitFor([&, shown = shown] { return top.GetText() == shown; }, kScreenStateBoundMs))
                << Name << ": " << (key == kXKeyUp ? "Up" : "Down") << " shows " << top.GetText() << ", not " << shown;
        }
        Form.Hide();
    };
    typeInto(*MakeComponent<TfcvPrnForm2>(nullptr), "the grouped form");
    typeInto(*MakeComponent<TfcvPrnForm1>(nullptr), "the full-page form");
}

// The palette's colours by keys: the first arrow outlines the first colour, the arrows move the outline a cell or
// a row, and Space chooses the outlined colour (Return stays Cancel's).
TEST_F(DialogKeysScreen, ThePalettesColoursAreChosenWithTheArrowsAndSpace)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    std::vector<TRGB> palette(70);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i), 200};
    const TComponentPtr<TCorvanePaletteDialog> picker = MakeComponent<TCorvanePaletteDialog>(nullptr);
    picker->SetPalette(palette.data(), static_cast<int32_t>(palette.size()));
    // The pointer away from the cells, so that only the keys move the outline.
    ASSERT_TRUE(MoveXPointer(0, 0));
    bool pressed = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (pressed || window == nullptr || !window->isVisible())
            return;
        pressed = true;
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        for (const uint32_t key : {kXKeyRight, kXKeyRight, kXKeyDown, kXKeyLeft})
            EXPECT_TRUE(PressXKey(key));
        EXPECT_TRUE(XEventsTaken());
        EXPECT_EQ(picker->GetIndexUnderMouse(), 32) << "first, a cell right, a row down, a cell left";
        EXPECT_TRUE(PressXKey(' '));
        if (!QTest::qWaitFor([&] { return !window->isVisible(); }, kScreenStateBoundMs))
            window->reject();
    });
    poll.start();
    EXPECT_TRUE(picker->Execute()) << "Space chooses the outlined colour";
    EXPECT_TRUE(pressed);
    EXPECT_EQ(picker->GetColor(), TRGB2TColor(palette[32]));
}

// The GIF page's colour boxes are reached with Tab, and Space opens the picker as a click does.
TEST_F(DialogKeysScreen, TabReachesTheGifColourBoxAndSpaceOpensItsPicker)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->SetSimplifiedParamsDialogs(false);
    io->Params().FileType = ioGIF;
    bool picked = false;
    SetModalAnswer([&](TObject& Window) {
        if (dynamic_cast<TCorvanePaletteDialog*>(&Window) != nullptr) {
            picked = true;
            return mrCancel;
        }
        auto& form = dynamic_cast<TfIOPreviews&>(Window);
        ShowActive(form);
        TPanel& box = *form.Panel4;
        TTabSheet* sheet = nullptr;
        for (TWinControl* parent = box.GetParent(); parent != nullptr && sheet == nullptr; parent = parent->GetParent())
            sheet = dynamic_cast<TTabSheet*>(parent);
        EXPECT_NE(sheet, nullptr);
        if (sheet == nullptr)
            return mrCancel;
        form.PageControl1->SelectPage(sheet);
        form.PageControl1->SetFocus();
        for (int32_t i = 0; i < 30 && !box.Focused(); ++i) {
            EXPECT_TRUE(PressXKey(kXKeyTab));
            EXPECT_TRUE(XEventsTaken());
        }
        EXPECT_TRUE(box.Focused()) << "Tab stops on the background colour box";
        EXPECT_TRUE(PressXKey(' '));
        EXPECT_TRUE(QTest::qWaitFor([&] { return picked; }, kScreenStateBoundMs)) << "Space opens the picker";
        form.Hide();
        return mrCancel;
    });
    EXPECT_FALSE(io->DoPreviews({ppGIF}));
    EXPECT_TRUE(picked);
}

} // namespace
} // namespace qm::test
