// The single-line edit: its text model, the keys and mouse it takes, its undo, the texts it holds back while the
// user types, and the Qt line edit that shows it.
#include "platform/ui/controls/edit.h"

#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/widget_events.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <utility>

namespace {

bool IsBlank(char16_t C)
{
    return C == u' ' || C == u'\t';
}

} // namespace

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
    if (FUserChanging) {
        FHeldText = Value;
        return;
    }
    FHeldText.reset();
    FText = Utf16ToUtf8(Utf8ToUtf16(Value));
    FKeptText = FText;
    FUserEdited = false;
    FAnchor = 0;
    FCaret = 0;
    FCanUndo = false;
    FEditing = false;
    ShowState();
    if (OnChange)
        OnChange(this);
}

void TEdit::MoveCaret(int32_t Caret, bool Extend)
{
    FCaret = std::clamp(Caret, 0, CharCount());
    if (!Extend)
        FAnchor = FCaret;
    FEditing = false;
    ShowState();
}

void TEdit::SetSelStart(int32_t Value)
{
    MoveCaret(Value, false);
}

void TEdit::SetSelLength(int32_t Value)
{
    const int32_t start = GetSelStart();
    FAnchor = start;
    MoveCaret(start + std::clamp(Value, 0, CharCount() - start), true);
}

void TEdit::SelectAll()
{
    FAnchor = 0;
    MoveCaret(CharCount(), true);
}

void TEdit::Undo()
{
    if (!FCanUndo)
        return;
    std::swap(FText, FUndoText);
    FAnchor = CharCount();
    FCaret = FAnchor;
    FEditing = false;
    ShowState();
    UserChanged();
}

void TEdit::EditText(const std::u16string& Insert)
{
    if (!FEditing) {
        FUndoText = FText;
        FCanUndo = true;
        FEditing = true;
    }
    const int32_t start = GetSelStart();
    std::u16string text = Utf8ToUtf16(FText);
    text.replace(static_cast<size_t>(start), static_cast<size_t>(GetSelLength()), Insert);
    FText = Utf16ToUtf8(text);
    FCaret = start + static_cast<int32_t>(Insert.size());
    FAnchor = FCaret;
    ShowState();
    UserChanged();
}

void TEdit::UserChanged()
{
    // What the last edit's handlers set is what shows when the user is done; an edit they answer with nothing
    // leaves the typed text.
    FHeldText.reset();
    FUserEdited = true;
    const qm::TValueScope<bool> changing(FUserChanging, true, FUserChanging);
    if (OnChange)
        OnChange(this);
}

void TEdit::FinishTyping()
{
    if (FUserChanging)
        return;
    std::optional<std::string> shown = std::exchange(FHeldText, std::nullopt);
    if (FLeaveRule && FUserEdited) {
        // What the handlers set wins: they know the value in use better than the rule's range.
        std::optional<std::string> value = FLeaveRule(FText);
        if (!value)
            shown = FKeptText;
        else if (!shown && *value != FText)
            shown = std::move(value);
        else if (!shown)
            // A value typed as the rule shows it stays, and is what a later text that is none gives way to.
            FKeptText = FText;
    }
    FUserEdited = false;
    if (!shown)
        return;
    SetText(*shown);
    // The user is still here after Return: the caret goes after the value, ready for more typing.
    MoveCaret(CharCount(), false);
}

void TEdit::DoExit()
{
    FinishTyping();
    TWinControl::DoExit();
}

void TEdit::KeyPress(char16_t& Key)
{
    TWinControl::KeyPress(Key);
    if (Key == VK_BACK) {
        if (GetSelLength() == 0 && FCaret > 0)
            FAnchor = FCaret - 1;
        if (GetSelLength() > 0)
            EditText({});
    } else if (Key >= u' ' && Key != 127) {
        EditText(std::u16string(1, Key));
    }
}

void TEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    const bool extend = Shift.Contains(ssShift);
    const bool selected = GetSelLength() > 0;
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        case 'A':
            SelectAll();
            break;
        case 'C':
            CopySelection();
            break;
        case 'X':
            CopySelection();
            if (selected)
                EditText({});
            break;
        case 'V':
            if (const QClipboard* clipboard = QGuiApplication::clipboard()) {
                // One line: what follows a line break is not the edit's.
                const QString pasted = clipboard->text().section(u'\n', 0, 0).remove(u'\r');
                EditText(pasted.toStdU16String());
            }
            break;
        case 'Z':
            Undo();
            break;
        default:
            break;
        }
        return;
    }
    switch (Key) {
    case VK_LEFT:
        MoveCaret(selected && !extend ? GetSelStart() : FCaret - 1, extend);
        break;
    case VK_RIGHT:
        MoveCaret(selected && !extend ? GetSelStart() + GetSelLength() : FCaret + 1, extend);
        break;
    case VK_HOME:
        MoveCaret(0, extend);
        break;
    case VK_END:
        MoveCaret(CharCount(), extend);
        break;
    case VK_UP:
    case VK_DOWN:
        if (FStepper)
            FStepper(Key == VK_UP);
        break;
    case VK_DELETE:
        if (!selected && FCaret < CharCount())
            FAnchor = FCaret + 1;
        if (GetSelLength() > 0)
            EditText({});
        break;
    default:
        break;
    }
}

void TEdit::CopySelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || GetSelLength() == 0)
        return;
    const std::u16string text = Utf8ToUtf16(FText);
    clipboard->setText(QString::fromStdU16String(
        text.substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelLength()))));
}

void TEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_SETFOCUS && Message.LParam == kFocusByKeyboard)
        // Tabbed into, the edit offers its whole text to be typed over; the widget shows this selection as it is.
        SelectAll();
    if (Message.Msg == WM_KILLFOCUS)
        // The keyboard's focus went elsewhere, to a control or to a widget of the toolkit's: the edit is left.
        FinishTyping();
    if (Message.Msg == CM_WANTSPECIALKEY) {
        // Left and Right move the caret rather than the form's focus, Up and Down step a number that steps. Return
        // stays the form's (its default button), but ends the typing first, so that the button sees the value as
        // the edit then shows it.
        if (Message.WParam == VK_RETURN)
            FinishTyping();
        const bool steps = FStepper && (Message.WParam == VK_UP || Message.WParam == VK_DOWN);
        Message.Result = Message.WParam == VK_LEFT || Message.WParam == VK_RIGHT || steps ? 1 : 0;
        return;
    }
    TWinControl::WndProc(Message);
}

int32_t TEdit::PositionAt(int32_t X, int32_t Y) const
{
    if (const auto* edit = static_cast<const QLineEdit*>(GetClientWidget()))
        return const_cast<QLineEdit*>(edit)->cursorPositionAt(QPoint(X, Y));
    return CharCount();
}

void TEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    const int32_t at = PositionAt(X, Y);
    if (Shift.Contains(ssDouble)) {
        // The word under the pointer: the run of characters between blanks (a number whole, with its sign).
        const std::u16string text = Utf8ToUtf16(FText);
        auto start = static_cast<size_t>(std::clamp(at, 0, CharCount()));
        auto end = start;
        while (start > 0 && !IsBlank(text[start - 1]))
            --start;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        FAnchor = static_cast<int32_t>(start);
        MoveCaret(static_cast<int32_t>(end), true);
        FMouseSelecting = false;
        return;
    }
    MoveCaret(at, Shift.Contains(ssShift));
    FMouseSelecting = true;
}

void TEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TWinControl::MouseMove(Shift, X, Y);
    if (FMouseSelecting && Shift.Contains(ssLeft))
        MoveCaret(PositionAt(X, Y), true);
}

void TEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TWinControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft)
        FMouseSelecting = false;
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
        const QString text = QString::fromStdString(FText);
        if (edit->text() != text)
            edit->setText(text);
        if (FAnchor == FCaret) {
            edit->deselect();
            edit->setCursorPosition(FCaret);
        } else {
            // A negative length leaves the caret at the selection's start.
            edit->setSelection(FAnchor, FCaret - FAnchor);
        }
    }
}

namespace qm {

std::optional<std::string> WholeNumberIn(std::string_view Text, int32_t Min, int32_t Max)
{
    const int32_t low = std::min(Min, Max);
    const int32_t high = std::max(Min, Max);
    const std::string trimmed = Trim(Text);
    int32_t value = 0;
    if (TryStrToInt(trimmed, value))
        return IntToStr(std::clamp(value, low, high));
    // Digits past what 32 bits hold are still a number, past the range's end on their sign's side.
    const std::string_view digits = std::string_view(trimmed).substr(
        !trimmed.empty() && (trimmed.front() == '-' || trimmed.front() == '+') ? 1 : 0);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return IntToStr(trimmed.front() == '-' ? low : high);
}

} // namespace qm
