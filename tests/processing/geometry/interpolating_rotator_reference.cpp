// The bilinear and bicubic rotator as it stood before its loops were restructured for speed: the reference for
// the byte-for-byte comparison test.
#include "interpolating_rotator_reference.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace qm::test::reference {
namespace {

constexpr int32_t kFrameBorder = 3;

// The picture's channels as read for sampling: positions outside it read the background.
struct TSampler
{
    TSampler(TCVBitmap& picture, int32_t channels, const std::array<uint8_t, 3>& background)
        : Width(picture.GetWidth()), Height(picture.GetHeight()), Channels(channels), Background(background)
    {
        Rows.reserve(static_cast<size_t>(Height));
        for (int32_t y = 0; y < Height; ++y)
            Rows.push_back(picture.GetScanLine(y));
    }

    // Whether the block of columns x .. x + w - 1 and rows y .. y + h - 1 lies inside the picture.
    bool Inside(int32_t x, int32_t y, int32_t w, int32_t h) const
    {
        return x >= 0 && y >= 0 && x + w <= Width && y + h <= Height;
    }
    uint8_t At(int32_t x, int32_t y, int32_t c) const
    {
        if (x < 0 || y < 0 || x >= Width || y >= Height)
            return Background[static_cast<size_t>(c)];
        return Rows[static_cast<size_t>(y)][static_cast<ptrdiff_t>(x) * Channels + c];
    }
    // Pixel x of row y without the test: the caller has checked that it lies inside.
    const uint8_t* Inner(int32_t x, int32_t y) const
    {
        return Rows[static_cast<size_t>(y)] + static_cast<ptrdiff_t>(x) * Channels;
    }

    int32_t Width;
    int32_t Height;
    int32_t Channels;
    std::array<uint8_t, 3> Background;
    std::vector<const uint8_t*> Rows;
};

void Bilinear(const TSampler& s, double sx, double sy, uint8_t* out)
{
    const auto x0 = static_cast<int32_t>(std::floor(sx));
    const auto y0 = static_cast<int32_t>(std::floor(sy));
    const double fx = sx - x0;
    const double fy = sy - y0;
    const bool inside = s.Inside(x0, y0, 2, 2);
    for (int32_t c = 0; c < s.Channels; ++c) {
        const auto at = [&](int32_t x, int32_t y) -> int32_t { return inside ? s.Inner(x, y)[c] : s.At(x, y, c); };
        const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
        const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
        out[c] = static_cast<uint8_t>(std::clamp(std::trunc(top + (bottom - top) * fy), 0.0, 255.0));
    }
}

// Cubic convolution weights (a = -1) for the offsets -1, 0, 1 and 2 at fraction f.
std::array<double, 4> SharpCubicWeights(double f)
{
    return {-f * (1 - f) * (1 - f), 1 - 2 * f * f + f * f * f, f * (1 + f - f * f), f * f * (f - 1)};
}

void Bicubic(const TSampler& s, double sx, double sy, uint8_t* out)
{
    const auto x0 = static_cast<int32_t>(std::trunc(sx));
    const auto y0 = static_cast<int32_t>(std::trunc(sy));
    // A block of the border and beyond alone is the background, not its weighted sum truncated.
    const int32_t pictureEnd = s.Width - kFrameBorder;
    const int32_t pictureBottom = s.Height - kFrameBorder;
    if (x0 + 3 <= kFrameBorder || y0 + 3 <= kFrameBorder || x0 - 1 >= pictureEnd || y0 - 1 >= pictureBottom) {
        for (int32_t c = 0; c < s.Channels; ++c)
            out[c] = s.Background[static_cast<size_t>(c)];
        return;
    }
    const std::array<double, 4> wx = SharpCubicWeights(sx - x0);
    const std::array<double, 4> wy = SharpCubicWeights(sy - y0);
    // Inside the picture the 4 x 4 block is read through row pointers; the sums keep one order either way.
    if (s.Inside(x0 - 1, y0 - 1, 4, 4)) {
        std::array<const uint8_t*, 4> rows{};
        for (int32_t j = 0; j < 4; ++j)
            rows[static_cast<size_t>(j)] = s.Inner(x0 - 1, y0 - 1 + j);
        const int32_t n = s.Channels;
        for (int32_t c = 0; c < n; ++c) {
            double sum = 0;
            for (size_t j = 0; j < 4; ++j)
                for (size_t i = 0; i < 4; ++i)
                    sum += wx[i] * wy[j] * rows[j][static_cast<ptrdiff_t>(i) * n + c];
            out[c] = CVBicubicChannel(sum);
        }
        return;
    }
    for (int32_t c = 0; c < s.Channels; ++c) {
        double sum = 0;
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 4; ++i)
                sum += wx[static_cast<size_t>(i)] * wy[static_cast<size_t>(j)] * s.At(x0 - 1 + i, y0 - 1 + j, c);
        out[c] = CVBicubicChannel(sum);
    }
}

// The picture framed by the background border, in its own format and palette.
bool Framed(TCVBitmap& picture, TCVBitmap& framed, double fill)
{
    const int32_t w = picture.GetWidth();
    const int32_t h = picture.GetHeight();
    if (!framed.Allocate(w + 2 * kFrameBorder, h + 2 * kFrameBorder, picture.GetPixelFormat()))
        return false;
    picture.CopyPaletteTo(&framed);
    framed.Fill(fill);
    picture.CopyRectTo(framed, 0, 0, kFrameBorder, kFrameBorder, w, h);
    return true;
}

// Rotates a one- or three-byte picture; the result replaces its pixels and size (the alpha channel is the
// caller's).
void Rotate(TCVBitmap& picture, double angle, double fill, const std::array<uint8_t, 3>& background,
            TCVAntialiasMode mode, const TCVProgressEvent& onProgress, TObject* sender)
{
    TCVBitmap framed;
    if (!Framed(picture, framed, fill))
        return;
    const double theta = angle * std::numbers::pi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int32_t fw = framed.GetWidth();
    const int32_t fh = framed.GetHeight();
    const auto rw = static_cast<int32_t>(std::nearbyint(std::abs(s * (fh - 1)) + std::abs(c * (fw - 1))));
    const auto rh = static_cast<int32_t>(std::nearbyint(std::abs(c * (fh - 1)) + std::abs(s * (fw - 1))));
    if (rw <= 2 * kFrameBorder || rh <= 2 * kFrameBorder)
        return;
    const int32_t channels = picture.GetBitCount() / 8;
    const TSampler sampler(framed, channels, background);
    // Only the rows and columns inside the border are computed: the rest is dropped at the end.
    TCVBitmap result;
    if (!result.Allocate(rw - 2 * kFrameBorder, rh - 2 * kFrameBorder, picture.GetPixelFormat()))
        return;
    picture.CopyPaletteTo(&result);
    const double csx = (fw - 1) / 2.0;
    const double csy = (fh - 1) / 2.0;
    const double cdx = (rw - 1) / 2.0;
    const double cdy = (rh - 1) / 2.0;
    for (int32_t j = 0; j < rh; ++j) {
        if (j >= kFrameBorder && j < rh - kFrameBorder) {
            uint8_t* row = result.GetScanLine(j - kFrameBorder);
            for (int32_t i = kFrameBorder; i < rw - kFrameBorder; ++i) {
                const double sx = (i - cdx) * c - (j - cdy) * s + csx;
                const double sy = (i - cdx) * s + (j - cdy) * c + csy;
                uint8_t* out = row + static_cast<ptrdiff_t>(i - kFrameBorder) * channels;
                if (mode == cvrBicubic)
                    Bicubic(sampler, sx, sy, out);
                else
                    Bilinear(sampler, sx, sy, out);
            }
        }
        if (onProgress)
            onProgress(sender, static_cast<int32_t>(static_cast<int64_t>(j) * 100 / rh));
    }
    picture.AssignImage(result);
}

bool Turns(double angle)
{
    return std::isfinite(angle) && angle != 0.0;
}

} // namespace

void InterpolatingRotate8(TCVBitmap& Bitmap, double Angle, int32_t Background, TCVAntialiasMode Mode)
{
    if (Bitmap.IsEmpty() || Bitmap.GetBitCount() != 8 || !Turns(Angle))
        return;
    const auto level = static_cast<uint8_t>(std::clamp(Background, 0, 255));
    Rotate(Bitmap, Angle, level, {level, level, level}, Mode, {}, nullptr);
}

void InterpolatingRotate(TCVBitmap& Bitmap, double Angle, TColor Background, TCVAntialiasMode Mode,
                         const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.IsEmpty() || Bitmap.GetPixelFormat() != cv24RGB || !Turns(Angle))
        return;
    std::unique_ptr<TCVBitmap> alpha;
    if (Bitmap.GetHasAlphaChannel()) {
        alpha = std::make_unique<TCVBitmap>();
        alpha->Assign(Bitmap.GetAlphaChannel());
        InterpolatingRotate8(*alpha, Angle, 0, Mode);
    }
    const TRGB bg = TColor2TRGB(Background);
    Rotate(Bitmap, Angle, static_cast<double>(Background), {bg.b, bg.g, bg.r}, Mode, OnProgress, Sender);
    if (alpha && alpha->GetWidth() == Bitmap.GetWidth() && alpha->GetHeight() == Bitmap.GetHeight())
        Bitmap.SetAlphaChannel(std::move(alpha));
}

} // namespace qm::test::reference
