// In-place text editing of the vector view: the single-line editor over a text object and the rich-text editor over
// a memo, laid over the object at the view's zoom and scroll, and the keys and focus that open and end them.
#include "core/base/numeric.h"
#include "core/words/words.h"
#include "platform/base/strings.h"
#include "platform/gfx/logical_font.h"
#include "render/interface_utils.h"
#include "vector/view/corvane_vect.h"

#include <utility>

namespace {

constexpr uint16_t kF2 = VK_F1 + 1;
constexpr TFontCharset kRussianCharset = 204;

// The character set the editors need for the user's language, when the default one lacks its letters.
std::optional<TFontCharset> LocaleCharset()
{
    switch (qm::SystemMsgLanguage()) {
    case msGreek:
        return GREEK_CHARSET;
    case msRussian:
        return kRussianCharset;
    default:
        return std::nullopt;
    }
}

bool IsTextKind(TCVVObjectKind Kind)
{
    return Kind == cvkTEXT || Kind == cvkMEMO;
}

bool IsArrowKey(WPARAM Key)
{
    return Key == VK_LEFT || Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN;
}

} // namespace

// The view's refresh ------------------------------------------------------------------------------------------------

void TCorvaneVect::Update()
{
    TCorvaneView::Update();
    UpdateTextEdit();
}

void TCorvaneVect::ViewChange(int32_t Change)
{
    TCorvaneView::ViewChange(Change);
    if (IsEditMode())
        UpdateTextEdit();
}

// Opening and closing -----------------------------------------------------------------------------------------------

void TCorvaneVect::SetObjTextEditMode(int32_t HObj)
{
    const int32_t h = ResolveHandle(HObj);
    if (h == FEditingObject)
        return;
    CancelInteracts();
    if (!IsLiveObject(h))
        return;
    UnSelAllObjects();
    AddSelObjectEx(h);
    FEditingObject = h;
    ActivateTextEdit();
    Update();
}

void TCorvaneVect::EditObjectText(int32_t HObj)
{
    if (HObj == FEditingObject)
        return;
    // Opening another editor would bind the open one to a second object and lose what was typed in the first.
    RemoveTextEdit();
    FEditingObject = HObj;
    ActivateTextEdit();
}

void TCorvaneVect::FocusIfPossible(TWinControl& Control)
{
    if (HandleAllocated() && Control.CanFocus())
        Control.SetFocus();
}

void TCorvaneVect::ActivateTextEdit()
{
    TCVVObject* o = IsLiveObject(FEditingObject) ? GetObj(FEditingObject) : nullptr;
    if (o == nullptr || !o->TextEditable || !IsTextKind(o->Kind)) {
        FEditingObject = -1;
        return;
    }
    const std::optional<TFontCharset> charset = LocaleCharset();
    if (charset)
        GetFont()->SetCharset(*charset);
    if (o->Kind == cvkTEXT) {
        FTextEdit->SetParent(this);
        FTextEdit->SetCtl3D(false);
        if (charset)
            FTextEdit->GetFont()->SetCharset(*charset);
        UpdateTextEdit();
        FTextEdit->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
            TextEditKeyDown(Sender, Key, Shift);
        };
        FTextEdit->OnChange = [this](TObject* Sender) { TextEditOnChange(Sender); };
        FTextEdit->SetText(o->Text.value_or(std::string()));
        FTextEdit->SetVisible(true);
        FocusIfPossible(*FTextEdit);
    } else {
        FMemoEdit->SetParent(this);
        if (charset)
            FMemoEdit->GetFont()->SetCharset(*charset);
        FMemoEdit->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
            MemoEditKeyDown(Sender, Key, Shift);
        };
        // The editor works on copies: the record stays whole (saves, undo steps) until editing hands them back.
        FMemoEdit->SetText(o->Text.value_or(std::string()));
        FMemoEdit->SetCharIndex(o->MemoCharIndex);
        FMemoEdit->SetCharFormats(o->MemoCharInfo);
        UpdateTextEdit();
        FMemoEdit->Init();
        FMemoEdit->SetVisible(true);
        FocusIfPossible(*FMemoEdit);
    }
    if (OnActivateTextEdit)
        OnActivateTextEdit(this);
}

bool TCorvaneVect::RemoveTextEdit()
{
    if (!IsEditMode())
        return false;
    // Editing is over before any handler runs: one that removes the edited object must not end it a second time.
    TCVVObject* o = GetObj(std::exchange(FEditingObject, -1));
    if (o == nullptr)
        return true;
    if (o->Kind == cvkTEXT) {
        o->Text = FTextEdit->GetText();
        if (o->TextAutoSize && !FEndingForGood)
            o->x2 = o->x1 + qm::TruncToInt32(EditorTextWidth(*o->Text) / (GetZoomX() / 100.0));
        FTextEdit->SetVisible(false);
    } else {
        FMemoEdit->RemoveUnreferenced();
        if (o->TextAutoSize && !FEndingForGood)
            o->y2 = o->y1 + qm::TruncToInt32(FMemoEdit->GetClientHeight() / (GetZoomY() / 100.0));
        o->Text = FMemoEdit->TakeText();
        o->MemoCharInfo = FMemoEdit->TakeCharFormats();
        o->MemoCharIndex = FMemoEdit->TakeCharIndex();
        FMemoEdit->SetBackgroundPicture(nullptr);
        FMemoEdit->SetVisible(false);
    }
    // A view being freed tells nobody: the handlers' owners may be gone already.
    if (FEndingForGood)
        return true;
    if (OnDeactivateTextEdit)
        OnDeactivateTextEdit(this);
    FocusIfPossible(*this);
    DoVectorialChanged();
    return true;
}

void TCorvaneVect::BeforeDestruction()
{
    FEndingForGood = true;
    RemoveTextEdit();
    TCorvaneView::BeforeDestruction();
}

// Placing -----------------------------------------------------------------------------------------------------------

int32_t TCorvaneVect::EditorTextWidth(const std::string& Text)
{
    return qm::TextExtent(*FTextEdit->GetFont(), Text).cx;
}

void TCorvaneVect::StyleTextEditor(const TCVVObject& Obj)
{
    TFont& font = *FTextEdit->GetFont();
    font.SetColor(Obj.PenColor);
    const int32_t boxHeight = YBmp2Scr(Obj.y2) - YBmp2Scr(Obj.y1);
    const bool ownHeight = Obj.LogFont != nullptr && Obj.LogFont->lfHeight != 0;
    font.SetHeight(ownHeight ? qm::TruncToInt32(Obj.LogFont->lfHeight * (GetZoomY() / 100.0)) : boxHeight);
    if (Obj.LogFont != nullptr)
        font.SetName(qm::LogFontFace(*Obj.LogFont));
    font.SetStyle(CVExtractStylesFromLogFont(Obj.LogFont.get()));
    FTextEdit->SetColor(Obj.BrushStyle == bsSolid ? Obj.BrushColor : GetBackground());
    FTextEdit->ShowLook();
}

void TCorvaneVect::StyleMemoEditor(const TCVVObject& Obj)
{
    // Taken again at every refresh: the view may have made a new back buffer since.
    FMemoEdit->SetBackgroundPicture(GetBackBuffer());
    ApplyMemoLook(*FMemoEdit, Obj);
    FMemoEdit->SetZoom(GetZoom() / 100.0);
}

void TCorvaneVect::UpdateTextEdit()
{
    const TCVVObject* o = FEditingObject >= 0 ? GetObj(FEditingObject) : nullptr;
    if (o == nullptr)
        return;
    const int32_t x1 = XBmp2Scr(o->x1), y1 = YBmp2Scr(o->y1);
    const int32_t x2 = XBmp2Scr(o->x2), y2 = YBmp2Scr(o->y2);
    if (o->Kind == cvkTEXT) {
        FTextEdit->SetBounds(x1, y1, x2 - x1, y2 - y1);
        StyleTextEditor(*o);
    } else {
        FMemoEdit->SetBounds(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
        StyleMemoEditor(*o);
        FMemoEdit->Update();
    }
}

// Typing ------------------------------------------------------------------------------------------------------------

void TCorvaneVect::TextEditOnChange(TObject* Sender)
{
    (void)Sender;
    TCVVObject* o = FEditingObject >= 0 ? GetObj(FEditingObject) : nullptr;
    if (o == nullptr || !o->TextAutoSize)
        return;
    const int32_t w = EditorTextWidth(FTextEdit->GetText());
    // One letter more than the text, so that the caret and the next character have room.
    o->x2 = o->x1 + qm::TruncToInt32((w + EditorTextWidth("M")) / (GetZoomX() / 100.0));
    Update();
}

void TCorvaneVect::TextEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift)
{
    if (OnTextKeyDown)
        OnTextKeyDown(Sender, Key, Shift);
    if (Key == VK_RETURN) {
        Key = 0;
        CancelInteracts();
        DoVectorialChanged();
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        FTextEdit->Undo();
        CancelInteracts();
    }
}

void TCorvaneVect::MemoEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift)
{
    if (OnTextKeyDown)
        OnTextKeyDown(Sender, Key, Shift);
    // Enter stays with the memo: it starts a new line.
    if (Key == VK_ESCAPE) {
        Key = 0;
        CancelInteracts();
    }
}

// The memo's current format ---------------------------------------------------------------------------------------

std::unique_ptr<TCVMemoEditCharInfo> TCorvaneVect::MemoEditingGetCharInfo()
{
    auto info = std::make_unique<TCVMemoEditCharInfo>();
    if (IsEditMode() && GetObjKind(FEditingObject) == cvkMEMO) {
        const TCVCharInfo& current = FMemoEdit->GetCurrentFormat();
        info->Font.SetName(Win1252ToUtf8(current.GetFontName()));
        info->Font.SetHeight(current.FontHeight);
        info->Font.SetStyle(current.FontStyle);
        info->Font.SetColor(current.FontColor);
        info->Alignment = current.GetAlign();
    }
    return info;
}

void TCorvaneVect::MemoEditingSetCharInfo(const TCVMemoEditCharInfo& Info)
{
    if (!IsEditMode() || GetObjKind(FEditingObject) != cvkMEMO)
        return;
    FMemoEdit->SetXFont(Info.Font);
    if (Info.Alignment != FMemoEdit->GetCurrentFormat().GetAlign())
        FMemoEdit->InsertAlign(Info.Alignment);
    FMemoEdit->Repaint();
    FocusIfPossible(*FMemoEdit);
}

// Keys and focus ----------------------------------------------------------------------------------------------------

void TCorvaneVect::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && RemoveTextEdit()) {
        Update();
    } else if (Key == kF2 && !FSelection.empty() && IsTextKind(GetObjKind(FSelection[0]))) {
        EditObjectText(FSelection[0]);
        Update();
    }
    TCorvaneView::KeyDown(Key, Shift);
}

void TCorvaneVect::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
        TCorvaneView::WndProc(Message);
        if (FSelection.size() == 1 && GetObjKind(FSelection[0]) == cvkEXTENDED)
            if (TCVExtendedObject* e = GetObjExtendedObject(FSelection[0])) {
                uint16_t key = static_cast<uint16_t>(Message.WParam);
                e->KeyDown(key, qm::KeyboardShiftState());
            }
        return;
    case CM_WANTSPECIALKEY:
        // The arrows move and resize what the user objects and the editors show: the form must not take them.
        TCorvaneView::WndProc(Message);
        if (IsArrowKey(Message.WParam))
            Message.Result = 1;
        return;
    case WM_SETFOCUS:
        TCorvaneView::WndProc(Message);
        if (IsEditMode()) {
            if (FMemoEdit->GetVisible() && FMemoEdit->CanFocus())
                FocusIfPossible(*FMemoEdit);
            else if (FTextEdit->GetVisible() && FTextEdit->CanFocus())
                FocusIfPossible(*FTextEdit);
        }
        Invalidate();
        return;
    case WM_SIZE:
        TCorvaneView::WndProc(Message);
        CancelInteracts();
        return;
    default:
        TCorvaneView::WndProc(Message);
        return;
    }
}
