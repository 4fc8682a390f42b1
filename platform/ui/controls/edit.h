// The single-line text editor: text, caret and selection kept by the control, typing and editing keys, and the
// edit's own one-step undo.
#pragma once

#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <string>

// The edit keeps its whole state and edits it itself, so that it works alike with and without a window; the
// window only shows the text and the caret. Text is UTF-8; positions count characters.
class TEdit : public TWinControl
{
public:
    explicit TEdit(TComponent* AOwner);

    const std::string& GetText() const { return FText; }
    // Setting the text by program puts the caret at its start and forgets the undo step, as the system's edit does.
    void SetText(const std::string& Value);
    int32_t GetSelStart() const { return FSelStart; }
    void SetSelStart(int32_t Value);
    int32_t GetSelLength() const { return FSelLength; }
    void SetSelLength(int32_t Value);

    // Puts back the text as it was before the user's last run of edits; undoing again redoes them.
    void Undo();
    bool CanUndo() const { return FCanUndo; }
    void ClearUndo() { FCanUndo = false; }

    TNotifyEvent OnChange;

    // Typing: the inherited event first (it may clear the key), then Backspace deletes and a printable character
    // replaces the selection.
    void KeyPress(char16_t& Key) override;
    // Left, Right, Home and End move the caret; Delete removes the selection or the character after the caret.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void CreateWnd() override;

private:
    int32_t CharCount() const;
    // Replaces Count characters from Start with Insert as the user's edit (kept for undo) and places the caret
    // after it.
    void EditText(int32_t Start, int32_t Count, const std::u16string& Insert);
    void ShowState();

    std::string FText;
    int32_t FSelStart = 0;
    int32_t FSelLength = 0;
    std::string FUndoText;
    bool FCanUndo = false;
    // The user's edits since the last undo step began: they undo together.
    bool FEditing = false;
};
