// The list box, the check list box and the combo box: their items and choice, the user's clicks and ticks, and
// the Qt list and combo widgets that show them.
#include "platform/ui/controls/list_controls.h"

#include "platform/base/flag_scope.h"
#include "platform/ui/controls/widget_events.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

// Keeps the strings, the choice and the ticks in the controls and rebuilds the Qt widget from them
// after a change. Adding, deleting or replacing items alters the string list first, then calls
// ItemsChanged, which brings the per-item state into step and ends in ShowItems. The user's
// actions come the other way, as Qt signals passed through RunAtBoundary to ClickItem, ToggleItem,
// SelectItem or TypeText, which store the new state and then fire the events. FSyncing is set
// during a rebuild, so that the signals it causes are not taken for the user's.
void FillList(QListWidget& List, const TListItems& Items, int32_t ItemIndex)
{
    List.clear();
    for (int32_t i = 0; i < Items.GetCount(); ++i)
        List.addItem(QString::fromStdString(Items.GetStrings(i)));
    List.setCurrentRow(ItemIndex);
}

} // namespace

// TListItems ----------------------------------------------------------------------------------------------------------

void TListItems::SetStrings(int32_t Index, const std::string& Value)
{
    FItems.SetStrings(Index, Value);
    FControl.ShowItems();
}

int32_t TListItems::Add(const std::string& Value)
{
    const int32_t index = FItems.Add(Value);
    // Told after the list has changed, because the control's bookkeeping and ShowItems read the
    // new items.
    FControl.ItemsChanged(index, 1);
    return index;
}

void TListItems::Delete(int32_t Index)
{
    FItems.Delete(Index);
    FControl.ItemsChanged(Index, -1);
}

void TListItems::Clear()
{
    FItems.Clear();
    FControl.ItemsChanged(-1, 0);
}

void TListItems::Assign(const TStringList& Values)
{
    FItems.Assign(Values);
    FControl.ItemsChanged(-1, 0);
}

// TCustomListControl --------------------------------------------------------------------------------------------------

TCustomListControl::TCustomListControl(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetColor(clWindow);
}

void TCustomListControl::SetItemIndex(int32_t Value)
{
    StoreItemIndex(Value);
    ShowItems();
}

void TCustomListControl::ItemsChanged(int32_t Index, int32_t Count)
{
    ShiftItemIndex(Index, Count);
    ShowItems();
}

void TCustomListControl::StoreItemIndex(int32_t Value)
{
    // With three items, 0 to 2 are kept, while 3 or -5 becomes -1.
    FItemIndex = Value >= 0 && Value < FItems.GetCount() ? Value : -1;
}

void TCustomListControl::ShiftItemIndex(int32_t Index, int32_t Count)
{
    // Keeps the choice on the same string. With item 2 chosen, an insertion at 1 or 2 makes it 3,
    // a deletion at 0 makes it 1, and a deletion at 2 leaves none. A choice of -1 is below any
    // valid Index and so stays.
    if (Index < 0)
        FItemIndex = -1;
    else if (Count < 0 && FItemIndex == Index)
        FItemIndex = -1;
    else if (FItemIndex >= Index)
        FItemIndex += Count;
}

// TListBox ------------------------------------------------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TCustomListControl(AOwner)
{
    SetBounds(0, 0, 121, 97);
}

void TListBox::ClickItem(int32_t Index)
{
    // The choice is stored before the click, so that an OnClick handler reads the new index.
    SetItemIndex(Index);
    TWinControl::Click();
}

QWidget* TListBox::MakeClientWidget(QWidget* Frame)
{
    auto* list = new QListWidget(Frame);
    qm::ForwardWidgetEvents(list, this, false);
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int Row) {
        // Row is -1 when the list has no current row, which is no click on an item.
        if (!FSyncing && Row >= 0)
            qm::RunAtBoundary([this, Row] { ClickItem(Row); });
    });
    return list;
}

void TListBox::ShowItems()
{
    // Without a window there is nothing to fill; CreateWnd calls this again once there is one. The
    // cast relies on MakeClientWidget having made a QListWidget.
    if (auto* list = static_cast<QListWidget*>(GetClientWidget())) {
        const qm::TFlagScope syncing(FSyncing);
        FillList(*list, *GetItems(), GetItemIndex());
    }
}

// TCheckListBox -------------------------------------------------------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) {}

bool TCheckListBox::GetChecked(int32_t Index) const
{
    GetItems()->GetStrings(Index); // raises for a bad index
    return FChecked[static_cast<size_t>(Index)];
}

void TCheckListBox::SetChecked(int32_t Index, bool Value)
{
    // FChecked has one entry per item and its operator[] checks no range, so the string list has
    // to reject a bad index first.
    GetItems()->GetStrings(Index);
    FChecked[static_cast<size_t>(Index)] = Value;
    ShowItems();
}

void TCheckListBox::ToggleItem(int32_t Index)
{
    SetChecked(Index, !GetChecked(Index));
    // The handler sees the new tick, but runs before this method moves the choice. If it shortens
    // the list, StoreItemIndex turns an index now past the end into -1.
    if (OnClickCheck)
        OnClickCheck(this);
    ClickItem(Index);
}

void TCheckListBox::ItemsChanged(int32_t Index, int32_t Count)
{
    // Ticks of yes, no, yes become no, yes after a deletion at 0, and yes, no, no, yes after an
    // insertion at 1. A replaced list starts with every tick off.
    if (Index < 0)
        FChecked.assign(static_cast<size_t>(GetItems()->GetCount()), false);
    else if (Count > 0)
        FChecked.insert(FChecked.begin() + Index, false);
    else
        FChecked.erase(FChecked.begin() + Index);
    // Must come last: it shows the items, and ShowItems reads FChecked for each row.
    TListBox::ItemsChanged(Index, Count);
}

QWidget* TCheckListBox::MakeClientWidget(QWidget* Frame)
{
    auto* list = static_cast<QListWidget*>(TListBox::MakeClientWidget(Frame));
    QObject::connect(list, &QListWidget::itemChanged, list, [this, list](QListWidgetItem* Item) {
        const int row = list->row(Item);
        const bool ticked = Item->checkState() == Qt::Checked;
        // Qt sends itemChanged for other changes to an item too, so only a check state that
        // differs from the stored tick counts as a toggle.
        if (!FSyncing && row >= 0 && ticked != GetChecked(row))
            qm::RunAtBoundary([this, row] { ToggleItem(row); });
    });
    return list;
}

void TCheckListBox::ShowItems()
{
    if (auto* list = static_cast<QListWidget*>(GetClientWidget())) {
        const qm::TFlagScope syncing(FSyncing);
        FillList(*list, *GetItems(), GetItemIndex());
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Qt draws a check box only for an item that has a check state, so the unticked ones
            // need theirs set as well.
            item->setCheckState(FChecked[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// TComboBox -----------------------------------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TCustomListControl(AOwner)
{
    SetBounds(0, 0, 145, 21);
}

void TComboBox::SetStyle(TComboBoxStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    // A list-only box may not keep typed words: with no item chosen, the text becomes empty.
    if (FStyle == csDropDownList)
        FText = GetItemIndex() >= 0 ? GetItems()->GetStrings(GetItemIndex()) : std::string();
    // Whether the box can be edited is settled in MakeClientWidget, so a new style needs a new
    // widget. The text is settled before that, as CreateWnd shows it.
    RecreateWnd();
}

void TComboBox::SetText(const std::string& Value)
{
    const int32_t index = GetItems()->IndexOf(Value);
    if (FStyle == csDropDownList && index < 0)
        return;
    FText = Value;
    // The base version is named on purpose: this class's override would copy the item's string
    // over the text just stored.
    TCustomListControl::SetItemIndex(index);
}

void TComboBox::SetItemIndex(int32_t Value)
{
    StoreItemIndex(Value);
    // An index outside the items empties a list-only box, but leaves the words in one that can be
    // edited.
    if (GetItemIndex() >= 0)
        FText = GetItems()->GetStrings(GetItemIndex());
    else if (FStyle == csDropDownList)
        FText.clear();
    ShowItems();
}

void TComboBox::SelectItem(int32_t Index)
{
    SetItemIndex(Index);
    if (OnChange)
        OnChange(this);
}

void TComboBox::TypeText(const std::string& Value)
{
    if (FStyle == csDropDownList)
        return;
    FText = Value;
    TCustomListControl::SetItemIndex(GetItems()->IndexOf(Value));
    if (OnChange)
        OnChange(this);
}

void TComboBox::ItemsChanged(int32_t Index, int32_t Count)
{
    ShiftItemIndex(Index, Count);
    // Done between the shift and the showing, so that a list-only box whose chosen item was
    // deleted does not show its old text.
    if (GetItemIndex() < 0 && FStyle == csDropDownList)
        FText.clear();
    ShowItems();
}

QWidget* TComboBox::MakeClientWidget(QWidget* Frame)
{
    auto* combo = new QComboBox(Frame);
    combo->setEditable(FStyle != csDropDownList);
    qm::ForwardWidgetEvents(combo, this, false);
    // Qt sends activated for the user's choice only, even of the item already chosen, so OnChange
    // can fire with the index unchanged.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [this](int Index) {
        if (!FSyncing)
            qm::RunAtBoundary([this, Index] { SelectItem(Index); });
    });
    // Only an editable combo has a line edit; for a list-only one this is null.
    if (QLineEdit* line = combo->lineEdit())
        QObject::connect(line, &QLineEdit::textEdited, line, [this](const QString& Text) {
            if (!FSyncing)
                qm::RunAtBoundary([this, Text] { TypeText(Text.toStdString()); });
        });
    return combo;
}

int32_t TComboBox::ItemFrameWidth() const
{
    // The style's edit field of a box of some width; the widths of the frame and the arrow do not depend on it.
    constexpr int32_t kSomeWidth = 200;
    constexpr int32_t kSomeHeight = 21;
    // The style writes the item one pixel inside the field on either side.
    constexpr int32_t kWordsInset = 2;
    // Without a style (an application with no widgets) the room a common style takes.
    constexpr int32_t kCommonRoom = 26;
    const auto* combo = static_cast<const QComboBox*>(GetClientWidget());
    const QStyle* style = nullptr;
    if (combo != nullptr)
        style = combo->style();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        style = QApplication::style();
    if (style == nullptr)
        return kCommonRoom;
    QStyleOptionComboBox option;
    if (combo != nullptr)
        option.initFrom(combo);
    option.rect = QRect(0, 0, kSomeWidth, kSomeHeight);
    option.editable = FStyle != csDropDownList;
    const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // If the style leaves an edit field of 178 pixels in the 200, the result is 200 - 178 + 2 =
    // 24.
    return kSomeWidth - field.width() + kWordsInset;
}

void TComboBox::ShowItems()
{
    if (auto* combo = static_cast<QComboBox*>(GetClientWidget())) {
        const qm::TFlagScope syncing(FSyncing);
        combo->clear();
        for (int32_t i = 0; i < GetItems()->GetCount(); ++i)
            combo->addItem(QString::fromStdString(GetItems()->GetStrings(i)));
        combo->setMaxVisibleItems(FDropDownCount);
        combo->setCurrentIndex(GetItemIndex());
        // Comes after setCurrentIndex, which puts the item's string, or nothing for -1, into the
        // edit field and would wipe out typed text.
        if (combo->isEditable())
            combo->setEditText(QString::fromStdString(FText));
    }
}
