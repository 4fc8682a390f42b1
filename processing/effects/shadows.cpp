// Drop shadows from the alpha channel: the outer soft shadow, the inner shadow and the shadow of one rectangle.
#include "processing/effects/drawing_effects.h"

#include "core/bitmap/bitmap_hand_over.h"
#include "processing/filters/blur.h"
#include "processing/filters/convolution.h"
#include "processing/filters/filter_registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace {

// How far a shadow reaches: twice the larger offset plus five radii, at least 1. A radius that is not a number
// blurs nothing (the routines draw no shadow with it) and reaches no further.
int64_t ShadowMargin(double Radius, int32_t OffsetX, int32_t OffsetY)
{
    const double blur = std::isfinite(Radius) ? std::clamp(std::trunc(Radius * 5), -1e9, 1e9) : 0.0;
    const int64_t offset = std::max(std::llabs(OffsetX), std::llabs(OffsetY));
    return std::max<int64_t>(2 * offset + static_cast<int64_t>(blur), 1);
}

// The picture's alpha channel (made opaque when missing), no longer known to be all opaque; nil for an alpha
// channel itself. No memory for the channel raises std::bad_alloc.
TCVBitmap* TakeAlpha(TCVBitmap& Bitmap)
{
    TCVBitmap* const alpha = qm::AlphaChannelOf(Bitmap);
    if (alpha != nullptr)
        alpha->SetFull(false);
    return alpha;
}

bool CopyOf(TCVBitmap& Source, TCVBitmap& Copy)
{
    Copy.Assign(&Source);
    return Copy.GetWidth() == Source.GetWidth() && Copy.GetHeight() == Source.GetHeight();
}

// Where a region starting at Start lands when moved by Offset: a move past the picture's Size, either way,
// leaves the region as wholly outside as any larger one, and the bound keeps the arithmetic in range.
int32_t MovedTo(int32_t Start, int32_t Offset, int32_t Size)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Start} + Offset, -int64_t{Size}, Size));
}

// Moves the inclusive region by the offset; what it leaves becomes 0. False when there is no memory for the move.
bool MoveBy(TCVBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t OffsetX, int32_t OffsetY)
{
    if (OffsetX == 0 && OffsetY == 0)
        return true;
    return Bitmap.MoveRegion(X1, Y1, X2, Y2, MovedTo(X1, OffsetX, Bitmap.GetWidth()),
                             MovedTo(Y1, OffsetY, Bitmap.GetHeight()), 0);
}

bool MoveAll(TCVBitmap& Bitmap, int32_t OffsetX, int32_t OffsetY)
{
    return MoveBy(Bitmap, 0, 0, Bitmap.GetWidth() - 1, Bitmap.GetHeight() - 1, OffsetX, OffsetY);
}

// Lays the shadow (the blurred alpha now in Alpha) under the shape (Shape, the alpha before the blur) over the
// inclusive area. Divisor is 3 - Intensity / 50; DivideOn1g says whether a cv1g picture's shadow alpha is divided.
void CompositeShadow(TCVBitmap& Bitmap, TCVBitmap& Alpha, TCVBitmap& Shape, int32_t X1, int32_t Y1, int32_t X2,
                     int32_t Y2, TRGB Color, double Divisor, bool DivideOn1g)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (format != cv24RGB && format != cv1g)
        return;
    const bool colour = format == cv24RGB;
    const bool divide = Divisor != 1 && (colour || DivideOn1g);
    for (int32_t y = Y1; y <= Y2; ++y) {
        uint8_t* alphaRow = Alpha.GetRow(y);
        const uint8_t* shapeRow = Shape.GetRow(y);
        uint8_t* row = colour ? Bitmap.GetRow(y) : nullptr;
        for (int32_t x = X1; x <= X2; ++x) {
            const uint8_t a0 = shapeRow[x];
            const uint8_t s = alphaRow[x];
            if (a0 == 0 && s != 0) {
                if (colour) {
                    uint8_t* p = row + static_cast<size_t>(x) * 3;
                    p[0] = Color.b;
                    p[1] = Color.g;
                    p[2] = Color.r;
                } else {
                    Bitmap.SetPixels_cv1g(x, y, false);
                }
                alphaRow[x] = divide ? static_cast<uint8_t>(s / Divisor) : s;
            } else if (a0 == 0 || a0 == 255 || !colour) {
                alphaRow[x] = a0;
            } else {
                const double ao = a0 / 255.0;
                const double as = s / 255.0;
                uint8_t* p = row + static_cast<size_t>(x) * 3;
                const uint8_t colours[3] = {Color.b, Color.g, Color.r};
                for (size_t c = 0; c < 3; ++c) {
                    const double shadowed = std::trunc(colours[c] * as + (1 - as) * p[c]);
                    p[c] = static_cast<uint8_t>(p[c] * ao + (1 - ao) * shadowed);
                }
                alphaRow[x] = static_cast<uint8_t>((ao + as * (1 - ao)) * 255);
            }
        }
    }
}

struct TInclusiveArea
{
    int32_t X1;
    int32_t Y1;
    int32_t X2;
    int32_t Y2;
};

// The inclusive rectangle (x1, y1)-(x2, y2) widened by Margin on every side and limited to the picture; false
// when nothing of it lies in the picture.
bool ClipAround(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Margin, TInclusiveArea& Area)
{
    const int64_t left = std::max<int64_t>(int64_t{x1} - Margin, 0);
    const int64_t top = std::max<int64_t>(int64_t{y1} - Margin, 0);
    const int64_t right = std::min<int64_t>(int64_t{x2} + Margin, Bitmap.GetWidth() - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{y2} + Margin, Bitmap.GetHeight() - 1);
    if (left > right || top > bottom)
        return false;
    Area = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
            static_cast<int32_t>(bottom)};
    return true;
}

double IntensityDivisor(int32_t Intensity)
{
    return 3 - std::clamp(Intensity, 0, 100) / 100.0 * 2;
}

} // namespace

void _CVAddSoftShadow(TCVBitmap& Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t Intensity,
                      bool AdaptSize, TRGB Color, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.IsEmpty() || !std::isfinite(Radius) || TakeAlpha(Bitmap) == nullptr)
        return;
    // The shadow is made apart, in a grown copy of the picture and in a copy of its alpha channel, and goes in
    // only when it is whole: without memory on the way, the picture stays as it was and the routine throws.
    TCVBitmap grown;
    TCVBitmap* picture = &Bitmap;
    if (AdaptSize) {
        const int64_t g = ShadowMargin(Radius, OffsetX, OffsetY);
        const int64_t limit = std::numeric_limits<int32_t>::max();
        if (Bitmap.GetWidth() + g > limit || Bitmap.GetHeight() + g > limit)
            return;
        const auto width = static_cast<int32_t>(Bitmap.GetWidth() + g);
        const auto height = static_cast<int32_t>(Bitmap.GetHeight() + g);
        if (Bitmap.GetLocation() == cvTBitmap) {
            // A class-library bitmap is grown as it stands.
            if (!Bitmap.Resize(width, height, 0, 0, cvhCenter, cvvCenter))
                throw std::bad_alloc();
        } else {
            if (!Bitmap.ResizeTo(grown, width, height, 0, 0, cvhCenter, cvvCenter))
                throw std::bad_alloc();
            picture = &grown;
        }
    }
    TCVBitmap* const shape = TakeAlpha(*picture);
    auto shadow = std::make_unique<TCVBitmap>();
    if (shape == nullptr || !CopyOf(*shape, *shadow))
        throw std::bad_alloc();
    _CVGBlur(*shadow, Radius, OnProgress, Sender);
    if (!MoveAll(*shadow, OffsetX, OffsetY))
        throw std::bad_alloc();
    CompositeShadow(*picture, *shadow, *shape, 0, 0, picture->GetWidth() - 1, picture->GetHeight() - 1, Color,
                    IntensityDivisor(Intensity), true);
    picture->SetAlphaChannel(std::move(shadow));
    if (picture == &grown && !qm::MoveBitmapInto(Bitmap, grown))
        throw std::bad_alloc();
}

void _CVAddInnerShadow(TCVBitmap& Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, TRGB Color,
                       const TCVProgressEvent& OnProgress, TObject* Sender)
{
    TCVBitmap* const alpha = Bitmap.IsEmpty() || !std::isfinite(Radius) ? nullptr : TakeAlpha(Bitmap);
    if (alpha == nullptr)
        return;
    const int64_t g = ShadowMargin(Radius, OffsetX, OffsetY);
    const int64_t limit = std::numeric_limits<int32_t>::max();
    if (alpha->GetWidth() + g > limit || alpha->GetHeight() + g > limit)
        return;
    // The edge is worked out apart and the picture changes only in the last loop, which allocates nothing: without
    // memory on the way the picture stays as it was and the routine throws.
    TCVBitmap edge;
    if (!CopyOf(*alpha, edge) || !edge.Resize(static_cast<int32_t>(edge.GetWidth() + g),
                                              static_cast<int32_t>(edge.GetHeight() + g), 0, 0, cvhCenter, cvvCenter))
        throw std::bad_alloc();
    _CVGBlur(edge, Radius, OnProgress, Sender);
    if (!MoveAll(edge, OffsetX, OffsetY))
        throw std::bad_alloc();
    if (Bitmap.GetPixelFormat() != cv24RGB)
        return;
    const auto border = static_cast<int32_t>(g / 2);
    const int32_t colours[3] = {Color.b, Color.g, Color.r};
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.GetRow(y);
        const uint8_t* a = edge.GetRow(y + border) + border;
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            for (size_t c = 0; c < 3; ++c) {
                uint8_t& v = row[static_cast<size_t>(x) * 3 + c];
                // (colour - v) x (255 - a) / 256, rounded down: an arithmetic shift of the scaled product.
                v = static_cast<uint8_t>(v + ((colours[c] - v) * (255 - a[x]) * 1024 >> 18));
            }
    }
}

int32_t _CVAddSoftShadowRect(TCVBitmap& Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t Intensity,
                             TRGB Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const bool preset = Radius == 0;
    const auto g = static_cast<int32_t>(std::min<int64_t>(ShadowMargin(preset ? 2.0 : Radius, OffsetX, OffsetY),
                                                          std::numeric_limits<int32_t>::max() / 4));
    const int32_t h = g / 2;
    TCVBitmap* alpha = nullptr;
    try {
        // A drawing step: without memory for the channel, the rectangle goes without its shadow.
        alpha = Bitmap.IsEmpty() || !std::isfinite(Radius) ? nullptr : TakeAlpha(Bitmap);
    } catch (const std::bad_alloc&) {
    }
    TCVBitmap shape;
    if (alpha == nullptr || !CopyOf(*alpha, shape))
        return g;
    const int32_t lastCol = std::min(x2, Bitmap.GetWidth()) - 1;
    const int32_t lastRow = std::min(y2, Bitmap.GetHeight()) - 1;
    TInclusiveArea blurArea{};
    if (ClipAround(Bitmap, x1, y1, lastCol, lastRow, h, blurArea)) {
        const auto& [bx1, by1, bx2, by2] = blurArea;
        if (preset)
            _ApplyFilter8(*alpha, *CVGetFilter(1), bx1, by1, bx2 + 1, by2 + 1);
        else
            _CVGBlurRect8(alpha, bx1, by1, bx2, by2, Radius);
        MoveBy(*alpha, bx1, by1, bx2, by2, OffsetX, OffsetY);
    }
    TInclusiveArea shadowArea{};
    if (ClipAround(Bitmap, x1, y1, lastCol, lastRow, g, shadowArea))
        CompositeShadow(Bitmap, *alpha, shape, shadowArea.X1, shadowArea.Y1, shadowArea.X2, shadowArea.Y2, Color,
                        IntensityDivisor(Intensity), false);
    return g;
}
