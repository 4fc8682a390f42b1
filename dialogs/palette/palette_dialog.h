// The modal palette picker: a grid of up to 32 colour cells per row, the cell under the mouse outlined in black.
#pragma once

#include "core/base/defs.h"
#include "platform/base/component.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/windows/modal.h"

#include <cstdint>
#include <string>
#include <vector>

// The dialog holds its whole state; a window shows it only while Execute runs. Its owner frees it, or the caller
// holds it in a TComponentPtr.
class TCorvanePaletteDialog : public TComponent
{
public:
    // The dialog's one button, as built.
    struct TCancelButton
    {
        std::string Caption = "&Cancel";
        int32_t Left = 4;
        int32_t Top = 136;
        TModalResult ModalResult = mrCancel;
        bool Cancel = true; // answers the Escape key
    };

    // Cells a row.
    static constexpr int32_t kColumns = 32;

    explicit TCorvanePaletteDialog(TComponent* AOwner);

    // Copies the Count entries of Palette (none for a negative count or nullptr), so that the caller's array may
    // go before the dialog is shown.
    void SetPalette(const TRGB* Palette, int32_t Count);
    // Shows the dialog modally; true when a colour was chosen.
    bool Execute();

    // The chosen colour.
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }

    const std::string& GetCaption() const { return FCaption; }
    // Outer bounds in screen coordinates: 520 x 199, centred on the screen until shown, then over the window it
    // opened over (kept on the screen).
    TRect GetBounds() const { return FBounds; }
    const TCancelButton& GetCancelButton() const { return FCancelButton; }
    // The cancel button's caption, in the caller's language.
    void SetCancelCaption(const std::string& Caption) { FCancelButton.Caption = Caption; }
    int32_t GetEntryCount() const { return static_cast<int32_t>(FPalette.size()); }
    // The entry under the mouse; -1 before any.
    int32_t GetIndexUnderMouse() const { return FIndexUnderMouse; }
    TModalResult GetModalResult() const { return FModalResult; }

    // What the user does, in client coordinates; the shown window and tests call these.
    void Paint(TCanvas& Canvas) const;
    // True when the entry under the mouse changed, so that the cells are painted again.
    bool MouseMove(int32_t X, int32_t Y);
    // The keyboard's way: moves the outline Step entries on (1 a cell right, kColumns a row down), or to the first
    // entry when none is outlined; true when it moved. Click then chooses the outlined entry.
    bool MoveOutline(int32_t Step);
    void Click();

    // The cell of entry Index: (16 (i mod 32) + 1, 16 (i div 32) + 1) to 15 pixels further, outline included.
    static TRect CellRect(int32_t Index);
    // The entry whose cell a point is in, whatever the count; -1 left or right of the 32 columns.
    static int32_t CellAt(int32_t X, int32_t Y);

private:
    TModalResult RunWindow();

    std::vector<TRGB> FPalette;
    int32_t FIndexUnderMouse = -1;
    TColor FColor = 0;
    TModalResult FModalResult = mrNone;
    std::string FCaption = "Palette";
    TRect FBounds;
    TCancelButton FCancelButton;
};
