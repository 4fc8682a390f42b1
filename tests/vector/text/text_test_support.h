// Helpers of the rich-text control tests: a control with a known font, typing, and a layout onto a scratch picture.
#pragma once

#include "platform/gfx/bitmap.h"
#include "render/cv_canvas.h"
#include "vector/text/text_control.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qm::test {

// The shift state of a key pressed with Ctrl held.
inline constexpr TShiftState kCtrl{ssCtrl};

// A control without owner or window over Text, in 12-pixel DejaVu Sans, black on a clear character brush.
inline TComponentPtr<TCVTextControl> MakeTextControl(const std::string& Text = {})
{
    auto c = MakeComponent<TCVTextControl>(nullptr);
    c->GetFont()->SetName("DejaVu Sans");
    c->GetFont()->SetHeight(-12);
    c->GetFont()->SetColor(clBlack);
    c->GetCharBrush()->SetStyle(bsClear);
    c->SetText(Text);
    c->Init();
    return c;
}

inline void Type(TCVTextControl& Control, const std::u16string& Text)
{
    for (char16_t c : Text)
        Control.KeyPress(c);
}

inline void Press(TCVTextControl& Control, uint16_t Key, TShiftState Shift = {})
{
    Control.KeyDown(Key, Shift);
}

// A 24-bit white picture the text is painted on, with the canvas that paints it.
struct TScratch
{
    TBitmap Picture;
    std::unique_ptr<TCVCanvas> Canvas;

    TScratch(int32_t Width, int32_t Height)
    {
        Picture.SetPixelFormat(pf24bit);
        Picture.SetSize(Width, Height);
        Picture.GetCanvas()->GetBrush()->SetColor(clWhite);
        Picture.GetCanvas()->FillRect(Rect(0, 0, Width, Height));
        Canvas = std::make_unique<TCVCanvas>(Picture.GetCanvas(), false, false);
    }
};

// Lays the text out (and draws it) in a W x H box at the scratch's corner, as a paint of the control would.
inline void Layout(TCVTextControl& Control, int32_t W = 200, int32_t H = 100)
{
    TScratch scratch(W * 2 + 2, H * 2 + 2);
    Control.PaintTo(*scratch.Canvas, 0, 0, W, H);
}

} // namespace qm::test
