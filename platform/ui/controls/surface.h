// The persistent surface a self-painting control draws on: a 32-bit bitmap of its client size with a canvas, the
// rectangle waiting to be repainted, and the clip of the paint running now.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

#include <cstdint>

namespace qm {

class TControlSurface
{
public:
    TControlSurface();

    TBitmap& Bitmap() { return FBitmap; }
    TCanvas& Canvas() { return FCanvas; }

    // Takes the client size: what was drawn stays, and only the area that is new becomes invalid.
    void Resize(int32_t Width, int32_t Height);
    // Adds a rectangle (nullptr: the whole surface) to the invalid rectangle, within the surface.
    void Invalidate(const TRect* Rect);

    bool GetPainting() const { return FPainting; }
    // Runs Paint over the invalid rectangle when there is one and no paint is running; the paint ends even when
    // Paint throws.
    template <class F>
    void PaintInvalid(F&& Paint)
    {
        if (!HasInvalid() || FPainting)
            return;
        BeginPaint();
        const TPaintEnd end{*this};
        Paint();
    }
    TRect GetClip() const;

private:
    bool HasInvalid() const { return FInvalid.Right > FInvalid.Left && FInvalid.Bottom > FInvalid.Top; }
    // Paint runs between Begin and End: the clip is the invalid rectangle, which is then empty.
    void BeginPaint();
    void EndPaint();

    struct TPaintEnd
    {
        TControlSurface& Surface;
        ~TPaintEnd() { Surface.EndPaint(); }
    };

    TBitmap FBitmap;
    TCanvas FCanvas;
    TRect FInvalid;
    TRect FClip;
    bool FPainting = false;
};

} // namespace qm
