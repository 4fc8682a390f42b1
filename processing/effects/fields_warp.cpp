// Feature-line field warp: the in-between frames of a morph from one set of lines to another.
#include "processing/effects/distortions.h"

#include "core/base/numeric.h"
#include "platform/base/lists.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A line in doubles with its direction and length, as every pixel's weighting needs them.
struct TWarpLine
{
    double Px, Py, Qx, Qy;
    double Dx, Dy;
    double SquaredLength;
    double Length;
};

TWarpLine WarpLine(double Px, double Py, double Qx, double Qy)
{
    const double dx = Qx - Px, dy = Qy - Py;
    const double sq = dx * dx + dy * dy;
    return {Px, Py, Qx, Qy, dx, dy, sq, std::sqrt(sq)};
}

TWarpLine WarpLine(const TCVLine& l)
{
    return WarpLine(l.X1, l.Y1, l.X2, l.Y2);
}

TWarpLine Interpolated(const TWarpLine& s, const TWarpLine& d, double t)
{
    return WarpLine(s.Px + (d.Px - s.Px) * t, s.Py + (d.Py - s.Py) * t, s.Qx + (d.Qx - s.Qx) * t,
                    s.Qy + (d.Qy - s.Qy) * t);
}

// One line pair of a frame: where pixels are measured (the interpolated line) and where they map to (the
// source line). Pairs with a line of zero length are left out, as their coordinates are not defined.
struct TLinePair
{
    TWarpLine Now;
    TWarpLine Source;
};

std::vector<TLinePair> FramePairs(const std::vector<TWarpLine>& Src, const std::vector<TWarpLine>& Dst, double t)
{
    std::vector<TLinePair> pairs;
    pairs.reserve(Src.size());
    for (size_t i = 0; i < Src.size(); ++i) {
        const TWarpLine now = Interpolated(Src[i], Dst[i], t);
        if (now.Length > 0 && Src[i].Length > 0)
            pairs.push_back({now, Src[i]});
    }
    return pairs;
}

// The source pixel of frame pixel (x, y): the weighted mean displacement over all pairs.
TPoint SourceOf(const std::vector<TLinePair>& Pairs, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (Pairs.empty())
        return {x, y};
    double sumX = 0, sumY = 0, sumW = 0;
    for (const TLinePair& p : Pairs) {
        const TWarpLine& a = p.Now;
        const TWarpLine& s = p.Source;
        const double ex = x - a.Px, ey = y - a.Py;
        const double u = (ex * a.Dx + ey * a.Dy) / a.SquaredLength;
        const double v = (ey * a.Dx - ex * a.Dy) / a.Length;
        double distance = std::fabs(v);
        if (u <= 0)
            distance = std::sqrt(ex * ex + ey * ey);
        else if (u >= 1)
            distance = std::hypot(x - a.Qx, y - a.Qy);
        const double mx = u * s.Dx + s.Px - v * s.Dy / s.Length;
        const double my = u * s.Dy + s.Py + v * s.Dx / s.Length;
        const double weight = CVPower(CVPower(a.Length, 0.75) / (0.001 + distance), 2);
        sumX += (mx - x) * weight;
        sumY += (my - y) * weight;
        sumW += weight;
    }
    if (!(sumW > 0))
        return {x, y};
    const int32_t sx = qm::TruncToInt32(sumX / sumW + x + 0.5);
    const int32_t sy = qm::TruncToInt32(sumY / sumW + y + 0.5);
    return {std::clamp(sx, 0, w - 1), std::clamp(sy, 0, h - 1)};
}

bool FillFrame(TCVBitmap& Picture, TCVBitmap& Frame, const std::vector<TLinePair>& Pairs)
{
    const int32_t w = Picture.GetWidth(), h = Picture.GetHeight();
    if (!Frame.Allocate(w, h, Picture.GetPixelFormat()))
        return false;
    for (int32_t y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<TRGB*>(Frame.GetScanLine(y));
        for (int32_t x = 0; x < w; ++x) {
            const TPoint s = SourceOf(Pairs, x, y, w, h);
            out[x] = Picture.GetPixels_cv24RGB(s.X, s.Y);
        }
    }
    return true;
}

} // namespace

void CVFields_warp(TCVBitmap& Bitmap, std::span<const TCVLine> SrcLines, std::span<const TCVLine> DstLines,
                   int32_t LineCount, int32_t Steps, TList& List)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0 || Steps < 2)
        return;
    const size_t count =
        std::min({static_cast<size_t>(std::clamp(LineCount, 0, kMaxWarpLines)), SrcLines.size(), DstLines.size()});
    std::vector<TWarpLine> src, dst;
    src.reserve(count);
    dst.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        src.push_back(WarpLine(SrcLines[i]));
        dst.push_back(WarpLine(DstLines[i]));
    }
    for (int32_t f = 1; f < Steps; ++f) {
        auto frame = std::make_unique<TCVBitmap>();
        if (!FillFrame(Bitmap, *frame, FramePairs(src, dst, static_cast<double>(f) / Steps)))
            return;
        List.Add(frame.release());
    }
}
