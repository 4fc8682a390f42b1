// TCorvaneView's operations on the selected pixels: copying them into other pictures, and colouring them.
#include "core/bitmap/bitmap_copies.h"
#include "view/picture/corvane_view.h"

#include <algorithm>

// The copy is driven by FSelectionMask, so the mask has to be brought up to date first if a drag
// is in progress. FillBackground chooses whether the view's background colour is handed to the
// copy.
void TCorvaneView::CopySelectionToCVBitmap(TCVBitmap& Dest, bool FillBackground)
{
    // While the mouse reshapes the selection only the polygon is current.
    if (FInteraction.GripDrag || FInteraction.RectDrag || FInteraction.Moving != -1) {
        FSelectionMask.Empty();
        EndSelect();
    }
    if (FillBackground)
        FCVBitmap->CopyWithMask1(Dest, FSelectionMask, GetBackground());
    else
        FCVBitmap->CopyWithMask1(Dest, FSelectionMask);
}

void TCorvaneView::CopySelectionToBitmap(TBitmap& Dest)
{
    // The format is settled before wrapping, because the wrapper works on Dest's own pixels. A
    // 1-bit bitmap keeps its format, and others become 24-bit.
    if (Dest.GetPixelFormat() != pf1bit)
        Dest.SetPixelFormat(pf24bit);
    TCVBitmap wrapper;
    wrapper.EncapsulateTBitmap(&Dest, false);
    CopySelectionToCVBitmap(wrapper, true);
}

void TCorvaneView::AssignSelTo(TObject* Target)
{
    // An empty selection stands for the whole picture. A view also receives the background colour
    // and DPI; a null target or one of another type is ignored.
    if (auto* view = dynamic_cast<TCorvaneView*>(Target)) {
        if (FSelectionMask.IsEmpty())
            view->GetCVBitmap()->Assign(FCVBitmap);
        else
            CopySelectionToCVBitmap(*view->GetCVBitmap(), true);
        view->SetBackGround(GetBackground());
        view->SetDPI(GetDPIX(), GetDPIY());
        view->Update();
        view->ImageChange();
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(Target)) {
        // Without a plain bitmap to copy from, even an empty selection takes the masked route.
        if (FSelectionMask.IsEmpty() && GetFBitmap() != nullptr)
            CVCopyBitmap(*GetFBitmap(), *bitmap);
        else
            CopySelectionToBitmap(*bitmap);
        bitmap->SetModified(true);
    }
}

void TCorvaneView::CopyToBitmapWithAlpha(TBitmap& Dest, int32_t X, int32_t Y)
{
    // Dest becomes 24-bit even when there is no alpha channel and nothing is drawn.
    Dest.SetPixelFormat(pf24bit);
    if (!FCVBitmap->GetHasAlphaChannel())
        return;
    FCVBitmap->RenderToTBitmapEx(Dest, X, Y, FCVBitmap->GetWidth(), FCVBitmap->GetHeight(), 0, 0, FCVBitmap->GetWidth(),
                                 FCVBitmap->GetHeight(), 255, rfNone, cvlNormal);
}

void TCorvaneView::SetSelectedPixelsColor(TRGB Color)
{
    if (FCVBitmap->GetPixelFormat() == cv24RGB) {
        // The mask and the picture may differ in size, so only their common area is visited.
        // Pictures that are not cv24RGB keep their pixels, though the view is still updated.
        const int32_t width = std::min(FCVBitmap->GetWidth(), FSelectionMask.GetWidth());
        const int32_t height = std::min(FCVBitmap->GetHeight(), FSelectionMask.GetHeight());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (FSelectionMask.IsPointInside(x, y))
                    FCVBitmap->SetPixels_cv24RGB(x, y, Color);
    }
    Update();
}

void TCorvaneView::SetAlphaRangePixelsColor(int32_t Min, int32_t Max, TRGB Color)
{
    if (FCVBitmap->GetPixelFormat() == cv24RGB && FCVBitmap->GetHasAlphaChannel()) {
        TCVBitmap& alpha = *FCVBitmap->GetAlphaChannel();
        const int32_t width = std::min(FCVBitmap->GetWidth(), alpha.GetWidth());
        const int32_t height = std::min(FCVBitmap->GetHeight(), alpha.GetHeight());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t a = alpha.GetPixels_cv8(x, y);
                // Both ends are included: Min 0 and Max 127 colours alphas 0 through 127, while
                // Min above Max matches nothing.
                if (a >= Min && a <= Max)
                    FCVBitmap->SetPixels_cv24RGB(x, y, Color);
            }
    }
    Update();
}

void TCorvaneView::SetSelectedAreaAlpha(int32_t Value)
{
    TCVBitmap& alpha = *FCVBitmap->GetAlphaChannel();
    // Only the low 8 bits are kept, so callers should pass 0 to 255; 256 would become 0.
    const auto byte = static_cast<uint8_t>(Value);
    if (FSelectionMask.IsEmpty()) {
        alpha.Fill(byte);
    } else {
        // Selected pixels get the value outright, with no blending for partly selected ones, and
        // alpha outside the selection is left alone.
        const int32_t width = std::min(alpha.GetWidth(), FSelectionMask.GetWidth());
        const int32_t height = std::min(alpha.GetHeight(), FSelectionMask.GetHeight());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (FSelectionMask.GetPixel(x, y) != 0)
                    alpha.SetPixels_cv8(x, y, byte);
    }
    Update();
}
