// The panel, the push button, the memo, the label and the check box: their painting, their Qt widgets and the
// memo's lines.
#include "platform/ui/controls/std_controls.h"

#include "platform/base/flag_scope.h"
#include "platform/gfx/qt_colour.h"
#include "platform/ui/controls/widget_events.h"
#include "platform/ui/windows/forms.h"

#include <QCheckBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include <algorithm>

namespace {

// One bevel line pair around Rect, then Rect one pixel smaller.
void DrawBevel(TCanvas& canvas, TRect& r, TPanelBevel bevel)
{
    if (bevel == bvNone)
        return;
    const TColor light = ColorToRGB(clBtnHighlight);
    const TColor dark = ColorToRGB(clBtnShadow);
    const TColor topLeft = bevel == bvLowered ? dark : bevel == bvRaised ? light : ColorToRGB(clBtnFace);
    const TColor bottomRight = bevel == bvLowered ? light : bevel == bvRaised ? dark : ColorToRGB(clBtnFace);
    TPen& pen = *canvas.GetPen();
    pen.SetMode(pmCopy);
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    pen.SetColor(topLeft);
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Right - 1, r.Top);
    pen.SetColor(bottomRight);
    canvas.MoveTo(r.Right - 1, r.Top);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    canvas.LineTo(r.Left - 1, r.Bottom - 1);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
}

// The memo's background: the base colour of the edit's palette.
void SetEditColour(QPlainTextEdit* edit, TColor colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, qm::QtColorOf(colour));
    edit->setPalette(palette);
}

} // namespace

// TPanel ------------------------------------------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(
        {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks, csReplicatable});
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TPanel::SetBevelOuter(TPanelBevel Value)
{
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel Value)
{
    FBevelInner = Value;
    Realign();
    Invalidate();
}

void TPanel::SetBevelWidth(int32_t Value)
{
    FBevelWidth = std::max(Value, 1);
    Realign();
    Invalidate();
}

int32_t TPanel::BevelInset() const
{
    return (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
}

void TPanel::AdjustClientRect(TRect& Rect) const
{
    const int32_t inset = BevelInset();
    Rect = {Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset};
}

void TPanel::Paint()
{
    TCanvas& canvas = *GetCanvas();
    TRect r = GetClientRect();
    FillGround(canvas, r, GetColor());
    for (int32_t i = 0; i < FBevelWidth; ++i)
        DrawBevel(canvas, r, FBevelOuter);
    for (int32_t i = 0; i < FBevelWidth; ++i)
        DrawBevel(canvas, r, FBevelInner);
    if (GetCaption().empty())
        return;
    const TSize extent = qm::TextExtent(*GetFont(), GetCaption());
    canvas.GetBrush()->SetStyle(bsClear);
    qm::TextOut(canvas, *GetFont(), (GetClientWidth() - extent.cx) / 2, (GetClientHeight() - extent.cy) / 2,
                GetCaption());
}

// TButton -----------------------------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    // The click comes from the push button itself (mouse or keyboard), never also from the mouse messages the
    // control sees: with both, one press of the mouse ran the handler twice.
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TButton::SetCaption(const std::string& Value)
{
    TWinControl::SetCaption(Value);
    if (auto* button = static_cast<QPushButton*>(GetClientWidget()))
        button->setText(QString::fromStdString(Value));
}

QWidget* TButton::MakeClientWidget(QWidget* Frame)
{
    auto* button = new QPushButton(QString::fromStdString(GetCaption()), Frame);
    button->setAutoDefault(false);
    button->setDefault(FDefault);
    qm::ForwardWidgetEvents(button, this, false);
    QObject::connect(button, &QPushButton::clicked, button, [this] { qm::RunAtBoundary([this] { Click(); }); });
    return button;
}

void TButton::SetDefault(bool Value)
{
    FDefault = Value;
    // The push button draws itself as the default; Enter reaches it only through the form (WndProc).
    if (auto* button = static_cast<QPushButton*>(GetClientWidget()))
        button->setDefault(Value);
}

namespace {

// Whether a button among the controls in Parent has the focus.
bool AButtonIsFocused(const TWinControl& Parent)
{
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        const auto* child = dynamic_cast<const TWinControl*>(Parent.GetControls(i));
        if (child != nullptr &&
            ((dynamic_cast<const TButton*>(child) != nullptr && child->Focused()) || AButtonIsFocused(*child)))
            return true;
    }
    return false;
}

} // namespace

bool TButton::TakesEnter() const
{
    if (Focused())
        return true;
    const TCustomForm* form = GetParentForm(this);
    return FDefault && (form == nullptr || !AButtonIsFocused(*form));
}

void TButton::WndProc(TMessage& Message)
{
    if (Message.Msg != CM_DIALOGKEY) {
        TWinControl::WndProc(Message);
        return;
    }
    const bool mine = (Message.WParam == VK_RETURN && TakesEnter()) || (Message.WParam == VK_ESCAPE && FCancel);
    if (mine && CanFocus()) {
        Message.Result = 1;
        Click();
    }
}

void TButton::Click()
{
    if (FModalResult != mrNone)
        if (TCustomForm* form = GetParentForm(this))
            form->SetModalResult(FModalResult);
    TWinControl::Click();
}

// TMemo -------------------------------------------------------------------------------------------------------------

void TMemoLines::SetStrings(int32_t Index, const std::string& Value)
{
    FLines.SetStrings(Index, Value);
    Changed();
}

int32_t TMemoLines::Add(const std::string& Value)
{
    const int32_t index = FLines.Add(Value);
    Changed();
    return index;
}

void TMemoLines::Clear()
{
    FLines.Clear();
    Changed();
}

void TMemoLines::SetText(const std::string& Value)
{
    FLines.SetText(Value);
    Changed();
}

void TMemoLines::Changed()
{
    FMemo.LinesChanged();
}

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
    SetColor(clWindow);
}

void TMemo::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        if (GetCtl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

QWidget* TMemo::MakeClientWidget(QWidget* Frame)
{
    auto* edit = new QPlainTextEdit(Frame);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    qm::ForwardWidgetEvents(edit, this, false);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                     [this] { qm::RunAtBoundary([this] { WidgetEdited(); }); });
    return edit;
}

void TMemo::WndProc(TMessage& Message)
{
    // Return starts a new line and Tab indents (the widget does both); Ctrl+Tab is the memo's too: see KeyDown.
    if (Message.Msg == CM_WANTSPECIALKEY &&
        (Message.WParam == VK_RETURN || (Message.WParam == VK_TAB && qm::KeyboardShiftState().Contains(ssCtrl)))) {
        Message.Result = 1;
        return;
    }
    TWinControl::WndProc(Message);
}

void TMemo::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    if (Key != VK_TAB || !Shift.Contains(ssCtrl))
        return;
    // Tab stays in the text, so Ctrl+Tab leaves it, with Shift backwards, as Tab leaves any other control.
    QWidget* widget = GetClientWidget();
    if (widget == nullptr)
        return;
    const bool forward = !Shift.Contains(ssShift);
    for (QWidget* w = forward ? widget->nextInFocusChain() : widget->previousInFocusChain(); w != widget;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->focusProxy() == nullptr && w->isVisible() && w->isEnabled() &&
            w->window() == widget->window()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
}

void TMemo::CreateWnd()
{
    auto* edit = static_cast<QPlainTextEdit*>(GetClientWidget());
    edit->setReadOnly(FReadOnly);
    SetEditColour(edit, GetColor());
    LinesChanged();
}

void TMemo::LinesChanged()
{
    if (!FSyncing) {
        if (auto* edit = static_cast<QPlainTextEdit*>(GetClientWidget())) {
            const qm::TFlagScope syncing(FSyncing);
            // The widget shows the lines without the final line break the text form adds.
            std::string text;
            for (int32_t i = 0; i < FLines.GetCount(); ++i) {
                if (i > 0)
                    text += '\n';
                text += FLines.GetStrings(i);
            }
            edit->setPlainText(QString::fromStdString(text));
        }
    }
    if (OnChange)
        OnChange(this);
}

void TMemo::WidgetEdited()
{
    if (FSyncing)
        return;
    auto* edit = static_cast<QPlainTextEdit*>(GetClientWidget());
    if (edit == nullptr)
        return;
    {
        const qm::TFlagScope syncing(FSyncing);
        FLines.FLines.SetText(edit->toPlainText().toStdString());
    }
    if (OnChange)
        OnChange(this);
}

void TMemo::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    if (auto* edit = static_cast<QPlainTextEdit*>(GetClientWidget()))
        edit->setReadOnly(Value);
}

void TMemo::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TMemo::SetColor(TColor Value)
{
    TWinControl::SetColor(Value);
    if (auto* edit = static_cast<QPlainTextEdit*>(GetClientWidget()))
        SetEditColour(edit, Value);
}

void TMemo::Repaint()
{
    if (auto* edit = static_cast<QPlainTextEdit*>(GetClientWidget()); edit != nullptr && edit->isVisible())
        edit->viewport()->repaint();
}

// TLabel ------------------------------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
    SetColor(clBtnFace);
}

void TLabel::SetCaption(const std::string& Value)
{
    TGraphicControl::SetCaption(Value);
    AdjustSize();
    Invalidate();
}

void TLabel::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!FAutoSize || GetCaption().empty())
        return;
    // The box holds the words' cell and every pixel of their ink the canvas writes from its corner: the tails of
    // Arabic letters reach below the font's line, an accent or an overhang past the advances.
    const TRect ink = qm::TextInkBox(*GetFont(), GetCaption());
    SetBounds(GetLeft(), GetTop(), ink.Right, ink.Bottom);
}

void TLabel::WndProc(TMessage& Message)
{
    TGraphicControl::WndProc(Message);
    // Words in another font (its own, or the parent's it follows) take another box.
    if (Message.Msg == CM_FONTCHANGED)
        AdjustSize();
}

void TLabel::SetTransparent(bool Value)
{
    FTransparent = Value;
    Invalidate();
}

void TLabel::Paint()
{
    TCanvas& canvas = *GetCanvas();
    // A transparent label has no colour of its own: its parent's shows under the letters.
    const TControl* under = FTransparent && GetParent() != nullptr ? static_cast<const TControl*>(GetParent()) : this;
    FillGround(canvas, Rect(0, 0, GetWidth(), GetHeight()), under->GetColor());
    canvas.GetBrush()->SetStyle(bsClear);
    qm::TextOut(canvas, *GetFont(), 0, 0, GetCaption());
}

// TCheckBox ---------------------------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner)
{
    // The toggle comes from the box's widget (mouse or keyboard), not also from the control's mouse messages.
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TCheckBox::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    ShowState();
    TWinControl::Click();
}

void TCheckBox::Click()
{
    SetChecked(!FChecked);
}

void TCheckBox::SetCaption(const std::string& Value)
{
    TWinControl::SetCaption(Value);
    if (auto* box = static_cast<QCheckBox*>(GetClientWidget()))
        box->setText(QString::fromStdString(Value));
}

QWidget* TCheckBox::MakeClientWidget(QWidget* Frame)
{
    auto* box = new QCheckBox(QString::fromStdString(GetCaption()), Frame);
    qm::ForwardWidgetEvents(box, this, false);
    QObject::connect(box, &QCheckBox::toggled, box, [this](bool Checked) {
        if (!FSyncing)
            qm::RunAtBoundary([this, Checked] { SetChecked(Checked); });
    });
    return box;
}

void TCheckBox::CreateWnd()
{
    ShowState();
}

void TCheckBox::ShowState()
{
    if (auto* box = static_cast<QCheckBox*>(GetClientWidget())) {
        const qm::TFlagScope syncing(FSyncing);
        box->setChecked(FChecked);
    }
}
