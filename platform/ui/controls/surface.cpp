// The persistent surface of self-painting controls: size changes that keep the pixels, and the invalid rectangle.
#include "platform/ui/controls/surface.h"

#include <algorithm>

namespace qm {

namespace {

// Tracks which part of a lasting bitmap needs repainting. Resize and Invalidate gather areas into
// one bounding rectangle, FInvalid; BeginPaint hands it to FClip for the running paint, and
// EndPaint drops it.
bool IsEmpty(const TRect& r)
{
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

TRect Union(const TRect& a, const TRect& b)
{
    // An empty rectangle is skipped, as its zero corner would stretch the result to the origin.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

} // namespace

TControlSurface::TControlSurface() : FCanvas(FBitmap)
{
    FBitmap.SetPixelFormat(pf32bit);
}

void TControlSurface::Resize(int32_t Width, int32_t Height)
{
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    const int32_t oldWidth = FBitmap.GetWidth();
    const int32_t oldHeight = FBitmap.GetHeight();
    if (Width == oldWidth && Height == oldHeight)
        return;
    // The bitmap is resized first because Invalidate cuts the strips to its current size.
    FBitmap.SetSize(Width, Height);
    if (Width > oldWidth) {
        const TRect strip{oldWidth, 0, Width, Height};
        Invalidate(&strip);
    }
    if (Height > oldHeight) {
        const TRect strip{0, oldHeight, Width, Height};
        Invalidate(&strip);
    }
    // After shrinking to width 60, a pending span of 80 to 100 becomes 60 to 60, which is empty.
    FInvalid = {std::min(FInvalid.Left, Width), std::min(FInvalid.Top, Height), std::min(FInvalid.Right, Width),
                std::min(FInvalid.Bottom, Height)};
}

void TControlSurface::Invalidate(const TRect* Rect)
{
    const TRect whole{0, 0, FBitmap.GetWidth(), FBitmap.GetHeight()};
    TRect r = Rect != nullptr ? *Rect : whole;
    r = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, whole.Right), std::min(r.Bottom, whole.Bottom)};
    if (!IsEmpty(r))
        FInvalid = Union(FInvalid, r);
}

void TControlSurface::BeginPaint()
{
    FClip = FInvalid;
    // Emptied before painting starts, so an Invalidate made during the paint is kept for the next
    // one.
    FInvalid = {};
    FPainting = true;
}

void TControlSurface::EndPaint()
{
    FPainting = false;
    FClip = {};
}

TRect TControlSurface::GetClip() const
{
    return FPainting ? FClip : TRect{0, 0, FBitmap.GetWidth(), FBitmap.GetHeight()};
}

} // namespace qm
