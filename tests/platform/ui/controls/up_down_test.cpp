// The up-down: arrows and the Up and Down keys step the associated edit's number within the range, from what was
// typed there; typed text is held to the range once the user leaves the edit.
#include "platform/base/strings.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/up_down.h"

#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// The steps run in order on one pair of controls, so each row starts from the position the row
// before it left behind.
TEST(UpDown, ArrowsStepTheEditsNumberWithinTheRange)
{
    auto edit = MakeComponent<TEdit>(nullptr);
    auto upDown = MakeComponent<TUpDown>(nullptr);
    upDown->SetMin(-100);
    upDown->SetMax(100);
    upDown->SetIncrement(10);
    upDown->SetAssociate(edit.get());
    std::vector<TUDBtnType> clicks;
    upDown->OnClick = [&](TObject*, TUDBtnType Button) { clicks.push_back(Button); };
    // A step first takes the typed number, holds it to -100..100, then moves by 10 and holds the
    // result again: 95 + 10 gives 100, while 500 becomes 100 and then 90. Text that is no number
    // leaves the last position in force, so "abc" after 90 shows 100.
    const struct
    {
        const char* Typed; // nullptr: the edit keeps what the last step showed
        TUDBtnType Button;
        const char* Shown;
    } steps[] = {
        {"7", btNext, "17"},    {nullptr, btPrev, "7"},  {"95", btNext, "100"},     {"500", btPrev, "90"},
        {"abc", btNext, "100"}, {"-99", btPrev, "-100"}, {nullptr, btPrev, "-100"},
    };
    for (const auto& s : steps) {
        if (s.Typed != nullptr)
            edit->SetText(s.Typed);
        upDown->Click(s.Button);
        EXPECT_EQ(edit->GetText(), s.Shown) << (s.Typed != nullptr ? s.Typed : "(kept)");
        EXPECT_EQ(upDown->GetPosition(), StrToIntDef(s.Shown, 0));
    }
    // A click is reported even when the position cannot move, as in the last row, which stays at
    // -100.
    EXPECT_EQ(clicks.size(), std::size(steps));
    edit->SetText("250");
    EXPECT_EQ(edit->GetText(), "250") << "typing is not limited";
}

TEST(UpDown, TheEditsKeysStepItAndWhatIsTypedIsHeldToTheRangeOnceLeft)
{
    auto edit = MakeComponent<TEdit>(nullptr);
    auto upDown = MakeComponent<TUpDown>(nullptr);
    upDown->SetMin(1);
    upDown->SetMax(64);
    upDown->SetAssociate(edit.get());
    upDown->SetPosition(5);
    struct TRow
    {
        std::u16string Typed;
        uint16_t Key; // 0: the edit is left
        const char* Shown;
    };
    // Every row falls back on position 5: "abc" returns to 5 on leaving, and "xyz" with Down gives
    // 5 - 1 = 4. Spaces around a number are ignored, and 99 with Up is held to 64.
    const TRow rows[] = {
        {u"99", 0, "64"},     {u"0", 0, "1"},         {u"abc", 0, "5"},     {u" 12 ", 0, "12"},
        {u"30", VK_UP, "31"}, {u"30", VK_DOWN, "29"}, {u"99", VK_UP, "64"}, {u"xyz", VK_DOWN, "4"},
    };
    for (const TRow& row : rows) {
        upDown->SetPosition(5);
        // With everything selected, the first typed character replaces the 5 instead of joining
        // it.
        edit->SelectAll();
        for (char16_t c : row.Typed)
            edit->KeyPress(c);
        if (row.Key == 0) {
            edit->Perform(CM_EXIT, 0, 0);
        } else {
            EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, row.Key, 0), 1) << "the edit takes the key";
            uint16_t key = row.Key;
            edit->KeyDown(key, {});
        }
        EXPECT_EQ(edit->GetText(), row.Shown) << Utf16ToUtf8(row.Typed) << " " << row.Key;
    }
    // Once detached, the edit must lose both behaviours: holding its text to 1..64 on exit and
    // claiming the arrow keys.
    upDown->SetAssociate(nullptr);
    edit->SelectAll();
    char16_t c = u'9';
    edit->KeyPress(c);
    edit->KeyPress(c);
    edit->KeyPress(c);
    edit->Perform(CM_EXIT, 0, 0);
    EXPECT_EQ(edit->GetText(), "999") << "an edit without its up-down keeps what was typed";
    EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, VK_UP, 0), 0) << "and leaves Up to the form";
}

TEST(UpDown, WrapKeysAndAFreedEdit)
{
    auto upDown = MakeComponent<TUpDown>(nullptr);
    upDown->SetMax(3);
    upDown->SetWrap(true);
    // The minimum is not set here, so the wrap from 3 to 0 and back relies on its default of 0.
    upDown->SetPosition(3);
    upDown->Click(btNext);
    EXPECT_EQ(upDown->GetPosition(), 0);
    uint16_t key = VK_DOWN;
    upDown->KeyDown(key, {});
    EXPECT_EQ(upDown->GetPosition(), 3);
    {
        // The edit is destroyed at the end of this block while still associated, and the up-down
        // outlives it. Later clicks must work from the up-down's own position, 2 to 1.
        auto edit = MakeComponent<TEdit>(nullptr);
        upDown->SetAssociate(edit.get());
        upDown->SetPosition(2);
        EXPECT_EQ(edit->GetText(), "2");
    }
    EXPECT_EQ(upDown->GetAssociate(), nullptr) << "the freed edit is forgotten";
    upDown->Click(btPrev);
    EXPECT_EQ(upDown->GetPosition(), 1);
}

TEST(UpDown, TheWindowsArrowsClick)
{
    auto edit = MakeComponent<TEdit>(nullptr);
    auto upDown = MakeComponent<TUpDown>(nullptr);
    upDown->SetAssociate(edit.get());
    // The arrow buttons are looked up among the widget's children, so the widget has to exist
    // first.
    upDown->HandleNeeded();
    const QList<QToolButton*> arrows = upDown->GetClientWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The first button found steps up and the second down: from 0, two up and one down give 1.
    arrows[0]->click();
    arrows[0]->click();
    arrows[1]->click();
    EXPECT_EQ(edit->GetText(), "1");
}

} // namespace
