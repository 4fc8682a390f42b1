// The speed button's painting (face, bevel, glyph without its transparent colour, caption with its access key,
// focus frame) and its keys.
#include "platform/ui/controls/speed_button.h"

#include "platform/base/system_colours.h"
#include "platform/ui/windows/messages.h"

#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int32_t kGlyphSpacing = 4;

// A caption as drawn: without its "&" marks ("&&" shows one "&"), and the bytes of the access key's character.
struct TShownCaption
{
    std::string Text;
    size_t KeyAt = std::string::npos;
    size_t KeyLength = 0;
};

// The bytes of the UTF-8 character that starts with Lead.
size_t CharacterLength(unsigned char Lead)
{
    return Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
}

TShownCaption ShownCaption(const std::string& Caption)
{
    TShownCaption shown;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] != '&' || i + 1 == Caption.size()) {
            shown.Text += Caption[i];
            continue;
        }
        ++i;
        if (Caption[i] != '&' && shown.KeyAt == std::string::npos) {
            shown.KeyAt = shown.Text.size();
            shown.KeyLength = std::min(CharacterLength(static_cast<unsigned char>(Caption[i])), Caption.size() - i);
        }
        shown.Text += Caption[i];
    }
    return shown;
}

// Pixel X of a row of the glyph, which the button keeps in 24 bits.
TColor GlyphColour(const uint8_t* Row, int32_t X)
{
    const TRGBQuad q = qm::DecodeTBitmapPixel(Row, X, pf24bit, nullptr);
    return static_cast<TColor>(q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16));
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 23, 22);
    SetColor(clBtnFace);
}

void TSpeedButton::SetGlyph(TBitmap& Value)
{
    FGlyph.SetPixelFormat(pf24bit);
    FGlyph.SetSize(Value.GetWidth(), Value.GetHeight());
    if (Value.GetWidth() > 0 && Value.GetHeight() > 0)
        FGlyph.GetCanvas()->Draw(0, 0, Value);
    Invalidate();
}

void TSpeedButton::SetCaption(const std::string& Value)
{
    TGraphicControl::SetCaption(Value);
    ApplyKeyboard();
    Invalidate();
}

void TSpeedButton::SetDown(bool Value)
{
    FDown = Value;
    ApplyKeyboard();
    Invalidate();
}

void TSpeedButton::SetTabStop(TSpeedButtonStop Value)
{
    if (Value == FTabStop)
        return;
    FTabStop = Value;
    ApplyKeyboard();
    if (GetParent() != nullptr)
        GetParent()->ApplyTabOrder();
}

bool TSpeedButton::Focused() const
{
    const QWidget* widget = GetClientWidget();
    return widget != nullptr && widget->hasFocus();
}

void TSpeedButton::SetFocus()
{
    if (QWidget* widget = GetClientWidget())
        widget->setFocus(Qt::OtherFocusReason);
}

void TSpeedButton::ParentHandleCreated()
{
    TGraphicControl::ParentHandleCreated();
    ApplyKeyboard();
}

void TSpeedButton::ParentHandleDestroying()
{
    // The shortcut goes with the widget it belongs to, before the widget is set aside.
    delete FShortcut;
    FShortcut = nullptr;
    TGraphicControl::ParentHandleDestroying();
}

void TSpeedButton::ApplyKeyboard()
{
    QWidget* widget = GetClientWidget();
    if (widget == nullptr)
        return;
    const bool stops = FTabStop == TSpeedButtonStop::Always || (FTabStop == TSpeedButtonStop::WhileDown && FDown);
    // Tab only: a click on a tool bar's button leaves the focus where the user was typing.
    widget->setFocusPolicy(stops ? Qt::TabFocus : Qt::NoFocus);
    const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(GetCaption()));
    if (key.isEmpty()) {
        delete FShortcut;
        FShortcut = nullptr;
        return;
    }
    if (FShortcut == nullptr) {
        FShortcut = new QShortcut(widget);
        FShortcut->setContext(Qt::WindowShortcut);
        QObject::connect(FShortcut, &QShortcut::activated, widget, [this] {
            qm::RunAtBoundary([this] {
                if (GetEnabled() && GetVisible())
                    Click();
            });
        });
    }
    FShortcut->setKey(key);
}

void TSpeedButton::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        // A command takes Return for itself, as a focused button does; a group's button takes the arrows.
        if ((Message.WParam == VK_RETURN && FTabStop == TSpeedButtonStop::Always) ||
            (Message.WParam >= VK_LEFT && Message.WParam <= VK_DOWN && OnArrowKey)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_KEYDOWN:
        if (Message.WParam == VK_SPACE || (Message.WParam == VK_RETURN && FTabStop == TSpeedButtonStop::Always)) {
            Click();
            return;
        }
        if (Message.WParam >= VK_LEFT && Message.WParam <= VK_DOWN && OnArrowKey) {
            OnArrowKey(*this, static_cast<uint16_t>(Message.WParam));
            return;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        break;
    default:
        break;
    }
    TGraphicControl::WndProc(Message);
}

void TSpeedButton::DrawFocusFrame(TCanvas& Canvas)
{
    // Dots on every other pixel three pixels inside the bevel, in the text's colour.
    const TColor colour = ColorToRGB(clBtnText);
    const int32_t right = GetWidth() - 4;
    const int32_t bottom = GetHeight() - 4;
    for (int32_t x = 3; x <= right; x += 2) {
        Canvas.SetPixel(x, 3, colour);
        Canvas.SetPixel(x, bottom, colour);
    }
    for (int32_t y = 3; y <= bottom; y += 2) {
        Canvas.SetPixel(3, y, colour);
        Canvas.SetPixel(right, y, colour);
    }
}

void TSpeedButton::DrawGlyph(TCanvas& Canvas, int32_t X, int32_t Y)
{
    const TBitmap& glyph = FGlyph;
    const int32_t width = glyph.GetWidth();
    const int32_t height = glyph.GetHeight();
    const TColor transparent = GlyphColour(glyph.ScanLine(height - 1), 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = glyph.ScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            if (const TColor c = GlyphColour(row, x); c != transparent)
                Canvas.SetPixel(X + x, Y + y, c);
    }
}

void TSpeedButton::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    FillGround(canvas, Rect(0, 0, w, h), GetColor());
    TPen& pen = *canvas.GetPen();
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    pen.SetColor(ColorToRGB(FDown ? clBtnShadow : clBtnHighlight));
    canvas.MoveTo(0, h - 1);
    canvas.LineTo(0, 0);
    canvas.LineTo(w - 1, 0);
    pen.SetColor(ColorToRGB(FDown ? clBtnHighlight : clBtnShadow));
    canvas.LineTo(w - 1, h - 1);
    canvas.LineTo(-1, h - 1);

    const bool hasGlyph = FGlyph.GetWidth() > 0 && FGlyph.GetHeight() > 0;
    const TShownCaption caption = ShownCaption(GetCaption());
    const TSize text = caption.Text.empty() ? TSize{} : qm::TextExtent(*GetFont(), caption.Text);
    const int32_t glyphWidth = hasGlyph ? FGlyph.GetWidth() : 0;
    const int32_t spacing = hasGlyph && text.cx > 0 ? kGlyphSpacing : 0;
    // Down, the content moves one pixel right and down, as a pressed face does.
    const int32_t shift = FDown ? 1 : 0;
    const int32_t left = (w - glyphWidth - spacing - text.cx) / 2 + shift;
    if (hasGlyph)
        DrawGlyph(canvas, left, (h - FGlyph.GetHeight()) / 2 + shift);
    if (text.cx > 0) {
        const int32_t x = left + glyphWidth + spacing;
        const int32_t y = (h - text.cy) / 2 + shift;
        canvas.GetBrush()->SetStyle(bsClear);
        qm::TextOut(canvas, *GetFont(), x, y, caption.Text);
        if (caption.KeyAt != std::string::npos) {
            // The access key underlined, on the line under the letters' cell.
            const std::string before = caption.Text.substr(0, caption.KeyAt);
            const int32_t from = x + (before.empty() ? 0 : qm::TextExtent(*GetFont(), before).cx);
            const int32_t to =
                x + qm::TextExtent(*GetFont(), caption.Text.substr(0, caption.KeyAt + caption.KeyLength)).cx;
            pen.SetColor(ColorToRGB(GetFont()->GetColor()));
            canvas.MoveTo(from, y + text.cy - 1);
            canvas.LineTo(to, y + text.cy - 1);
        }
    }
    if (Focused())
        DrawFocusFrame(canvas);
}
