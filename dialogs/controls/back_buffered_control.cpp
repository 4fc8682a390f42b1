// The back buffer's size, first drawing, painting and erasing.
#include "dialogs/controls/back_buffered_control.h"

TBackBufferedControl::TBackBufferedControl(TComponent* AOwner) : TCustomControl(AOwner)
{
    TControlStyle style = GetControlStyle();
    style.Include(csOpaque);
    SetControlStyle(style);
    FBackBuffer.SetPixelFormat(pf24bit);
}

void TBackBufferedControl::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    FConstructed = true;
    Redraw();
}

void TBackBufferedControl::Repaint()
{
    Redraw();
    // The inherited Repaint would reach a derived Update that only redraws the buffer; this paints what is invalid.
    TCustomControl::Update();
}

void TBackBufferedControl::Paint()
{
    GetCanvas()->Draw(0, 0, FBackBuffer);
}

void TBackBufferedControl::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND) {
        // The back buffer covers the whole control: erasing would only flicker.
        Message.Result = 0;
        return;
    }
    TCustomControl::WndProc(Message);
}

void TBackBufferedControl::BoundsChanged(bool SizeChanged)
{
    TCustomControl::BoundsChanged(SizeChanged);
    // The buffer follows the size with or without a window; the constructor's first size is drawn once the
    // control is whole.
    if (!SizeChanged)
        return;
    FBackBuffer.SetSize(GetWidth(), GetHeight());
    if (FConstructed)
        Redraw();
}
