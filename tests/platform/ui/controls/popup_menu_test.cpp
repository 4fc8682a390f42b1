// The pop-up menu shown through the toolkit: its items as the user sees them, and the action of the one chosen.
#include "platform/ui/controls/popup_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <string>

namespace {

TEST(PopupMenu, ShowsItsItemsAndRunsTheOneChosen)
{
    const TComponentPtr<TPopupMenu> menu = MakeComponent<TPopupMenu>(nullptr);
    std::string chosen;
    // The action may free the menu's owner: it runs only once the menu is gone.
    bool closedWhenRun = false;
    const auto item = [&](const std::string& Caption, bool Enabled) {
        TMenuItem* made = TComponent::Create<TMenuItem>(menu.get());
        made->SetCaption(Caption);
        made->SetEnabled(Enabled);
        made->OnClick = [&chosen, &closedWhenRun, Caption](TObject*) {
            chosen = Caption;
            closedWhenRun = QApplication::activePopupWidget() == nullptr;
        };
        menu->GetItems()->Add(made);
    };
    item("Zoom In", true);
    item("-", true);
    item("Zoom Out", true);
    item("Off", false);
    QTimer::singleShot(0, [] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr) << "the menu is shown";
        const QList<QAction*> actions = shown->actions();
        EXPECT_EQ(actions.size(), 4);
        if (actions.size() == 4) {
            EXPECT_EQ(actions[0]->text().toStdString(), "Zoom In");
            EXPECT_TRUE(actions[1]->isSeparator());
            EXPECT_FALSE(actions[3]->isEnabled());
            // As a click on the item does: the action fires and the menu closes.
            actions[2]->trigger();
        }
        shown->close();
    });
    menu->Popup(20, 20);
    EXPECT_EQ(chosen, "Zoom Out");
    EXPECT_TRUE(closedWhenRun) << "the action ran while the menu was still open";
}

} // namespace
