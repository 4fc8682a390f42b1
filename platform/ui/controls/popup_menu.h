// The pop-up menu of a control: items made like the main menu's, shown at a point of the screen when the user asks
// for the control's menu, running the action of the item chosen.
#pragma once

#include "platform/base/component.h"
#include "platform/ui/controls/main_menu.h"

#include <cstdint>

class TPopupMenu : public TComponent
{
public:
    explicit TPopupMenu(TComponent* AOwner);

    // The menu's items are the items of GetItems(); an item holding items opens a sub-menu.
    TMenuItem* GetItems() { return FItems; }

    // Shows the menu with its top left corner at the screen point and returns once it is closed, after the action
    // of the item chosen, if any, has run.
    void Popup(int32_t X, int32_t Y);

private:
    TMenuItem* FItems;
};
