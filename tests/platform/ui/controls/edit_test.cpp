// The single-line edit: typing and editing keys on its own text, and its undo, with and without a window.
#include "platform/ui/controls/edit.h"

#include "platform/base/strings.h"
#include "platform/ui/dialogs/font_colour_dialogs.h"
#include "platform/ui/windows/modal.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

void Type(TEdit& Edit, const std::u16string& Text)
{
    for (char16_t c : Text)
        Edit.KeyPress(c);
}

TEST(Edit, TypingAndEditingKeysChangeTheText)
{
    auto e = MakeComponent<TEdit>(nullptr);
    int32_t changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    Type(*e, u"ab\u00e9c");
    EXPECT_EQ(e->GetText(), "ab\xc3\xa9"
                            "c");
    EXPECT_EQ(e->GetSelStart(), 4);
    uint16_t key = VK_LEFT;
    e->KeyDown(key, {});
    char16_t back = VK_BACK;
    e->KeyPress(back);
    EXPECT_EQ(e->GetText(), "abc");
    key = VK_HOME;
    e->KeyDown(key, {});
    key = VK_DELETE;
    e->KeyDown(key, {});
    EXPECT_EQ(e->GetText(), "bc");
    e->SetSelStart(0);
    e->SetSelLength(5);
    EXPECT_EQ(e->GetSelLength(), 2) << "limited to the text";
    Type(*e, u"Z");
    EXPECT_EQ(e->GetText(), "Z");
    EXPECT_EQ(changes, 7);
    // An event that clears the key stops it.
    e->OnKeyPress = [](TObject*, char16_t& Key) { Key = 0; };
    Type(*e, u"q");
    EXPECT_EQ(e->GetText(), "Z");
}

TEST(Edit, UndoPutsBackTheTextBeforeTheUsersEditsAndAProgramsTextClearsIt)
{
    auto e = MakeComponent<TEdit>(nullptr);
    e->SetText("label");
    EXPECT_FALSE(e->CanUndo());
    uint16_t end = VK_END;
    e->KeyDown(end, {});
    Type(*e, u" one");
    ASSERT_TRUE(e->CanUndo());
    e->Undo();
    EXPECT_EQ(e->GetText(), "label");
    e->Undo();
    EXPECT_EQ(e->GetText(), "label one") << "undoing again redoes";
    e->SetText("other");
    EXPECT_FALSE(e->CanUndo());
    e->Undo();
    EXPECT_EQ(e->GetText(), "other");
}

TEST(Edit, TheWindowShowsTheControlsText)
{
    auto e = MakeComponent<TEdit>(nullptr);
    e->SetText("shown");
    e->HandleNeeded();
    Type(*e, u"!");
    EXPECT_EQ(e->GetText(), "!shown");
    auto* widget = dynamic_cast<QLineEdit*>(e->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->text().toStdString(), "!shown");
    EXPECT_EQ(widget->cursorPosition(), 1);
}

void PressKey(TEdit& Edit, uint16_t Key, TShiftState Shift = {})
{
    Edit.KeyDown(Key, Shift);
}

TEST(Edit, ShiftAndControlKeysSelectAndTypingReplacesTheSelection)
{
    auto e = MakeComponent<TEdit>(nullptr);
    e->SetText("12.5");
    PressKey(*e, VK_END);
    PressKey(*e, VK_LEFT, {ssShift});
    PressKey(*e, VK_LEFT, {ssShift});
    EXPECT_EQ(std::make_pair(e->GetSelStart(), e->GetSelLength()), std::make_pair(2, 2));
    PressKey(*e, VK_RIGHT, {ssShift});
    EXPECT_EQ(std::make_pair(e->GetSelStart(), e->GetSelLength()), std::make_pair(3, 1)) << "the caret end moves";
    PressKey(*e, VK_HOME, {ssShift});
    EXPECT_EQ(std::make_pair(e->GetSelStart(), e->GetSelLength()), std::make_pair(0, 4)) << "the anchor stays";
    PressKey(*e, VK_LEFT);
    EXPECT_EQ(std::make_pair(e->GetSelStart(), e->GetSelLength()), std::make_pair(0, 0));
    PressKey(*e, 'A', {ssCtrl});
    EXPECT_EQ(e->GetSelLength(), 4);
    Type(*e, u"7");
    EXPECT_EQ(e->GetText(), "7");
    PressKey(*e, 'Z', {ssCtrl});
    EXPECT_EQ(e->GetText(), "12.5");
}

TEST(Edit, ATextSetWhileTheUserTypesWaitsUntilTheEditIsLeftOrReturnIsPressed)
{
    auto e = MakeComponent<TEdit>(nullptr);
    // A handler as a number field with a linked slider has: it shows the clamped value again on every change.
    int32_t value = 0;
    e->OnChange = [&](TObject*) {
        value = std::clamp(StrToIntDef(e->GetText(), 0), 0, 100);
        if (e->GetText() != IntToStr(value))
            e->SetText(IntToStr(value));
    };
    e->SetText("0");
    PressKey(*e, VK_END);
    Type(*e, u"45");
    EXPECT_EQ(e->GetText(), "045") << "typed as in any text field";
    EXPECT_EQ(e->GetSelStart(), 3);
    EXPECT_EQ(value, 45) << "the value follows the typing";
    EXPECT_TRUE(e->HoldsText());
    e->Perform(CM_EXIT, 0, 0);
    EXPECT_EQ(e->GetText(), "45") << "shown as the handler set it once the edit is left";
    EXPECT_FALSE(e->HoldsText());

    char16_t back = VK_BACK;
    e->KeyPress(back);
    e->KeyPress(back);
    Type(*e, u"250");
    EXPECT_EQ(e->GetText(), "250");
    EXPECT_EQ(value, 100);
    EXPECT_EQ(e->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 0) << "Return stays the form's";
    EXPECT_EQ(e->GetText(), "100") << "clamped on Return";
    EXPECT_EQ(e->GetSelStart(), 3) << "the caret after the value";

    // A handler that sets nothing leaves the typed text, and a text set outside the user's edit shows at once.
    e->OnChange = nullptr;
    Type(*e, u"x");
    EXPECT_FALSE(e->HoldsText());
    e->SetText("12");
    EXPECT_EQ(e->GetText(), "12");
    EXPECT_EQ(e->Perform(CM_WANTSPECIALKEY, VK_LEFT, 0), 1) << "Left moves the caret, not the focus";
}

TEST(Edit, TheMouseAndDoubleClickSelectInTheWindow)
{
    auto e = MakeComponent<TEdit>(nullptr);
    e->SetBounds(0, 0, 200, 21);
    e->SetText("-12.75 cm");
    e->HandleNeeded();
    e->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 10));
    e->Perform(WM_LBUTTONUP, 0, MakeLParam(1, 10));
    EXPECT_EQ(e->GetSelStart(), 0);
    e->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(6, 10));
    e->Perform(WM_LBUTTONUP, 0, MakeLParam(6, 10));
    EXPECT_EQ(std::make_pair(e->GetSelStart(), e->GetSelLength()), std::make_pair(0, 6)) << "the number whole";
    auto* widget = dynamic_cast<QLineEdit*>(e->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->selectedText().toStdString(), "-12.75");
    e->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 10));
    e->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(190, 10));
    e->Perform(WM_LBUTTONUP, 0, MakeLParam(190, 10));
    EXPECT_EQ(e->GetSelLength(), 9) << "a drag selects to the end";
}

// Focus as the toolkit hands it: Tab and Shift+Tab (and a mnemonic) select the value to be typed over, in the
// control and in the widget alike; a click leaves the caret where the click puts it.
TEST(Edit, FocusByTheKeyboardSelectsTheWholeTextTheScreenShows)
{
    struct TRow
    {
        Qt::FocusReason Reason;
        int32_t Selected;
        std::string Typed;
    };
    for (const TRow& row : {TRow{Qt::TabFocusReason, 3, "25"}, TRow{Qt::BacktabFocusReason, 3, "25"},
                            TRow{Qt::ShortcutFocusReason, 3, "25"}, TRow{Qt::MouseFocusReason, 0, "25371"},
                            TRow{Qt::ActiveWindowFocusReason, 0, "25371"}}) {
        auto e = MakeComponent<TEdit>(nullptr);
        e->SetText("371");
        e->HandleNeeded();
        auto* widget = dynamic_cast<QLineEdit*>(e->GetClientWidget());
        ASSERT_NE(widget, nullptr);
        QFocusEvent focusIn(QEvent::FocusIn, row.Reason);
        QApplication::sendEvent(widget, &focusIn);
        EXPECT_EQ(e->GetSelLength(), row.Selected) << row.Reason;
        EXPECT_EQ(widget->selectedText().size(), row.Selected) << row.Reason << ": the screen shows the same";
        Type(*e, u"25");
        EXPECT_EQ(e->GetText(), row.Typed) << row.Reason;
        EXPECT_EQ(widget->text().toStdString(), row.Typed) << row.Reason;
    }
}

// A number field's rule once the user is done: left, or Return pressed. What the user typed over the value shown
// before ("50") becomes the number in use, in the range 0 .. 100.
TEST(Edit, TheLeaveRuleShowsTheValueInUseOnceTheUserIsDone)
{
    struct TRow
    {
        std::u16string Typed;
        std::string Shown;
    };
    const TRow rows[] = {
        {u"7", "7"},
        {u"99999", "100"},
        {u"-5", "0"},
        {u"99999999999", "100"},
        {u"-99999999999", "0"},
        {u" 40 ", "40"},
        {u"abc", "50"},
        {u"2,5", "50"},
        {u"", "50"},
        {u"  ", "50"},
        {u"4 0", "50"},
    };
    for (const bool byReturn : {false, true})
        for (const TRow& row : rows) {
            auto e = MakeComponent<TEdit>(nullptr);
            e->SetLeaveRule([](const std::string& Text) { return qm::WholeNumberIn(Text, 0, 100); });
            std::string seen;
            e->OnChange = [&](TObject*) { seen = e->GetText(); };
            e->SetText("50");
            e->SelectAll();
            char16_t back = VK_BACK;
            e->KeyPress(back);
            Type(*e, row.Typed);
            if (byReturn)
                e->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0);
            else
                e->Perform(CM_EXIT, 0, 0);
            EXPECT_EQ(e->GetText(), row.Shown) << Utf16ToUtf8(row.Typed) << (byReturn ? " and Return" : " and left");
            EXPECT_EQ(seen, row.Shown) << Utf16ToUtf8(row.Typed) << ": OnChange takes the value shown";
        }

    // A text the program set is left as it is, even outside the range, until the user edits it; a text the
    // handlers set while the user typed wins over the rule.
    auto e = MakeComponent<TEdit>(nullptr);
    e->SetLeaveRule([](const std::string& Text) { return qm::WholeNumberIn(Text, 0, 100); });
    e->SetText("256");
    e->Perform(CM_EXIT, 0, 0);
    EXPECT_EQ(e->GetText(), "256");
    e->OnChange = [&](TObject*) {
        if (e->GetText() == "1")
            e->SetText("64");
    };
    e->SelectAll();
    Type(*e, u"1");
    e->Perform(CM_EXIT, 0, 0);
    EXPECT_EQ(e->GetText(), "64");

    // A number typed as the rule shows it is the one a later text that is no number gives way to, not the one the
    // program set before.
    auto f = MakeComponent<TEdit>(nullptr);
    f->SetLeaveRule([](const std::string& Text) { return qm::WholeNumberIn(Text, 0, 100); });
    f->SetText("10");
    for (const auto& [typed, shown] : {std::pair{u"25", "25"}, std::pair{u"abc", "25"}}) {
        f->SelectAll();
        Type(*f, typed);
        f->Perform(CM_EXIT, 0, 0);
        EXPECT_EQ(f->GetText(), shown) << Utf16ToUtf8(typed);
    }
}

TEST(FontColourDialogs, TheModalAnswerDecides)
{
    auto fonts = MakeComponent<TFontDialog>(nullptr);
    auto colours = MakeComponent<TColorDialog>(nullptr);
    qm::SetModalAnswer([](TObject& Window) {
        if (auto* c = dynamic_cast<TColorDialog*>(&Window))
            c->SetColor(0x123456);
        return dynamic_cast<TFontDialog*>(&Window) != nullptr ? mrCancel : mrOk;
    });
    EXPECT_FALSE(fonts->Execute());
    EXPECT_TRUE(colours->Execute());
    EXPECT_EQ(colours->GetColor(), 0x123456);
    qm::SetModalAnswer({});
}

} // namespace
