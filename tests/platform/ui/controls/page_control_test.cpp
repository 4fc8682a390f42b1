// The page control: pages in order, one shown at a time in the display rectangle, hidden tabs, the program's
// choice (no event) against the user's (OnChange), and the tab row the window shows.
#include "platform/ui/controls/page_control.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"

#include <QApplication>
#include <QTabBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PageControl : public testing::Test
{
protected:
    PageControl()
    {
        form->SetBounds(0, 0, 400, 300);
        pages->SetParent(form.get());
        pages->SetBounds(10, 10, 200, 150);
        for (const char* caption : {"One", "Two", "Three"}) {
            TTabSheet* sheet = TComponent::Create<TTabSheet>(form.get());
            sheet->SetPageControl(pages);
            sheet->SetCaption(caption);
            sheets.push_back(sheet);
        }
        pages->OnChange = [this](TObject*) { ++changes; };
    }

    QTabBar* TabRow() const { return pages->GetClientWidget()->findChild<QTabBar*>(); }
    std::vector<std::string> TabTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < TabRow()->count(); ++i)
            texts.push_back(TabRow()->tabText(i).toStdString());
        return texts;
    }

    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TPageControl* pages = TComponent::Create<TPageControl>(form.get());
    std::vector<TTabSheet*> sheets;
    int changes = 0;
};

TEST_F(PageControl, OnlyTheActivePageShowsAndFillsTheDisplayRectangle)
{
    EXPECT_EQ(pages->GetPageCount(), 3);
    EXPECT_EQ(pages->GetActivePage(), nullptr);
    pages->SetActivePage(sheets[1]);
    EXPECT_EQ(pages->GetActivePageIndex(), 1);
    const TRect display{4, 24, 196, 146};
    EXPECT_EQ(pages->GetDisplayRect(), display);
    for (TTabSheet* sheet : sheets) {
        EXPECT_EQ(sheet->GetVisible(), sheet == sheets[1]);
        EXPECT_EQ(sheet->GetBoundsRect(), display);
    }
    pages->SetBounds(10, 10, 300, 100); // the pages follow the control's size
    EXPECT_EQ(sheets[0]->GetBoundsRect(), (TRect{4, 24, 296, 96}));
    EXPECT_EQ(changes, 0); // the program's choice fires nothing
    EXPECT_THROW(pages->GetPages(3), EListError);
}

TEST_F(PageControl, TheUserChoosesOnlyVisibleTabsAndEachChoiceFiresOnChange)
{
    pages->SetActivePage(sheets[0]);
    sheets[1]->SetTabVisible(false);
    pages->SelectPage(sheets[1]);
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
    pages->SelectPage(sheets[0]); // already active
    EXPECT_EQ(changes, 0);
    pages->SelectPage(sheets[2]);
    EXPECT_EQ(pages->GetActivePage(), sheets[2]);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pages->FindNextPage(nullptr, true), sheets[0]);
    EXPECT_EQ(pages->FindNextPage(sheets[0], true), sheets[2]); // skips the hidden tab
    EXPECT_EQ(pages->FindNextPage(sheets[2], true), sheets[0]); // wraps
    EXPECT_EQ(pages->FindNextPage(sheets[0], false), sheets[2]);
}

TEST_F(PageControl, TheWindowShowsTheVisibleTabsAndAClickOnOneActivatesItsPage)
{
    pages->SetActivePage(sheets[2]);
    sheets[0]->SetTabVisible(false);
    pages->HandleNeeded();
    ASSERT_NE(TabRow(), nullptr);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Two", "Three"}));
    EXPECT_EQ(TabRow()->currentIndex(), 1);
    sheets[1]->SetCaption("Deux");
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Deux", "Three"}));

    TabRow()->setCurrentIndex(0); // as the user's click on the first tab shown
    QApplication::processEvents();
    Application()->ProcessMessages();
    EXPECT_EQ(pages->GetActivePage(), sheets[1]);
    EXPECT_EQ(changes, 1);
}

TEST_F(PageControl, AFreedPageLeavesItsControl)
{
    pages->SetActivePage(sheets[1]);
    sheets[1]->Free();
    EXPECT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetActivePage(), nullptr);
    EXPECT_EQ(sheets[2]->GetPageIndex(), 1);
}

// A page moved to another parent is no longer a page: the control can then go first, and the page after it.
TEST_F(PageControl, APageGivenAnotherParentLeavesItsControl)
{
    pages->SetActivePage(sheets[0]);
    sheets[0]->SetParent(form.get());
    EXPECT_EQ(sheets[0]->GetPageControl(), nullptr);
    EXPECT_EQ(sheets[0]->GetPageIndex(), -1);
    EXPECT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetActivePage(), nullptr);
    EXPECT_EQ(sheets[1]->GetPageIndex(), 0);
    pages->Free();
    sheets[0]->Free(); // would reach the freed control if it were still its page
}

// Deleted without Free, the control frees its pages as children once its own part is gone: they must not call
// back into it.
TEST(PageControlDeleted, ItsPagesGoWithoutCallingBack)
{
    TComponentPtr<TComponent> owner = MakeComponent<TComponent>(nullptr);
    auto* control = TComponent::Create<TPageControl>(nullptr);
    for (int i = 0; i < 2; ++i)
        TComponent::Create<TTabSheet>(owner.get())->SetPageControl(control);
    ASSERT_EQ(control->GetPageCount(), 2);
    delete control; // the sanitizer reports any use of the destroyed page list
    EXPECT_EQ(owner->GetComponentCount(), 0) << "the pages go with the control, their parent";
}

} // namespace
