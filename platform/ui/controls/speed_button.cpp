// The speed button's painting: face, bevel, glyph without its transparent colour, and caption.
#include "platform/ui/controls/speed_button.h"

#include "platform/base/system_colours.h"

namespace {

constexpr int32_t kGlyphSpacing = 4;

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
    Invalidate();
}

void TSpeedButton::SetDown(bool Value)
{
    FDown = Value;
    Invalidate();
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
    const TSize text = GetCaption().empty() ? TSize{} : qm::TextExtent(*GetFont(), GetCaption());
    const int32_t glyphWidth = hasGlyph ? FGlyph.GetWidth() : 0;
    const int32_t spacing = hasGlyph && text.cx > 0 ? kGlyphSpacing : 0;
    // Down, the content moves one pixel right and down, as a pressed face does.
    const int32_t shift = FDown ? 1 : 0;
    const int32_t left = (w - glyphWidth - spacing - text.cx) / 2 + shift;
    if (hasGlyph)
        DrawGlyph(canvas, left, (h - FGlyph.GetHeight()) / 2 + shift);
    if (text.cx > 0) {
        canvas.GetBrush()->SetStyle(bsClear);
        qm::TextOut(canvas, *GetFont(), left + glyphWidth + spacing, (h - text.cy) / 2 + shift, GetCaption());
    }
}
