// Menu items: their list of sub-items and their choice.
#include "platform/ui/controls/main_menu.h"

#include <algorithm>

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

void TMenuItem::Add(TMenuItem* Item)
{
    FItems.push_back(Item);
    // The item may be freed by its owner before this one: it is then taken out of the list.
    Item->FreeNotification(this);
}

void TMenuItem::Click()
{
    if (FEnabled && !IsSeparator() && OnClick)
        OnClick(this);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        std::erase(FItems, AComponent);
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(TComponent::Create<TMenuItem>(this)) {}
