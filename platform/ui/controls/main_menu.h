// The main menu of a form: items with captions ("-" for a separator) that may hold items of their own, and the
// action each runs when chosen.
#pragma once

#include "platform/base/component.h"

#include <cstdint>
#include <string>
#include <vector>

// An item is owned by the component that made it (usually the form); its parent item only lists it.
class TMenuItem : public TComponent
{
public:
    explicit TMenuItem(TComponent* AOwner);

    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    bool IsSeparator() const { return FCaption == "-"; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    void Add(TMenuItem* Item);
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    TMenuItem* GetItem(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }

    // The user's choice of the item: OnClick, unless it is disabled or a separator.
    void Click();
    TNotifyEvent OnClick;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::string FCaption;
    bool FEnabled = true;
    std::vector<TMenuItem*> FItems;
};

// The menu bar's items are the top-level items of GetItems().
class TMainMenu : public TComponent
{
public:
    explicit TMainMenu(TComponent* AOwner);

    TMenuItem* GetItems() { return FItems; }

private:
    TMenuItem* FItems;
};
