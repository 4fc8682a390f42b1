// The helpers every frame procedure uses: the frame's metrics, mirrored copies and rotated points.
#include "core/base/numeric.h"
#include "platform/gfx/gdi_rules.h"
#include "view/transitions/transitions.h"

#include <algorithm>
#include <cmath>

TEffectMetrics EffectMetrics(const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectMetrics m;
    m.W = Rect.Right - Rect.Left;
    m.H = Rect.Bottom - Rect.Top;
    // The longer side sets the progress and the shorter follows in proportion: 800 x 600 at 50
    // percent with Factor 1 gives px 400, py 300 and u 9.
    if (m.W >= m.H) {
        m.px = MulDiv(m.W, Percent, 100);
        // An empty rectangle lands in this branch, where MulDiv would divide by zero.
        m.py = m.W == 0 ? 0 : MulDiv(m.px, m.H, m.W);
        m.u = MulDiv(m.W, Factor, 90);
    } else {
        m.py = MulDiv(m.H, Percent, 100);
        m.px = MulDiv(m.py, m.W, m.H);
        m.u = MulDiv(m.H, Factor, 90);
    }
    return m;
}

void MirrorCopyRect(TCanvas& Canvas, TRect Dest, TBitmap& Picture, TRect Source, bool Horizontal, bool Vertical)
{
    Source.Left = std::max(Source.Left, 0);
    Source.Top = std::max(Source.Top, 0);
    Source.Right = std::min(Source.Right, Picture.GetWidth());
    Source.Bottom = std::min(Source.Bottom, Picture.GetHeight());
    // Swapped edges give the destination a negative extent, which makes the stretching copy mirror
    // the picture.
    if (Horizontal)
        Dest = {Dest.Right + 1, Dest.Top, Dest.Left - 1, Dest.Bottom};
    if (Vertical)
        Dest = {Dest.Left, Dest.Bottom + 1, Dest.Right, Dest.Top - 1};
    SetStretchBltMode(Canvas, HALFTONE);
    // The caller's copy mode is put back afterwards, since the canvas is shared.
    const int32_t mode = Canvas.GetCopyMode();
    Canvas.SetCopyMode(cmSrcCopy);
    Canvas.CopyRect(Dest, *Picture.GetCanvas(), Source);
    Canvas.SetCopyMode(mode);
}

void RotatePoints(TPoint* Points, int32_t Count, int32_t CX, int32_t CY, double Angle)
{
    // With y pointing down, positive angles turn clockwise: (10, 0) about the origin by a quarter
    // turn becomes (0, 10). Results are rounded in place, so repeated calls on the same points
    // gather error.
    const double s = std::sin(Angle);
    const double c = std::cos(Angle);
    for (int32_t k = 0; k < Count; ++k) {
        const double dx = Points[k].X - CX;
        const double dy = Points[k].Y - CY;
        Points[k] = {qm::RoundToInt32(dx * c - dy * s) + CX, qm::RoundToInt32(dx * s + dy * c) + CY};
    }
}
