// What the frame procedures share: the frame's metrics and the few ways they put the next picture on it.
#pragma once

#include "view/transitions/transitions.h"

#include <algorithm>

namespace qm {

class TEffectFrame
{
public:
    TEffectFrame(TCanvas& Canvas, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
        : C(Canvas), N(Next), M(EffectMetrics(Rect, Factor, Percent)), W(M.W), H(M.H), px(M.px), py(M.py), u(M.u),
          p(Percent)
    {
    }

    // u as a divisor: frames whose longer side is below 45 pixels have u = 0 and divide by 1 instead.
    int32_t U() const { return std::max(u, 1); }

    // N → D: the whole next picture stretched into D.
    void Whole(const TRect& D) { Stretch({0, 0, N.GetWidth(), N.GetHeight()}, D); }
    // N[S] → D.
    void Stretch(const TRect& S, const TRect& D) { C.CopyRect(D, *N.GetCanvas(), S); }
    // N[S]: the part S of the next picture in its own place.
    void Same(const TRect& S) { Stretch(S, S); }
    // F[S] → D: part S of the frame as it is now, stretched into D of the frame.
    void Self(const TRect& S, const TRect& D) { C.CopyRect(D, C, S); }
    // The whole next picture drawn unscaled through Region; the canvas is left without a clip region.
    void Clip(const TRegion& Region)
    {
        SelectClipRgn(C, &Region);
        C.Draw(0, 0, N);
        SelectClipRgn(C, nullptr);
    }

    TCanvas& C;
    TBitmap& N;
    const TEffectMetrics M;
    const int32_t W, H, px, py, u, p;
};

} // namespace qm
