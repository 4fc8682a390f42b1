// CVLayersMerge: two layers and an optional mask read as 24-bit rows at their display sizes, combined pixel by
// pixel by the upper layer's blend and both alphas.
#include "processing/effects/layer_merge.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "processing/resample/resample.h"

#include <algorithm>
#include <memory>

namespace {

// One layer as the merge reads it: its pixels at the display size in the format asked for (the layer's own
// bitmap when that already fits, else a copy), and where it lies.
struct TMergeSource
{
    TCVBitmap* Pixels = nullptr;
    std::unique_ptr<TCVBitmap> Copy;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Transparency = 255;

    int32_t Width() const { return Pixels->GetWidth(); }
    int32_t Height() const { return Pixels->GetHeight(); }
    // Whether picture column PX lies within the layer's columns.
    bool SpansColumn(int64_t PX) const { return PX >= X && PX < int64_t{X} + Width(); }
    // The row of picture row PY, or nil where the layer does not reach.
    const uint8_t* Row(int64_t PY) const
    {
        return PY >= Y && PY < int64_t{Y} + Height() ? Pixels->GetScanLine(static_cast<int32_t>(PY - Y)) : nullptr;
    }
    const uint8_t* AlphaRow(int64_t PY) const
    {
        if (!Pixels->GetHasAlphaChannel() || PY < Y || PY >= int64_t{Y} + Height())
            return nullptr;
        return Pixels->GetAlphaChannel()->GetScanLine(static_cast<int32_t>(PY - Y));
    }
};

// The layer's pixels at its display size in Format (cv24RGB, or cv8g for a mask); the layer itself is not changed.
TMergeSource Prepare(TCVLayer& Layer, TCVPixelFormat Format, TResampleFilter Filter)
{
    TMergeSource s;
    s.X = Layer.PosX;
    s.Y = Layer.PosY;
    s.Transparency = std::clamp(Layer.Transparency, 0, 255);
    TCVBitmap& own = *Layer.Bitmap;
    const int32_t w = Layer.GetWidth();
    const int32_t h = Layer.GetHeight();
    const bool resize = w != own.GetWidth() || h != own.GetHeight();
    s.Pixels = &own;
    if (resize && w > 0 && h > 0 && !own.IsEmpty()) {
        // The resampler greys hidden pixels of its source: it works on a copy.
        TCVBitmap source;
        source.Assign(&own);
        s.Copy = std::make_unique<TCVBitmap>(w, h, source.GetPixelFormat());
        _CVResampleCVBitmap(source, *s.Copy, Format == cv8g ? rfNone : Filter);
        s.Pixels = s.Copy.get();
    }
    if (s.Pixels->GetPixelFormat() != Format) {
        if (!s.Copy) {
            s.Copy = std::make_unique<TCVBitmap>();
            s.Copy->Assign(&own);
        }
        s.Copy->ConvertToPixelFormat(Format);
        s.Pixels = s.Copy.get();
    }
    return s;
}

uint8_t LimitedAlpha(const uint8_t* AlphaRow, int64_t Column, int32_t Transparency)
{
    const int32_t a = AlphaRow != nullptr ? AlphaRow[Column] : 255;
    return static_cast<uint8_t>(std::min(a, Transparency));
}

uint8_t NearestByte(double V)
{
    return static_cast<uint8_t>(std::clamp(qm::RoundToInt32(V), 0, 255));
}

// Upper (alpha A2) over Lower (alpha A1) where both cover the pixel, into Out; the result's alpha.
uint8_t Combine(const uint8_t* Lower, uint8_t A1, const uint8_t* Upper, uint8_t A2, TCVRenderOperation Operation,
                uint8_t* Out)
{
    TRGB b{Lower[0], Lower[1], Lower[2]};
    CVBlend(TRGB{Upper[0], Upper[1], Upper[2]}, b, Operation);
    if (A2 == 255) { // nothing of the lower pixel shows through
        Out[0] = b.b;
        Out[1] = b.g;
        Out[2] = b.r;
        return 255;
    }
    const double a1 = A1 / 255.0;
    const double a2 = A2 / 255.0;
    const double k = (1 - a2) * a1;
    const double A = a2 + k;
    const uint8_t blended[3]{b.b, b.g, b.r};
    for (int c = 0; c < 3; ++c)
        Out[c] = A != 0 ? NearestByte((blended[c] * a2 + Lower[c] * k) / A) : blended[c];
    return NearestByte(A * 255);
}

} // namespace

void CVLayersMerge(TCVLayer& Lower, TCVLayer& Upper, TCVLayer* Mask, TCVBitmap& Dest, TResampleFilter Filter,
                   TColor Background, bool FromUnion)
{
    if (Lower.Bitmap == nullptr || Upper.Bitmap == nullptr)
        return;
    TMergeSource lower = Prepare(Lower, cv24RGB, Filter);
    TMergeSource upper = Prepare(Upper, cv24RGB, Filter);
    TMergeSource mask;
    if (Mask != nullptr && Mask->Bitmap != nullptr)
        mask = Prepare(*Mask, cv8g, rfNone);
    else
        mask.Pixels = nullptr;

    // Shifted so that no position is negative: each negative one moves all three.
    const auto shift = [&](int32_t TMergeSource::*Axis, TMergeSource& By) {
        const int32_t v = By.*Axis;
        if (v >= 0)
            return;
        lower.*Axis -= v;
        upper.*Axis -= v;
        mask.*Axis -= v;
    };
    shift(&TMergeSource::X, lower);
    shift(&TMergeSource::Y, lower);
    shift(&TMergeSource::X, upper);
    shift(&TMergeSource::Y, upper);

    const int64_t x0 = FromUnion ? std::min(lower.X, upper.X) : 0;
    const int64_t y0 = FromUnion ? std::min(lower.Y, upper.Y) : 0;
    const int64_t right = std::max(int64_t{lower.X} + lower.Width(), int64_t{upper.X} + upper.Width());
    const int64_t bottom = std::max(int64_t{lower.Y} + lower.Height(), int64_t{upper.Y} + upper.Height());
    const int64_t dw = right - x0;
    const int64_t dh = bottom - y0;
    if (dw <= 0 || dh <= 0 || dw > INT32_MAX || dh > INT32_MAX) {
        Dest.FreeImage(true);
        return;
    }
    const auto w = static_cast<int32_t>(dw);
    const auto h = static_cast<int32_t>(dh);
    if (Dest.GetPixelFormat() != cv24RGB || Dest.GetWidth() != w || Dest.GetHeight() != h) {
        if (!Dest.Allocate(w, h, cv24RGB))
            return;
    }
    if (Dest.GetHasAlphaChannel() &&
        (Dest.GetAlphaChannel()->GetWidth() != w || Dest.GetAlphaChannel()->GetHeight() != h))
        Dest.RemoveAlphaChannel(false, 0);
    TCVBitmap& alpha = *Dest.GetAlphaChannel();

    const TRGB back = TColor2TRGB(Background);
    const TCVRenderOperation operation = Upper.Operation;
    bool opaque = true;
    for (int32_t dy = 0; dy < h; ++dy) {
        const int64_t py = y0 + dy;
        const uint8_t* lRow = lower.Row(py);
        const uint8_t* uRow = upper.Row(py);
        const uint8_t* lAlpha = lower.AlphaRow(py);
        const uint8_t* uAlpha = upper.AlphaRow(py);
        const uint8_t* mRow = mask.Pixels != nullptr ? mask.Row(py) : nullptr;
        uint8_t* out = Dest.GetScanLine(dy);
        uint8_t* outAlpha = alpha.GetScanLine(dy);
        for (int32_t dx = 0; dx < w; ++dx, out += 3) {
            const int64_t px = x0 + dx;
            const bool inLower = lRow != nullptr && lower.SpansColumn(px);
            const bool inUpper = uRow != nullptr && upper.SpansColumn(px);
            uint8_t a1 = 0, a2 = 0;
            if (inLower)
                a1 = LimitedAlpha(lAlpha, px - lower.X, lower.Transparency);
            if (inUpper) {
                a2 = LimitedAlpha(uAlpha, px - upper.X, upper.Transparency);
                if (mask.Pixels != nullptr) {
                    const bool inMask = mRow != nullptr && mask.SpansColumn(px);
                    a2 = inMask ? std::min(a2, mRow[px - mask.X]) : 0;
                }
            }
            uint8_t result = 0;
            if (inLower && inUpper) {
                result = Combine(lRow + 3 * (px - lower.X), a1, uRow + 3 * (px - upper.X), a2, operation, out);
            } else if (inUpper || inLower) {
                const uint8_t* p = inUpper ? uRow + 3 * (px - upper.X) : lRow + 3 * (px - lower.X);
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
                result = inUpper ? a2 : a1;
            } else {
                out[0] = back.b;
                out[1] = back.g;
                out[2] = back.r;
            }
            outAlpha[dx] = result;
            opaque = opaque && result == 255;
        }
    }
    if (opaque)
        Dest.RemoveAlphaChannel(false, 0);
}
