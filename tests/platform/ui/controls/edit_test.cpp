// The single-line edit: typing and editing keys on its own text, and its undo, with and without a window.
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs/font_colour_dialogs.h"
#include "platform/ui/windows/modal.h"

#include <QLineEdit>

#include <gtest/gtest.h>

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
