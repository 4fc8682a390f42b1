// The main menu: items listed under their parent, chosen only when enabled and not separators, and taken out of
// the list when freed.
#include "platform/base/component.h"
#include "platform/ui/controls/main_menu.h"

#include <gtest/gtest.h>

namespace {

// Builds a menu with one item holding two children, clicks the children to see when an action
// runs, and frees one to see it leave its parent's list.
TEST(MainMenu, ItemsRunTheirActionOnlyWhenTheyCanBeChosen)
{
    const TComponentPtr<TMainMenu> menu = MakeComponent<TMainMenu>(nullptr);
    TMenuItem* file = TComponent::Create<TMenuItem>(menu.get());
    file->SetCaption("&File");
    menu->GetItems()->Add(file);
    int32_t clicks = 0;
    TMenuItem* print = TComponent::Create<TMenuItem>(menu.get());
    print->OnClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, print);
        ++clicks;
    };
    TMenuItem* separator = TComponent::Create<TMenuItem>(menu.get());
    separator->SetCaption("-");
    // The copied action counts in the same variable and expects print as its sender, so a
    // separator that ran it would fail on both.
    separator->OnClick = print->OnClick;
    file->Add(print);
    file->Add(separator);
    ASSERT_EQ(menu->GetItems()->GetCount(), 1);
    EXPECT_EQ(menu->GetItems()->GetItem(0)->GetItem(1), separator);

    print->Click();
    EXPECT_EQ(clicks, 1);
    separator->Click();
    EXPECT_EQ(clicks, 1) << "a separator is no choice";
    print->SetEnabled(false);
    print->Click();
    EXPECT_EQ(clicks, 1) << "nor is a disabled item";

    // The menu owns print but file lists it, so the list must drop it too; the separator then
    // moves from 1 to 0.
    print->Free();
    ASSERT_EQ(file->GetCount(), 1) << "a freed item leaves its parent's list";
    EXPECT_EQ(file->GetItem(0), separator);
}

} // namespace
