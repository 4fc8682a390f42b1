// The controls that offer a list of strings: the list box, the list box with a check box per item, and the combo
// box.
#pragma once

#include "platform/base/lists.h"
#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <string>
#include <vector>

class TCustomListControl;

// The items of a list control, kept by the control whether or not it has a window; every change is shown.
// A bad index raises EStringListError "List index out of bounds (Index)".
class TListItems
{
public:
    explicit TListItems(TCustomListControl& Control) : FControl(Control) {}

    int32_t GetCount() const { return FItems.GetCount(); }
    const std::string& GetStrings(int32_t Index) const { return FItems.GetStrings(Index); }
    // Replaces the text in place; what the control keeps per item (a check) stays.
    void SetStrings(int32_t Index, const std::string& Value);
    int32_t Add(const std::string& Value);
    void Delete(int32_t Index);
    void Clear();
    // Replaces every item at once, shown once: what the control kept per item goes, as with Clear.
    void Assign(const TStringList& Values);
    int32_t IndexOf(const std::string& Value) const { return FItems.IndexOf(Value); }

private:
    TCustomListControl& FControl;
    TStringList FItems;
};

// What the list box and the combo box share: the items and the chosen one. Setting ItemIndex by program fires
// nothing; a choice by the user does (each control's own event). An index outside the items chooses none (-1).
class TCustomListControl : public TWinControl
{
public:
    explicit TCustomListControl(TComponent* AOwner);

    TListItems* GetItems() { return &FItems; }
    const TListItems* GetItems() const { return &FItems; }
    int32_t GetItemIndex() const { return FItemIndex; }
    virtual void SetItemIndex(int32_t Value);

protected:
    friend class TListItems;
    // Index was inserted (Count = 1) or removed (Count = -1), or all items were replaced (Index -1); the control
    // keeps its per-item state in step, then shows the items.
    virtual void ItemsChanged(int32_t Index, int32_t Count);
    // Shows the items and the choice in the window, when there is one.
    virtual void ShowItems() = 0;
    void CreateWnd() override { ShowItems(); }
    // The two steps' bookkeeping without showing, for a control that settles more of its state before it shows.
    void StoreItemIndex(int32_t Value);
    void ShiftItemIndex(int32_t Index, int32_t Count);

    bool FSyncing = false;

private:
    TListItems FItems{*this};
    int32_t FItemIndex = -1;
};

// A list of lines the user chooses one of with a click, which fires OnClick.
class TListBox : public TCustomListControl
{
public:
    explicit TListBox(TComponent* AOwner);

    // A click on the item at Index as the user makes it: the item is chosen, then OnClick.
    virtual void ClickItem(int32_t Index);

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void ShowItems() override;
};

// A list box with a check box before each item. Ticking by program fires nothing; the user's tick fires
// OnClickCheck and, as the click also chooses the item, OnClick.
class TCheckListBox : public TListBox
{
public:
    explicit TCheckListBox(TComponent* AOwner);

    // A bad index raises EStringListError.
    bool GetChecked(int32_t Index) const;
    void SetChecked(int32_t Index, bool Value);
    // The user's tick or clear of the item at Index.
    void ToggleItem(int32_t Index);

    TNotifyEvent OnClickCheck;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void ItemsChanged(int32_t Index, int32_t Count) override;
    void ShowItems() override;

private:
    std::vector<bool> FChecked;
};

enum TComboBoxStyle : uint8_t
{
    csDropDown,
    csSimple,
    csDropDownList
};

// A line of text with a list to choose it from; with csDropDownList the text is always an item's. Choosing an
// item by program sets the text and fires nothing; the user's choice or typing fires OnChange.
class TComboBox : public TCustomListControl
{
public:
    explicit TComboBox(TComponent* AOwner);

    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    const std::string& GetText() const { return FText; }
    // The text by program: the item of that text is chosen, or none. A list-only box takes only an item's text.
    void SetText(const std::string& Value);
    void SetItemIndex(int32_t Value) override;
    int32_t GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int32_t Value) { FDropDownCount = Value; }

    // The user's choice of the item at Index, and the user's typing of Value (ignored by a list-only box).
    void SelectItem(int32_t Index);
    void TypeText(const std::string& Value);

    // What the box's frame and drop-down arrow take of its width, as its style draws it: an item shows whole in a
    // box at least this much wider than the item's words.
    int32_t ItemFrameWidth() const;

    TNotifyEvent OnChange;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void ItemsChanged(int32_t Index, int32_t Count) override;
    void ShowItems() override;

private:
    TComboBoxStyle FStyle = csDropDown;
    std::string FText;
    int32_t FDropDownCount = 8;
};
