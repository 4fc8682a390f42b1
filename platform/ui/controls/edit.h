// The single-line text editor: text, caret and selection kept by the control, typing, editing and selecting keys,
// the mouse's selection, the clipboard, and the edit's own one-step undo.
#pragma once

#include "platform/ui/controls/controls.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The edit keeps its whole state and edits it itself, so that it works alike with and without a window; the
// window only shows the text and the caret. Text is UTF-8; positions count characters.
//
// A text the program sets while the edit's OnChange answers the user's own edit is held back until the user leaves
// the edit or presses Return: a handler that shows its value again in the edit (clamped, or as a linked slider or
// up-down shows it) then neither moves the caret nor rewrites what the user is typing.
//
// A number field has a rule for the text the user leaves in it: once the user leaves the edit or presses Return,
// it shows the value in use (held into a range, say), and a text that is no value gives way to the one shown
// before the user's edits. The edit then sets the text as a program does, so that its OnChange takes the value.
class TEdit : public TWinControl
{
public:
    // The text of the value Text stands for; nothing when Text stands for no value.
    using TLeaveRule = std::function<std::optional<std::string>(const std::string& Text)>;

    explicit TEdit(TComponent* AOwner);

    // The text as shown: what the user typed, while a text set meanwhile is held back.
    const std::string& GetText() const { return FText; }
    // Setting the text by program puts the caret at its start and forgets the undo step, as the system's edit does;
    // in the OnChange of the user's edit it is held back (see above).
    void SetText(const std::string& Value);
    // The start and length of the selection; the caret is at one of its ends.
    int32_t GetSelStart() const { return std::min(FAnchor, FCaret); }
    // Collapses the selection to the caret at Value.
    void SetSelStart(int32_t Value);
    // Selects Value characters from the selection's start, the caret at its end.
    int32_t GetSelLength() const { return FAnchor < FCaret ? FCaret - FAnchor : FAnchor - FCaret; }
    void SetSelLength(int32_t Value);
    void SelectAll();
    // Whether a text set in the user's edit waits to be shown.
    bool HoldsText() const { return FHeldText.has_value(); }
    void SetLeaveRule(TLeaveRule Rule) { FLeaveRule = std::move(Rule); }
    // What steps the edit's number (an up-down's arrows), Up with true: the Up and Down keys then call it.
    void SetStepper(std::function<void(bool Up)> Stepper) { FStepper = std::move(Stepper); }

    // Puts back the text as it was before the user's last run of edits; undoing again redoes them.
    void Undo();
    bool CanUndo() const { return FCanUndo; }
    void ClearUndo() { FCanUndo = false; }

    TNotifyEvent OnChange;

    // Typing: the inherited event first (it may clear the key), then Backspace deletes and a printable character
    // replaces the selection.
    void KeyPress(char16_t& Key) override;
    // Left, Right, Home and End move the caret, with Shift the selection's end; Delete removes the selection or the
    // character after the caret; Ctrl+A selects all, Ctrl+C, X and V copy, cut and paste, Ctrl+Z undoes; Up and Down
    // step the number where a stepper is set.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void CreateWnd() override;
    // Focus brought by the keyboard (Tab, Shift+Tab, a mnemonic) selects the whole text, as the screen shows it.
    void WndProc(TMessage& Message) override;
    // Leaving the edit shows the text held back.
    void DoExit() override;
    // A press places the caret (with Shift, the selection's end), a double press selects the word under the
    // pointer, and a move with the button down drags the selection's end.
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    int32_t CharCount() const;
    // The character position nearest a client point: from the shown widget, the text's end without one.
    int32_t PositionAt(int32_t X, int32_t Y) const;
    // Puts the caret at Caret; the selection's other end stays with Extend, else it collapses there.
    void MoveCaret(int32_t Caret, bool Extend);
    // Replaces the selection with Insert as the user's edit (kept for undo) and places the caret after it.
    void EditText(const std::u16string& Insert);
    // The text the user's edit made: OnChange runs with the program's texts held back.
    void UserChanged();
    // The user is done typing: shows the text held back, or the text the leave rule makes of the user's.
    void FinishTyping();
    void CopySelection() const;
    void ShowState();

    std::string FText;
    // The selection's fixed end and the caret, its moving end.
    int32_t FAnchor = 0;
    int32_t FCaret = 0;
    std::string FUndoText;
    bool FCanUndo = false;
    // The user's edits since the last undo step began: they undo together.
    bool FEditing = false;
    // Raised while OnChange answers the user's edit.
    bool FUserChanging = false;
    std::optional<std::string> FHeldText;
    TLeaveRule FLeaveRule;
    std::function<void(bool Up)> FStepper;
    // The text as the program last showed it, and whether the user edited it since.
    std::string FKeptText;
    bool FUserEdited = false;
    // The left button went down in the edit and drags the selection's end.
    bool FMouseSelecting = false;
};

namespace qm {

// The text of the whole number Text holds, blanks around it ignored, held to Min .. Max; nothing when Text holds
// no whole number.
std::optional<std::string> WholeNumberIn(std::string_view Text, int32_t Min, int32_t Max);

} // namespace qm
