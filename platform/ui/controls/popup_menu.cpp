// The pop-up menu shown through the toolkit's menu.
#include "platform/ui/controls/popup_menu.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QString>

namespace {

// Item's items as actions of Menu. The chosen item is clicked after the menu has closed, so that its action may
// free the menu's owner.
void AddItems(QMenu& Menu, TMenuItem& Item, TMenuItem*& Chosen)
{
    for (int32_t i = 0; i < Item.GetCount(); ++i) {
        TMenuItem* child = Item.GetItem(i);
        if (child->IsSeparator()) {
            Menu.addSeparator();
        } else if (child->GetCount() > 0) {
            QMenu* sub = Menu.addMenu(QString::fromStdString(child->GetCaption()));
            sub->setEnabled(child->GetEnabled());
            AddItems(*sub, *child, Chosen);
        } else {
            QAction* action = Menu.addAction(QString::fromStdString(child->GetCaption()));
            action->setEnabled(child->GetEnabled());
            QObject::connect(action, &QAction::triggered, [&Chosen, child] { Chosen = child; });
        }
    }
}

} // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(TComponent::Create<TMenuItem>(this)) {}

void TPopupMenu::Popup(int32_t X, int32_t Y)
{
    TMenuItem* chosen = nullptr;
    {
        QMenu menu;
        AddItems(menu, *FItems, chosen);
        menu.exec(QPoint(X, Y));
    }
    if (chosen != nullptr)
        chosen->Click();
}
