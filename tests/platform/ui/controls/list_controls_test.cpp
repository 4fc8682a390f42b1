// The list controls: the chosen item kept in step with the items, the user's clicks, ticks and choices against
// the program's (which fire nothing), and their Qt widgets.
#include "platform/base/exceptions.h"
#include "platform/gfx/font.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/list_controls.h"

#include <QComboBox>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the list box, the tick list, the combo box and the group box, working on the bare control
// first and, in most tests, on the Qt widget that HandleNeeded makes from the state kept so far.
// Items go in through Fill, and program changes to items, choice or text are expected to fire
// nothing. The user's part is played by ClickItem, ToggleItem, TypeText and SelectItem, or by
// acting on the widget, and these do fire. Event counters and strings are not reset within a test,
// so an expected value includes everything fired before it.
void Fill(TListItems& Items, std::initializer_list<const char*> Texts)
{
    for (const char* text : Texts)
        Items.Add(text);
}

TEST(ListBox, TheChoiceFollowsItsItemAndOnlyTheUsersClickFires)
{
    auto list = MakeComponent<TListBox>(nullptr);
    int32_t clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    Fill(*list->GetItems(), {"a", "b", "c", "d"});
    EXPECT_EQ(list->GetItemIndex(), -1);
    list->SetItemIndex(2);
    // The choice was "c" at 2; with "a" gone the list is b, c, d and "c" stands at 1.
    list->GetItems()->Delete(0);
    EXPECT_EQ(list->GetItemIndex(), 1) << "the chosen item moved up";
    // This takes "c" itself out of b, c, d. The choice does not pass to "d", which moves into its
    // place.
    list->GetItems()->Delete(1);
    EXPECT_EQ(list->GetItemIndex(), -1) << "the chosen item went";
    // Two items are left, so 9 names none: the choice is -1, with no exception.
    list->SetItemIndex(9);
    EXPECT_EQ(list->GetItemIndex(), -1);
    EXPECT_EQ(clicks, 0);
    list->ClickItem(1);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    list->GetItems()->Clear();
    EXPECT_EQ(list->GetItemIndex(), -1);
    // Reading a string by a bad index throws, unlike choosing by one above.
    EXPECT_THROW(list->GetItems()->GetStrings(0), EStringListError);

    Fill(*list->GetItems(), {"x", "y"});
    list->HandleNeeded();
    auto* widget = dynamic_cast<QListWidget*>(list->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->count(), 2);
    EXPECT_EQ(widget->item(1)->text().toStdString(), "y");
    // QListWidget signals a changed current row for this call as it does for a mouse click, so it
    // stands for the user. The count going from 1 to 2 also shows that Clear, Fill and making the
    // widget fired nothing.
    widget->setCurrentRow(1);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 2);
}

TEST(CheckListBox, TicksStayWithTheirItemsAndTheUsersTickFiresBothEvents)
{
    auto list = MakeComponent<TCheckListBox>(nullptr);
    std::string events;
    list->OnClickCheck = [&](TObject*) { events += "check "; };
    list->OnClick = [&](TObject*) { events += "click "; };
    Fill(*list->GetItems(), {"Red", "Green", "Blue", "Gray"});
    list->SetChecked(3, true);
    // The tick was on "Gray" at 3; without "Red" the list is Green, Blue, Gray and the tick must
    // be found at 2.
    list->GetItems()->Delete(0);
    EXPECT_TRUE(list->GetChecked(2)) << "the tick moved up with its item";
    list->GetItems()->SetStrings(2, "Grau");
    EXPECT_TRUE(list->GetChecked(2)) << "replacing the text keeps the tick";
    EXPECT_EQ(events, "");
    // The user's toggle ticks the item, chooses it as well, and fires OnClickCheck before OnClick;
    // the string records that order.
    list->ToggleItem(0);
    EXPECT_TRUE(list->GetChecked(0));
    EXPECT_EQ(list->GetItemIndex(), 0);
    EXPECT_EQ(events, "check click ");
    // Three items are left, so 3 is the first index past the end.
    EXPECT_THROW(list->GetChecked(3), EStringListError);
    EXPECT_THROW(list->SetChecked(-1, true), EStringListError);

    list->HandleNeeded();
    auto* widget = dynamic_cast<QListWidget*>(list->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(widget->item(1)->checkState(), Qt::Unchecked);
    // Changing the state of a row makes QListWidget report the item as changed, which is how a
    // tick by the user arrives. The same pair of events must follow as for ToggleItem.
    widget->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(list->GetChecked(1));
    EXPECT_EQ(events, "check click check click ");
}

TEST(CheckListBox, AssignedItemsReplaceTheOldWithTheirTicksAndChoiceGone)
{
    auto list = MakeComponent<TCheckListBox>(nullptr);
    Fill(*list->GetItems(), {"a", "b"});
    list->SetChecked(1, true);
    // Item 1 has both the tick and the choice, and the new list has an item 1 too, so anything
    // left behind would show on "y".
    list->SetItemIndex(1);
    // With the widget made before Assign, the replacement has to reach rows already shown, not
    // only the kept items.
    list->HandleNeeded();
    TStringList values;
    for (const char* text : {"x", "y", "z"})
        values.Add(text);
    list->GetItems()->Assign(values);
    EXPECT_EQ(list->GetItemIndex(), -1);
    ASSERT_EQ(list->GetItems()->GetCount(), 3);
    auto* widget = dynamic_cast<QListWidget*>(list->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(list->GetChecked(i)) << "item " << i;
        EXPECT_EQ(widget->item(i)->text().toStdString(), values.GetStrings(i));
        EXPECT_EQ(widget->item(i)->checkState(), Qt::Unchecked);
    }
}

TEST(ComboBox, TheTextFollowsTheChoiceAndAListOnlyBoxTakesOnlyItems)
{
    auto combo = MakeComponent<TComboBox>(nullptr);
    int32_t changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    Fill(*combo->GetItems(), {"None", "LZW", "PackBits"});
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->GetText(), "LZW");
    // Text equal to no item is kept but leaves nothing chosen, while "PackBits" below is found
    // among the items and chooses 2.
    combo->SetText("free text");
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), "free text");
    combo->SetText("PackBits");
    EXPECT_EQ(combo->GetItemIndex(), 2);
    EXPECT_EQ(changes, 0) << "the program's changes fire nothing";
    combo->TypeText("None");
    EXPECT_EQ(combo->GetItemIndex(), 0);
    combo->SelectItem(1);
    EXPECT_EQ(combo->GetText(), "LZW");
    EXPECT_EQ(changes, 2);

    combo->SetStyle(csDropDownList);
    // Neither the program nor the user can put in text that is no item: the choice of "LZW" stays.
    combo->SetText("other");
    combo->TypeText("other");
    EXPECT_EQ(combo->GetText(), "LZW") << "a list-only box keeps an item's text";
    // The chosen "LZW" goes, leaving None and PackBits. With no item chosen a list-only box has no
    // text to show.
    combo->GetItems()->Delete(1);
    EXPECT_EQ(combo->GetText(), "");

    combo->SetItemIndex(1);
    combo->HandleNeeded();
    auto* widget = dynamic_cast<QComboBox*>(combo->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isEditable());
    EXPECT_EQ(widget->currentText().toStdString(), "PackBits");
    // QComboBox emits activated for a choice by the user and not for one by program, so emitting
    // it here stands for picking "None".
    widget->activated(0);
    EXPECT_EQ(combo->GetText(), "None");
    // One more than the 2 above: the refused text, the deletion and SetItemIndex fired nothing in
    // between.
    EXPECT_EQ(changes, 3);
}

// A box as much wider than an item's words as its frame and arrow take has the room the style writes the item in,
// before its widget is made and after.
TEST(ComboBox, ABoxWiderThanItsItemByTheFrameShowsTheItemWhole)
{
    auto combo = MakeComponent<TComboBox>(nullptr);
    combo->SetStyle(csDropDownList);
    Fill(*combo->GetItems(), {"Unkomprimiert"});
    combo->SetItemIndex(0);
    const int32_t words = qm::TextExtent(*combo->GetFont(), "Unkomprimiert").cx;
    const int32_t frame = combo->ItemFrameWidth();
    EXPECT_GT(frame, 0);
    // The box gets no spare pixel, so a frame width reckoned too small would leave the field
    // narrower than the words.
    combo->SetBounds(0, 0, words + frame, 21);
    combo->HandleNeeded();
    auto* widget = dynamic_cast<QComboBox*>(combo->GetClientWidget());
    ASSERT_NE(widget, nullptr);
    // The width asked for before the widget existed must still hold, or a box sized by it
    // beforehand would no longer fit.
    EXPECT_EQ(combo->ItemFrameWidth(), frame);
    QStyleOptionComboBox option;
    option.initFrom(widget);
    const QRect field =
        widget->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, widget);
    // The style writes the item one pixel inside the field on either side, in the font the box says it has.
    EXPECT_GE(field.width() - 2, widget->fontMetrics().horizontalAdvance(QStringLiteral("Unkomprimiert")));
    EXPECT_EQ(widget->fontMetrics().horizontalAdvance(QStringLiteral("Unkomprimiert")), words);
}

TEST(GroupBox, ChildrenAlignBelowTheCaptionLine)
{
    auto box = MakeComponent<TGroupBox>(nullptr);
    box->SetBounds(0, 0, 100, 80);
    box->SetCaption(" Presets ");
    auto list = MakeComponent<TListBox>(nullptr);
    list->SetParent(box.get());
    list->SetAlign(alClient);
    EXPECT_GT(list->GetTop(), 8);
    EXPECT_EQ(list->GetLeft(), 2);
    // The list ends 2 pixels above the bottom of the box, 80 - 2 = 78, the same margin as on the
    // left. The top is only bounded from below.
    EXPECT_EQ(list->GetTop() + list->GetHeight(), 78);
    list->SetParent(nullptr);
}

} // namespace
