// A picture view on a form with its window, sized by its client area, and pictures with a pattern to find again.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/ui/windows/forms.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <cstdint>

namespace qm::test {

// Paints what is invalid of the view now, as the window system's paint message would.
inline void PaintNow(TCorvaneView& View)
{
    View.Perform(WM_PAINT, 0, 0);
}

// Invalidates the whole view and paints it now.
inline void RepaintNow(TCorvaneView& View)
{
    View.Invalidate();
    View.Perform(WM_PAINT, 0, 0);
}

// A 24-bit copy of the view's back buffer, the size of its client area.
inline void CopyBackBuffer(TCorvaneView& View, TBitmap& Copy)
{
    Copy.SetPixelFormat(pf24bit);
    Copy.SetSize(View.GetClientWidth(), View.GetClientHeight());
    TBitmap& back = *View.GetBackBuffer();
    for (int32_t y = 0; y < Copy.GetHeight(); ++y)
        std::copy_n(back.ScanLine(y), 3 * Copy.GetWidth(), Copy.ScanLine(y));
}

// The view's frame: a sunken client edge of 2 pixels on each side.
inline constexpr int32_t kViewFrame = 4;

// The colour of picture pixel (x, y) in the pattern pictures: every pixel differs from its neighbours.
inline TRGB PatternPixel(int32_t x, int32_t y)
{
    return TRGB{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5 + 3), static_cast<uint8_t>(x ^ (y * 3))};
}

// The view's paint coordinates: the drawn rectangle on screen (X, Y, W, H) and its source in picture pixels.
struct TRenderRects
{
    int32_t X, Y, W, H, SX, SY, SW, SH;
};

inline TRenderRects RenderRects(TCorvaneView& View)
{
    TRenderRects r{};
    View.GetRenderRectangles(r.X, r.Y, r.W, r.H, r.SX, r.SY, r.SW, r.SH);
    return r;
}

template <class View = TCorvaneView>
class TViewOnForm
{
public:
    // A view whose client area is ClientWidth x ClientHeight while it shows no scroll bar.
    TViewOnForm(int32_t ClientWidth, int32_t ClientHeight) : FForm(MakeComponent<TForm>(nullptr))
    {
        FForm->SetBounds(0, 0, 1200, 900);
        FView = TComponent::Create<View>(FForm.get());
        FView->SetParent(FForm.get());
        FView->SetBounds(0, 0, ClientWidth + kViewFrame, ClientHeight + kViewFrame);
        FView->HandleNeeded();
    }

    View& operator*() const { return *FView; }
    View* operator->() const { return FView; }

    // Gives the view a Width x Height 24-bit picture of the pattern (or of one colour) and updates it.
    void Picture(int32_t Width, int32_t Height)
    {
        TCVBitmap& b = *FView->GetCVBitmap();
        b.Allocate(Width, Height, cv24RGB);
        for (int32_t y = 0; y < Height; ++y) {
            uint8_t* row = b.GetScanLine(y);
            for (int32_t x = 0; x < Width; ++x) {
                const TRGB p = PatternPixel(x, y);
                row[3 * x] = p.b;
                row[3 * x + 1] = p.g;
                row[3 * x + 2] = p.r;
            }
        }
        FView->Update();
    }

private:
    TComponentPtr<TForm> FForm;
    View* FView = nullptr;
};

} // namespace qm::test
