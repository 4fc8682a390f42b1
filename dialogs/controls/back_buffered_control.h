// A control drawn from a back buffer the size of the control: the control draws the buffer whole, painting only
// copies it, so the window never shows a half-drawn state.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/controls/controls.h"

class TBackBufferedControl : public TCustomControl
{
public:
    explicit TBackBufferedControl(TComponent* AOwner);
    // The first drawing waits for the whole control: a derived constructor's settings are in place by then.
    void AfterConstruction() override;
    // Redraw, then paints the control's surface from the buffer now, without waiting for a paint message.
    void Repaint() override;

    TBitmap* GetBackBuffer() { return &FBackBuffer; }

protected:
    // Draws the whole buffer afresh and invalidates the control.
    virtual void Redraw() = 0;

    void Paint() override;
    void WndProc(TMessage& Message) override;
    void BoundsChanged(bool SizeChanged) override;

    TBitmap FBackBuffer;

private:
    bool FConstructed = false;
};
