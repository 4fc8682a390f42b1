// The single-line edit: its text model, the keys it takes, its undo, and the Qt line edit that shows it.
#include "platform/ui/controls/edit.h"

#include "platform/base/strings.h"
#include "platform/ui/controls/widget_events.h"

#include <QLineEdit>
#include <QString>

#include <algorithm>

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

int32_t TEdit::CharCount() const
{
    return static_cast<int32_t>(Utf8ToUtf16(FText).size());
}

void TEdit::SetText(const std::string& Value)
{
    FText = Utf16ToUtf8(Utf8ToUtf16(Value));
    FSelStart = 0;
    FSelLength = 0;
    FCanUndo = false;
    FEditing = false;
    ShowState();
    if (OnChange)
        OnChange(this);
}

void TEdit::SetSelStart(int32_t Value)
{
    FSelStart = std::clamp(Value, 0, CharCount());
    FSelLength = 0;
    FEditing = false;
    ShowState();
}

void TEdit::SetSelLength(int32_t Value)
{
    FSelLength = std::clamp(Value, 0, CharCount() - FSelStart);
    FEditing = false;
    ShowState();
}

void TEdit::Undo()
{
    if (!FCanUndo)
        return;
    std::swap(FText, FUndoText);
    FSelStart = CharCount();
    FSelLength = 0;
    FEditing = false;
    ShowState();
    if (OnChange)
        OnChange(this);
}

void TEdit::EditText(int32_t Start, int32_t Count, const std::u16string& Insert)
{
    if (!FEditing) {
        FUndoText = FText;
        FCanUndo = true;
        FEditing = true;
    }
    std::u16string text = Utf8ToUtf16(FText);
    text.replace(static_cast<size_t>(Start), static_cast<size_t>(Count), Insert);
    FText = Utf16ToUtf8(text);
    FSelStart = Start + static_cast<int32_t>(Insert.size());
    FSelLength = 0;
    ShowState();
    if (OnChange)
        OnChange(this);
}

void TEdit::KeyPress(char16_t& Key)
{
    TWinControl::KeyPress(Key);
    if (Key == VK_BACK) {
        if (FSelLength > 0)
            EditText(FSelStart, FSelLength, {});
        else if (FSelStart > 0)
            EditText(FSelStart - 1, 1, {});
    } else if (Key >= u' ' && Key != 127) {
        EditText(FSelStart, FSelLength, std::u16string(1, Key));
    }
}

void TEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    const int32_t count = CharCount();
    switch (Key) {
    case VK_LEFT:
        SetSelStart(FSelLength > 0 ? FSelStart : FSelStart - 1);
        break;
    case VK_RIGHT:
        SetSelStart(FSelLength > 0 ? FSelStart + FSelLength : FSelStart + 1);
        break;
    case VK_HOME:
        SetSelStart(0);
        break;
    case VK_END:
        SetSelStart(count);
        break;
    case VK_DELETE:
        if (FSelLength > 0)
            EditText(FSelStart, FSelLength, {});
        else if (FSelStart < count)
            EditText(FSelStart, 1, {});
        break;
    default:
        break;
    }
}

QWidget* TEdit::MakeClientWidget(QWidget* Frame)
{
    auto* edit = new QLineEdit(Frame);
    edit->setFrame(false);
    // The control edits its own text: the widget's input comes here as messages and the widget only shows it.
    qm::ForwardWidgetEvents(edit, this, true);
    return edit;
}

void TEdit::CreateWnd()
{
    ShowState();
}

void TEdit::ShowState()
{
    if (auto* edit = static_cast<QLineEdit*>(GetClientWidget())) {
        edit->setText(QString::fromStdString(FText));
        edit->setSelection(FSelStart, FSelLength);
        if (FSelLength == 0)
            edit->setCursorPosition(FSelStart);
    }
}
