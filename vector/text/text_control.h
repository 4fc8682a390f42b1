// The in-place text editors of the vector objects: TCVTextControl, the rich-text editor in which every character
// has its own format (also the memo renderer), and TCVEdit, the single-line editor of text objects.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/edit.h"
#include "vector/text/char_info.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TCVCanvas;

// The per-character layout caches, one entry per character plus one (the point after the last character). The
// metrics are 0 until measured, the positions -1 until laid out. Entries are wider than a byte, so characters
// taller or wider than 255 pixels lay out right.
struct TCVTextLayoutCaches
{
    std::vector<int32_t> LineHeight;
    std::vector<int32_t> Width;
    std::vector<int32_t> InternalLeading;
    std::vector<int32_t> Descent;
    std::vector<int32_t> X;
    std::vector<int32_t> Y;

    void Resize(size_t Count);
    void Insert(size_t Index, size_t Count);
    void Erase(size_t Index, size_t Count);
    void Reset(size_t Index, size_t Count);
};

// Rich text with a format per character: the text buffer (8-bit, Windows-1252, line breaks as single line feeds),
// the index array (one format index per character) and the format list, whose records are shared by equal
// formats. A memo hands its three parts over before Init and takes them back when editing or drawing ends.
class TCVTextControl : public TCustomControl
{
public:
    explicit TCVTextControl(TComponent* AOwner);
    ~TCVTextControl() override;

    // The memo's data. Setting them takes effect at Init; Take* hands them back and leaves the control without.
    // Either setter leaves an index entry per character and fresh caches, so that editing and painting a text set
    // without Init stay within them.
    void SetText(std::string Value);
    void SetCharIndex(std::vector<int32_t> Value);
    void SetCharFormats(TCVCharFormats Value) { FFormats = std::move(Value); }
    std::string TakeText();
    std::vector<int32_t> TakeCharIndex();
    TCVCharFormats TakeCharFormats();
    // The 8-bit text buffer as it stands.
    const std::string& GetText() const { return FText; }
    const std::vector<int32_t>& GetCharIndex() const { return FCharIndex; }
    const TCVCharFormats& GetCharFormats() const { return FFormats; }

    // Binds the text: caret 0, no selection; makes the index array and the format list when they are missing (one
    // record from the control's font, character brush and alignment); fresh caches and current format.
    void Init();
    // Clears the layout caches and repaints later.
    void Update() override;
    // Paints at once.
    void Repaint() override;

    // Settings.
    TBrush* GetCharBrush() { return &FCharBrush; }
    TPen* GetBorderPen() { return &FBorderPen; }
    TBrush* GetBackgroundBrush() { return &FBackgroundBrush; }
    TCVAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TCVAlignment Value) { FAlignment = Value; }
    double GetZoom() const { return FZoom; }
    void SetZoom(double Value) { FZoom = Value; }
    // Margins in percent of the box, held to -100 .. 100 (a number that is none counts as 0): beyond a whole box
    // no text shows, and the layout's arithmetic stays within its range.
    double GetMarginLeft() const { return FMarginLeft; }
    void SetMarginLeft(double Value) { FMarginLeft = HeldMargin(Value); }
    double GetMarginTop() const { return FMarginTop; }
    void SetMarginTop(double Value) { FMarginTop = HeldMargin(Value); }
    double GetMarginRight() const { return FMarginRight; }
    void SetMarginRight(double Value) { FMarginRight = HeldMargin(Value); }
    double GetMarginBottom() const { return FMarginBottom; }
    void SetMarginBottom(double Value) { FMarginBottom = HeldMargin(Value); }
    // The space between lines and a fixed line height, held to what a screen can show (kMaxLineSpan either way):
    // lines beyond it would never show, and the sums of many lines stay within 32 bits.
    static constexpr int32_t kMaxLineSpan = 1 << 16;
    int32_t GetLineSpace() const { return FLineSpace; }
    void SetLineSpace(int32_t Value) { FLineSpace = std::clamp(Value, -kMaxLineSpan, kMaxLineSpan); }
    // 0: each line as high as its fonts.
    int32_t GetFixedHeight() const { return FFixedHeight; }
    void SetFixedHeight(int32_t Value) { FFixedHeight = std::clamp(Value, -kMaxLineSpan, kMaxLineSpan); }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    // Drawing the alpha pass of an object: the colours the caller set on the canvas stay.
    bool GetDrawingAlpha() const { return FDrawingAlpha; }
    void SetDrawingAlpha(bool Value) { FDrawingAlpha = Value; }
    bool GetRecordFormattedText() const { return FRecordFormattedText; }
    void SetRecordFormattedText(bool Value) { FRecordFormattedText = Value; }
    // The drawn characters of the last paint, a line feed between lines (while recording is on).
    const std::string& GetFormattedText() const { return FFormattedText; }
    // A picture behind the control (not owned; nullptr: none), seen through a background brush that is not solid.
    TBitmap* GetBackgroundPicture() const { return FBackgroundPicture; }
    void SetBackgroundPicture(TBitmap* Value) { FBackgroundPicture = Value; }
    bool GetFontLocked() const { return FFontLocked; }
    // Every character drawn with the control's font, character brush and alignment; the format dialogs refuse.
    void SetFontLocked(bool Value);
    bool GetInsertMode() const { return FInsertMode; }
    TNotifyEvent OnCursorMoved;

    // Caret and selection ([SelStart, SelEnd), empty when SelStart >= SelEnd).
    int32_t GetCaret() const { return FCaret; }
    int32_t GetSelStart() const { return FSelStart; }
    int32_t GetSelEnd() const { return FSelEnd; }
    // The caret's top-left corner and height as the last paint placed them, relative to the box.
    TPoint GetCaretPos() const { return {FCaretX, FCaretY}; }
    int32_t GetCaretHeight() const { return FCaretHeight; }
    // The format the next typed character takes.
    const TCVCharInfo& GetCurrentFormat() const { return FCurrent; }
    const TCVTextLayoutCaches& GetCaches() const { return FCaches; }

    // Lays out and draws the text into the box at (X, Y) whose size W x H is given at zoom 1; fills the layout
    // caches, the caret position and (when recording) the formatted text.
    void PaintTo(TCVCanvas& Canvas, int32_t X, int32_t Y, int32_t W, int32_t H);
    // Prepares the back buffer's background: the picture behind the control, then the background brush.
    void ClearBitmap();
    // Puts character I's format (or, font locked, the control's font and character brush) on the canvas.
    void RestoreCharInfo(int32_t I, TCVCanvas& Canvas);

    // The character store.
    void RemoveUnreferenced();
    void AddChar(uint8_t C);
    int32_t DelChar(int32_t I);
    void ResetCache(int32_t I, int32_t Count);
    int32_t FindCharInfo(const TCVCharInfo& Record) const;
    void SaveCharInfo(int32_t I, const TCVCharInfo& Record);
    void CopyCharInfoTo(int32_t I, TCVCharInfo& Record) const;

    // Caret movement over indices and over the lines the last paint laid out.
    bool GoBackIdx(int32_t& I) const;
    void GoForwardIdx(int32_t& I) const;
    void GoWordBackIdx(int32_t& I) const;
    void GoWordForwardIdx(int32_t& I) const;
    void MoveHome();
    void MoveEnd();
    void MoveUp();
    void MoveDown();
    void MoveTo(int32_t X, int32_t Y);
    // Extends the selection by the caret's move from Previous (with Shift, or with the left button dragging),
    // else clears it.
    void SStop(int32_t Previous, TShiftState Shift);
    void ResetSelection();
    void RemoveSelected();

    // Formatting: the selected characters, then the current format.
    void IncFontSize();
    void DecFontSize();
    void InsertAlign(TCVAlignment Alignment);
    void SetXFont(const TFont& Font);
    void SetXBackColor(TColor Color);
    void SwitchFontStyle(TFontStyle Style);

    void CopyToClipboard();
    void PasteFromClipboard();

    // What the user does, as the window's messages deliver it; tests synthesise these.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void Resize() override;
    void DoCursorMoved();

private:
    // The format a fresh text starts with: the control's font, character brush and alignment.
    TCVCharInfo ControlFormat() const;
    int32_t Length() const { return static_cast<int32_t>(FText.size()); }
    // At least an index entry per character, and caches for the text as it stands.
    void FitIndexAndCaches();
    // Inserts Chars at the caret, each in its own of Formats (none: the current format), and moves the caret past.
    void InsertChars(std::string_view Chars, std::span<const TCVCharInfo> Formats);
    // Removes Count characters from I on.
    void EraseChars(int32_t I, int32_t Count);
    const TCVCharInfo& FormatOf(int32_t I) const;
    // The caret moved by key or mouse: typing continues the format before it.
    void TakeFormatBeforeCaret();
    // Applies Change to each selected character's format and to the current format.
    template <typename TChange>
    void ChangeFormats(TChange Change);
    // The word under the caret becomes the selection (double click).
    void SelectWord(TShiftState Shift);
    // Runs the format commands bound to shortcuts; true when one matched.
    bool RunShortCut(uint16_t Key, TShiftState Shift);
    void ChooseFont();
    void ChooseBackColor();
    // Paints now when there is something to show.
    void PaintNow();
    // The height auto-size asked for, set once the paint is over (never from inside it).
    void RequestHeight(int32_t Height);
    // True when the height changed.
    bool ApplyRequestedHeight();
    bool ShowsItself() const { return GetVisible() && GetParent() != nullptr; }

    std::string FText;
    std::vector<int32_t> FCharIndex;
    TCVCharFormats FFormats;
    TCVTextLayoutCaches FCaches;

    int32_t FCaret = 0;
    int32_t FCaretX = 0;
    int32_t FCaretY = 0;
    int32_t FCaretHeight = 0;
    int32_t FSelStart = 0;
    int32_t FSelEnd = 0;
    TPoint FLastClick{};
    bool FCaptured = false;
    bool FFocusCaret = false;
    TCVCharInfo FCurrent;
    bool FInsertMode = true;

    bool FFontLocked = false;
    bool FAutoSize = false;
    bool FDrawingAlpha = false;
    bool FRecordFormattedText = false;
    TBrush FCharBrush;
    TPen FBorderPen;
    TBrush FBackgroundBrush;
    TCVAlignment FAlignment = cvjLeft;
    double FZoom = 1.0;
    static double HeldMargin(double Value) { return std::isfinite(Value) ? std::clamp(Value, -100.0, 100.0) : 0.0; }
    double FMarginLeft = 0.0;
    double FMarginTop = 0.0;
    double FMarginRight = 0.0;
    double FMarginBottom = 0.0;
    int32_t FLineSpace = 0;
    int32_t FFixedHeight = 0;
    TBitmap* FBackgroundPicture = nullptr;
    std::string FFormattedText;
    TBitmap FBackBuffer;
    int32_t FRequestedHeight = -1;
};

// The single-line editor of text objects: the platform's edit, without Tab characters.
class TCVEdit : public TEdit
{
public:
    using TEdit::TEdit;

    void KeyPress(char16_t& Key) override;
    // Shows the text in the control's font and colours (the vector view sets them for the edited object).
    void ShowLook();

protected:
    void WndProc(TMessage& Message) override;
    void CreateWnd() override;
};

namespace qm {

// UTF-8 text as the editor's 8-bit characters (Windows-1252), leaving out every character that code page lacks.
std::string TextControlChars(std::string_view Utf8);

} // namespace qm

// Registers the clipboard format "CORVANE TEXTMEMO".
void CVInitialize_cvtextc();
void CVFinalize_cvtextc();
// The private clipboard format of rich text (0 before start-up).
extern constinit uint32_t CVTEXTMEMOCLIPFORMAT;
