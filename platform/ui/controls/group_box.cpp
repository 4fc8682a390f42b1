// The group box's etched frame and caption.
#include "platform/ui/controls/group_box.h"

#include <utility>

// Paints an etched frame with the caption set into its top edge, and insets the area the children
// get so that they clear both. Paint and AdjustClientRect each measure the font anew, so a font
// change needs no stored height here. A new caption is stored by the base class first, then
// Invalidate asks for a repaint.
TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 185, 105);
    SetColor(clBtnFace);
}

void TGroupBox::SetCaption(const std::string& Value)
{
    TCustomControl::SetCaption(Value);
    Invalidate();
}

void TGroupBox::AdjustClientRect(TRect& Rect) const
{
    // The height of "0" stands for the caption's line, so the children keep their place when the
    // caption is empty.
    const int32_t captionHeight = qm::TextExtent(*const_cast<TGroupBox*>(this)->GetFont(), "0").cy;
    Rect = {Rect.Left + 2, Rect.Top + captionHeight, Rect.Right - 2, Rect.Bottom - 2};
}

void TGroupBox::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect r = GetClientRect();
    FillGround(canvas, r, GetColor());
    const TSize extent = qm::TextExtent(*GetFont(), GetCaption().empty() ? std::string("0") : GetCaption());
    // The frame runs through the middle of the caption's line; an etched pair of lines, shadow then highlight.
    const int32_t top = extent.cy / 2;
    TPen& pen = *canvas.GetPen();
    pen.SetMode(pmCopy);
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    for (const auto& [offset, colour] : {std::pair{0, clBtnShadow}, std::pair{1, clBtnHighlight}}) {
        pen.SetColor(ColorToRGB(colour));
        canvas.MoveTo(r.Left + offset, r.Bottom - 2 + offset);
        // With a caption 13 pixels high, top is 6: the shadow runs at y 6, the highlight at 7.
        canvas.LineTo(r.Left + offset, top + offset);
        canvas.LineTo(r.Right - 2 + offset, top + offset);
        canvas.LineTo(r.Right - 2 + offset, r.Bottom - 2 + offset);
        canvas.LineTo(r.Left + offset, r.Bottom - 2 + offset);
    }
    if (GetCaption().empty())
        return;
    canvas.GetBrush()->SetStyle(bsSolid);
    // Drawn after the frame, so that it covers the lines behind the words.
    canvas.FillRect(Rect(8, 0, 8 + extent.cx, extent.cy));
    canvas.GetBrush()->SetStyle(bsClear);
    qm::TextOut(canvas, *GetFont(), 8, 0, GetCaption());
}
