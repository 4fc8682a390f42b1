// What the user does to the text editors: keys, shortcuts and the format dialogs, the mouse, and the window's
// messages.
#include "platform/base/strings.h"
#include "platform/gfx/qt_colour.h"
#include "platform/gfx/qt_font.h"
#include "platform/ui/dialogs/font_colour_dialogs.h"
#include "vector/text/text_control.h"
#include "vector/view/vect_unit.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// Turns keys, mouse points and window messages into calls on the caret, the selection and the
// character store, then has the text laid out again. Selections grow from a caret index noted
// before the move, which SStop compares with the new one. Clipboard messages are replayed as the
// key presses bound to them, so they share KeyDown and RunShortCut with the keyboard. A height
// asked for during a paint waits in FRequestedHeight and is applied afterwards, by a posted
// message or, without a window, by PaintNow.
constexpr uint8_t kParagraphBreak = 10;
constexpr uint16_t kF2 = VK_F1 + 1;
// Auto-size's new height, posted to the control so that it is set once the paint is over.
constexpr uint32_t CM_TEXTAUTOSIZE = WM_USER + 0x0C10;

// Packs the key's low byte and the modifier flags into one value that compares directly with the
// shortcut table: Ctrl+B gives 0x42 | scCtrl. KeyOfShortCut is the reverse.
TShortCut ShortCutOf(uint16_t Key, TShiftState Shift)
{
    TShortCut s = static_cast<TShortCut>(Key & 0xFF);
    if (Shift.Contains(ssShift))
        s |= scShift;
    if (Shift.Contains(ssCtrl))
        s |= scCtrl;
    if (Shift.Contains(ssAlt))
        s |= scAlt;
    return s;
}

// A control that takes the navigation keys itself answers CM_WANTSPECIALKEY with 1 for Tab, the page keys, End,
// Home and the arrows, and hands the key on to its KeyUp; the key is returned for that.
std::optional<uint16_t> TakeSpecialKey(TMessage& Message)
{
    const auto key = static_cast<uint16_t>(Message.WParam);
    // VK_PRIOR to VK_DOWN is one unbroken run of codes, 0x21 to 0x28; Tab (0x09) lies outside it
    // and needs its own test. For other keys the result the inherited handler left stands.
    if (key != VK_TAB && (key < VK_PRIOR || key > VK_DOWN))
        return std::nullopt;
    Message.Result = 1;
    return key;
}

// The key and shift state a shortcut stands for.
void KeyOfShortCut(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift)
{
    Key = static_cast<uint16_t>(ShortCut & 0xFF);
    Shift = {};
    if (ShortCut & scShift)
        Shift.Include(ssShift);
    if (ShortCut & scCtrl)
        Shift.Include(ssCtrl);
    if (ShortCut & scAlt)
        Shift.Include(ssAlt);
}

} // namespace

// Keys --------------------------------------------------------------------------------------------------------------

void TCVTextControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The owner's key event comes first and may take the key (Escape ends in-place editing).
    TCustomControl::KeyDown(Key, Shift);
    // A key the owner took arrives here as 0 and must neither edit nor run a shortcut.
    if (Key == 0)
        return;
    const int32_t previous = FCaret;
    const bool ctrl = Shift.Contains(ssCtrl);
    bool moves = false;
    switch (Key) {
    case VK_BACK:
        if (FSelStart < FSelEnd) {
            RemoveSelected();
            // GoBackIdx moves the caret itself and reports whether it could, so at the start of
            // the text nothing is deleted; otherwise the caret already stands on the character to
            // remove.
            Update();
        } else if (GoBackIdx(FCaret)) {
            DelChar(FCaret);
            Update();
        }
        break;
    case VK_RETURN:
        // The break is inserted here; KeyPress ignores characters below a space, so Return's own
        // character does not add a second one.
        AddChar(kParagraphBreak);
        Update();
        break;
    case VK_END:
        // The casts to void give both branches of the conditional the same type; the same goes for
        // Home and Left below.
        ctrl ? void(FCaret = static_cast<int32_t>(FText.size())) : MoveEnd();
        moves = true;
        break;
    case VK_HOME:
        ctrl ? void(FCaret = 0) : MoveHome();
        moves = true;
        break;
    case VK_LEFT:
        ctrl ? GoWordBackIdx(FCaret) : void(GoBackIdx(FCaret));
        moves = true;
        break;
    case VK_RIGHT:
        ctrl ? GoWordForwardIdx(FCaret) : GoForwardIdx(FCaret);
        moves = true;
        break;
    case VK_UP:
        MoveUp();
        moves = true;
        break;
    case VK_DOWN:
        MoveDown();
        moves = true;
        break;
    case VK_INSERT:
        FInsertMode = !FInsertMode;
        break;
    case VK_DELETE:
        if (FSelStart < FSelEnd)
            RemoveSelected();
        else
            DelChar(FCaret);
        Update();
        break;
    case VK_F1:
    case kF2:
        if (Shift.Contains(ssShift)) {
            // Shift+F1 shrinks the font and Shift+F2 enlarges it; without Shift both keys fall
            // through to the shortcuts only.
            Key == VK_F1 ? DecFontSize() : IncFontSize();
            Update();
        }
        break;
    default:
        break;
    }
    // Only a real move counts: Left at the start of the text leaves the selection and the current
    // format as they are.
    if (moves && FCaret != previous) {
        TakeFormatBeforeCaret();
        SStop(previous, Shift);
        Update();
    }
    RunShortCut(Key, Shift);
}

// The position of the match in cvgMemoShortCuts is taken as the command, so the table must keep
// the order of TCVMemoShortCut. If two commands share a shortcut, the earlier entry wins.
bool TCVTextControl::RunShortCut(uint16_t Key, TShiftState Shift)
{
    const TShortCut pressed = ShortCutOf(Key, Shift);
    const auto match = std::find(cvgMemoShortCuts.begin(), cvgMemoShortCuts.end(), pressed);
    // A key with low byte 0 and no modifiers packs to 0, which must not match a table entry that
    // holds 0.
    if (pressed == 0 || match == cvgMemoShortCuts.end())
        return false;
    switch (static_cast<TCVMemoShortCut>(match - cvgMemoShortCuts.begin())) {
    case cvsLEFTALIGN:
        InsertAlign(cvjLeft);
        break;
    case cvsCENTERALIGN:
        InsertAlign(cvjCenter);
        break;
    case cvsRIGHTALIGN:
        InsertAlign(cvjRight);
        break;
    case cvsJUSTIFIED:
        InsertAlign(cvjJustify);
        break;
    case cvsCOPY:
        CopyToClipboard();
        // Copying changes neither text nor layout, so it skips the Update below.
        return true;
    case cvsCUT:
        // The copy has to come first, as it reads the selection that the next call removes.
        CopyToClipboard();
        RemoveSelected();
        break;
    case cvsPASTE:
        RemoveSelected();
        PasteFromClipboard();
        break;
    case cvsFONTSELECT:
        // With the font locked the shortcut still counts as handled, but no dialog opens.
        if (FFontLocked)
            return true;
        ChooseFont();
        break;
    case cvsBOLD:
        SwitchFontStyle(fsBold);
        break;
    case cvsITALIC:
        SwitchFontStyle(fsItalic);
        break;
    case cvsUNDERLINE:
        SwitchFontStyle(fsUnderline);
        break;
    case cvsBACKCOLORSELECT:
        if (FFontLocked)
            return true;
        ChooseBackColor();
        break;
    }
    Update();
    return true;
}

// The dialog starts from the format the next typed character would take, not from the control's
// font. Cancelling leaves every format untouched.
void TCVTextControl::ChooseFont()
{
    const TComponentPtr<TFontDialog> dialog = MakeComponent<TFontDialog>(this);
    TFont& font = *dialog->GetFont();
    font.SetName(Win1252ToUtf8(FCurrent.GetFontName()));
    font.SetHeight(FCurrent.FontHeight);
    font.SetStyle(FCurrent.FontStyle);
    font.SetColor(FCurrent.FontColor);
    if (dialog->Execute())
        SetXFont(font);
}

void TCVTextControl::ChooseBackColor()
{
    const TComponentPtr<TColorDialog> dialog = MakeComponent<TColorDialog>(this);
    dialog->SetColor(FCurrent.BackColor);
    if (dialog->Execute())
        SetXBackColor(dialog->GetColor());
}

void TCVTextControl::KeyPress(char16_t& Key)
{
    TCustomControl::KeyPress(Key);
    // The inherited call may have set the key to 0, which this test drops along with the other
    // control characters.
    if (Key >= u' ' && Key != 127) {
        // Characters outside Windows-1252 are ignored before the selection is touched, so they
        // cannot erase it. The euro sign, U+20AC, passes as byte 0x80.
        if (const std::optional<uint8_t> c = Win1252Byte(Key)) {
            RemoveSelected();
            if (!FInsertMode)
                DelChar(FCaret);
            AddChar(*c);
        }
    }
    Repaint();
}

// Mouse -------------------------------------------------------------------------------------------------------------

void TCVTextControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft)
        FCaptured = true;
    // Only a control on a form takes the focus, as the class library's controls do.
    if (!Focused() && GetParentForm(this) != nullptr && CanFocus())
        SetFocus();
    // The caret is first put back on the last click to find the anchor index, then on the new
    // point, and the selection is extended between the two. The new point becomes the anchor of
    // the next Shift+click.
    if (Shift.Contains(ssShift)) {
        MoveTo(FLastClick.X, FLastClick.Y);
        const int32_t p = FCaret;
        MoveTo(X, Y);
        if (FCaret != p) {
            SStop(p, Shift);
            Update();
        }
        FLastClick = {X, Y};
    } else {
        FLastClick = {X, Y};
        ResetSelection();
        MoveTo(X, Y);
    }
    Update();
    DoCursorMoved();
}

void TCVTextControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FCaptured)
        return;
    // The selection is rebuilt from the click on each move instead of being extended from the last
    // one, so dragging back towards the click shrinks it.
    ResetSelection();
    MoveTo(FLastClick.X, FLastClick.Y);
    const int32_t p = FCaret;
    MoveTo(X, Y);
    if (FCaret != p) {
        // The held button drags the selection out from the click.
        Shift.Include(ssLeft);
        SStop(p, Shift);
        Update();
    }
    DoCursorMoved();
}

void TCVTextControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft)
        FCaptured = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCVTextControl::SelectWord(TShiftState Shift)
{
    if (FText.empty())
        return;
    ResetSelection();
    GoWordBackIdx(FCaret);
    const int32_t a = FCaret;
    GoWordForwardIdx(FCaret);
    // Back over the blanks after the word, to just after its last character.
    int32_t i = FCaret;
    // With the caret at the end of the text this reads the string's terminating zero, which counts
    // as a blank: for "ab" and caret 2, i steps back to 1 and the caret ends at 2 again.
    while (i > a && static_cast<uint8_t>(FText[static_cast<size_t>(i)]) < 33)
        --i;
    FCaret = i + 1;
    TakeFormatBeforeCaret();
    // SStop would clear the selection without Shift; with it, the range from the word's start to
    // the caret is selected.
    Shift.Include(ssShift);
    SStop(a, Shift);
    Update();
}

void TCVTextControl::DoCursorMoved()
{
    if (OnCursorMoved)
        OnCursorMoved(this);
}

// Messages ----------------------------------------------------------------------------------------------------------

void TCVTextControl::WndProc(TMessage& Message)
{
    // Going through KeyDown gives the owner's key event its say here too, and follows whatever
    // shortcut the table binds. A command bound to 0 does nothing, since KeyDown stops at key 0.
    const auto runShortCut = [this](TCVMemoShortCut Command) {
        uint16_t key = 0;
        TShiftState shift;
        KeyOfShortCut(cvgMemoShortCuts[Command], key, shift);
        KeyDown(key, shift);
    };
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        // The inherited handler runs first, so that the 1 set by TakeSpecialKey is the answer that
        // stays.
        TCustomControl::WndProc(Message);
        if (std::optional<uint16_t> key = TakeSpecialKey(Message))
            KeyUp(*key, qm::KeyboardShiftState());
        return;
    case WM_CUT:
        runShortCut(cvsCUT);
        return;
    case WM_COPY:
        runShortCut(cvsCOPY);
        return;
    case WM_PASTE:
        runShortCut(cvsPASTE);
        return;
    case WM_LBUTTONDBLCLK:
        TCustomControl::WndProc(Message);
        SelectWord(qm::MouseShiftState(Message.WParam));
        return;
    case WM_KILLFOCUS:
        TCustomControl::WndProc(Message);
        FFocusCaret = false;
        // The caret is drawn into the control's own surface while it has the focus, so it takes a
        // repaint to remove it.
        Invalidate();
        return;
    case CM_TEXTAUTOSIZE:
        ApplyRequestedHeight();
        return;
    default:
        TCustomControl::WndProc(Message);
        return;
    }
}

void TCVTextControl::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // These class styles make Windows invalidate the whole window whenever its size changes;
    // Resize asks for the new layout and repaint itself.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCVTextControl::Resize()
{
    TCustomControl::Resize();
    Update();
}

// PaintTo calls this in the middle of its layout, where a resize would reach Update and clear the
// caches being filled. So the height is only noted; a later request replaces an earlier one.
void TCVTextControl::RequestHeight(int32_t Height)
{
    FRequestedHeight = Height;
    if (const HWND window = GetAllocatedHandle())
        PostMessage(window, CM_TEXTAUTOSIZE, 0, 0);
}

bool TCVTextControl::ApplyRequestedHeight()
{
    const int32_t height = FRequestedHeight;
    // Cleared before SetHeight, because the resize may lead to a paint that makes a new request,
    // which clearing afterwards would lose. Further posted messages then find -1 and change
    // nothing.
    FRequestedHeight = -1;
    if (height < 0 || height == GetHeight())
        return false;
    SetHeight(height);
    return true;
}

void TCVTextControl::PaintNow()
{
    // The inherited Update, not this class's own, which would clear the caches and only repaint
    // later.
    TCustomControl::Update();
    // Without a window nothing delivers a posted height: the paint is over here, so it is set now, and the resize
    // repaints. Auto-size only ever grows the control, so this ends once the text fits.
    while (GetAllocatedHandle() == 0) {
        const int32_t before = GetHeight();
        // For example, at height 40 a request for 60 is applied and painted again; if that paint
        // asks for nothing more, the loop ends. A height that did not grow ends it as well, so it
        // cannot run forever.
        if (!ApplyRequestedHeight() || GetHeight() <= before)
            break;
        Invalidate();
        TCustomControl::Update();
    }
}

// TCVEdit -----------------------------------------------------------------------------------------------------------

void TCVEdit::KeyPress(char16_t& Key)
{
    // VK_TAB equals the tab character, 9. It is cleared before the inherited call, so the edit
    // receives no character to insert.
    if (Key == VK_TAB)
        Key = 0;
    TEdit::KeyPress(Key);
}

void TCVEdit::ShowLook()
{
    QWidget* widget = GetClientWidget();
    // Without a widget there is nothing to style yet; CreateWnd calls this again once there is
    // one.
    if (widget == nullptr)
        return;
    const TFont& font = *GetFont();
    // The face the text's width is measured in, so that what the editor shows fits the box sized for it.
    widget->setFont(qm::QtFontOf(font));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, qm::QtColorOf(GetColor()));
    palette.setColor(QPalette::Window, qm::QtColorOf(GetColor()));
    palette.setColor(QPalette::Text, qm::QtColorOf(font.GetColor()));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void TCVEdit::CreateWnd()
{
    // The widget ShowLook styles comes from the inherited call, so the order matters; a window
    // created anew gets the look again.
    TEdit::CreateWnd();
    ShowLook();
}

void TCVEdit::WndProc(TMessage& Message)
{
    // The inherited handler goes first because TakeSpecialKey overwrites its result for the
    // navigation keys.
    TEdit::WndProc(Message);
    if (Message.Msg == CM_WANTSPECIALKEY)
        if (std::optional<uint16_t> key = TakeSpecialKey(Message))
            KeyUp(*key, qm::KeyboardShiftState());
}
