// Circular waves, the per-channel radial stretch, rounded corners and red-eye removal.
#include "processing/effects/distortions.h"

#include "core/base/geometry.h"
#include "core/base/numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A copy of a cv24RGB picture in memory, reached by address whatever the picture's storage place.
bool MemoryCopy(TCVBitmap& Bitmap, TCVBitmap& Copy)
{
    Copy.SetLocation(cvMemory);
    if (!Copy.Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), cv24RGB))
        return false;
    // Only the three colour bytes of each pixel are copied, so a row of 5 pixels moves 15 bytes
    // and any padding after them stays out of it.
    const auto rowBytes = static_cast<size_t>(Bitmap.GetWidth()) * 3;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        std::copy_n(Bitmap.GetScanLine(y), rowBytes, Copy.GetScanLine(y));
    return true;
}

// An empty callback is skipped, so callers report without testing it; the fraction is dropped, so
// 66.7 arrives as 66.
void Report(const TCVProgressEvent& OnProgress, TObject* Sender, double Percent)
{
    if (OnProgress)
        OnProgress(Sender, qm::TruncToInt32(Percent));
}

// Wave ----------------------------------------------------------------------------------------------------------

// Scales that make the wave circular with respect to the picture's shape.
struct TWaveAxes
{
    double Fx = 1;
    double Fv = 1;
};

// The longer axis keeps scale 1 and the shorter one is stretched to match it. For 200 x 100 the
// half sizes are 100 and 50, so Fv is 2 and a point 50 rows from the centre counts as 100 away,
// like one at the left or right edge. Rings of equal radius therefore become ellipses with the
// picture's proportions.
TWaveAxes WaveAxes(int32_t W, int32_t H)
{
    const double hw = W / 2.0, hh = H / 2.0;
    if (hw < hh)
        return {hh / hw, 1};
    if (hw > hh)
        return {1, hw / hh};
    return {};
}

// One sample position along an axis: the lower index (leaving room for its neighbour where the axis has one),
// the neighbour, and the fraction between them. The position is limited in double before any conversion, so
// a large amplitude cannot overflow; an axis of one pixel samples its single pixel.
struct TAxisSample
{
    int32_t I0;
    int32_t I1;
    double F;
};

TAxisSample AxisSample(double s, int32_t Extent)
{
    // NaN needs its own test because clamp would hand it on, and converting it to an integer is
    // undefined.
    s = std::isnan(s) ? 0.0 : std::clamp(s, -1.0, static_cast<double>(Extent));
    const double whole = std::trunc(s);
    double f = s - whole;
    if (f < 0)
        f += 1;
    // Stopping at Extent - 2 keeps I0 + 1 inside the axis. With Extent 1 both limits are 0 and I1
    // is also 0, so the same pixel is read twice.
    const int32_t i0 = std::clamp(static_cast<int32_t>(whole), 0, std::max(Extent - 2, 0));
    return {i0, std::min(i0 + 1, Extent - 1), f};
}

// Bilinear sample of byte c of the copy, rows counted from the bottom.
uint8_t WaveSample(TCVBitmap& Src, const TAxisSample& X, const TAxisSample& V, int32_t c)
{
    // V counts from the bottom and scan lines from the top, hence h - 1 - V. The four weights sum
    // to 1: with X.F 0.25 and V.F 0.5 they are 0.375 and 0.125 in each of the two rows. The blend
    // is truncated, not rounded.
    const int32_t h = Src.GetHeight();
    const uint8_t* r0 = Src.GetScanLine(h - 1 - V.I0);
    const uint8_t* r1 = Src.GetScanLine(h - 1 - V.I1);
    const double p00 = r0[3 * X.I0 + c], p10 = r0[3 * X.I1 + c];
    const double p01 = r1[3 * X.I0 + c], p11 = r1[3 * X.I1 + c];
    const double v = (1 - V.F) * ((1 - X.F) * p00 + X.F * p10) + V.F * ((1 - X.F) * p01 + X.F * p11);
    return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0));
}

// Radial stretch -------------------------------------------------------------------------------------------------

struct TStretchCoefficients
{
    // Factors of a cubic in the radius r: A r^3 + B r^2 + C r + D multiplies a pixel's offset from
    // the centre to find where it is read. 0, 0, 0, 1 leaves the picture as it is; 0, 0, 0, 0.5
    // reads at half the distance and so doubles the size.
    double A, B, C, D;
};

// The source index along one axis, or -1 outside the picture; the offset is limited in double first.
int32_t StretchSource(int32_t Centre, double Offset, int32_t Extent)
{
    const double s = Centre + qm::RoundHalfEven(Offset);
    // Written as a negated range test so that NaN, which fails both comparisons, also ends up
    // outside.
    if (!(s >= 0 && s <= Extent - 1))
        return -1;
    return static_cast<int32_t>(s);
}

// Fills one byte of each output pixel by looking backwards from the output to its source, so no
// output pixel is left unset. The nearest source pixel is taken without blending, and one that
// falls outside gives 0 for this channel.
void StretchChannel(TCVBitmap& Src, TCVBitmap& Dst, int32_t Channel, int32_t Pass, const TStretchCoefficients& k,
                    const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t w = Src.GetWidth(), h = Src.GetHeight();
    const int32_t cx = w / 2, cy = h / 2;
    // Half the shorter side is radius 1, so in a 200 x 100 picture r is 1 at 50 pixels from the
    // centre and about 2 at the left edge.
    const double unit = std::min(w, h) / 2.0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = Dst.GetScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double r = std::sqrt(dx * dx + dy * dy) / unit;
            const double s = ((k.A * r + k.B) * r + k.C) * r + k.D;
            const int32_t sx = StretchSource(cx, dx * s, w);
            const int32_t sy = StretchSource(cy, dy * s, h);
            out[3 * x + Channel] = (sx < 0 || sy < 0) ? 0 : Src.GetScanLine(sy)[3 * sx + Channel];
        }
        // The three passes share one scale: with h 100, row 50 of pass 1 gives (100 + 50) * 100 /
        // 300 = 50 percent.
        Report(OnProgress, Sender, (double(h) * Pass + y) * 100.0 / (3.0 * h));
    }
}

// Round image ---------------------------------------------------------------------------------------------------

// Clears alpha over columns x1 .. x2 and rows y1 .. y2 (inclusive, already inside the picture) and the mirror
// of those columns.
void ClearCornerBlock(TCVBitmap& Alpha, int32_t x1, int32_t x2, int32_t y1, int32_t y2)
{
    const int32_t w = Alpha.GetWidth();
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* row = Alpha.GetScanLine(y);
        for (int32_t x = x1; x <= x2; ++x) {
            row[x] = 0;
            row[w - 1 - x] = 0;
        }
    }
}

// Red eyes ------------------------------------------------------------------------------------------------------

void RemoveRedEye(TRGB& p)
{
    const double r = p.r, g = p.g, b = p.b;
    // The floor of 1 avoids a division by zero when green and blue are both 0.
    const double s = std::max(g + b, 1.0);
    const double q = g > 1 ? b / g : b;
    const double k = std::clamp(std::sqrt(q), 0.5, 1.5);
    // Red is weighed against green plus blue, then raised where blue exceeds green and lowered
    // where it falls short. For r 200, g 50, b 50 this is 200 / 100 * 1 = 2.
    const double redness = r / s * k;
    if (redness <= 0.7)
        return;
    // At the threshold of 0.7 this is exactly 1, so the correction starts from no change and
    // leaves no visible step. It falls as redness grows and stays at 0 from about 2.03 on.
    const double l = std::max(1.775 - (0.75 * redness + 0.25), 0.0);
    const double m = l * l;
    // Red takes the full factor m, blue half of the reduction and green a quarter. Redness 2 gives
    // l 0.025 and m 0.000625, so 200, 50, 50 (red, green, blue) becomes 0, 38, 25.
    p.r = static_cast<uint8_t>(std::clamp(qm::RoundToInt32(r * m), 0, 255));
    p.b = static_cast<uint8_t>(std::clamp(qm::RoundToInt32(b * (1 - (1 - m) / 2)), 0, 255));
    p.g = static_cast<uint8_t>(std::clamp(qm::RoundToInt32(g * (1 - (1 - m) / 4)), 0, 255));
}

} // namespace

// Each output pixel is computed from an untouched copy, since a sample may come from any row, and
// the finished result replaces the image at the end. If either allocation fails the picture stays
// as it was. Zero amplitude returns early, because with Reflect it would draw every pixel from the
// centre.
void _wave(TCVBitmap& Bitmap, int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflect,
           TProgressRec& Progress)
{
    const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
    if (Bitmap.GetPixelFormat() != cv24RGB || w <= 0 || h <= 0 || Amplitude == 0 || WaveLength == 0)
        return;
    TCVBitmap src, result;
    result.SetLocation(cvMemory);
    if (!MemoryCopy(Bitmap, src) || !result.Allocate(w, h, cv24RGB))
        return;
    const TWaveAxes axes = WaveAxes(w, h);
    const double cx = (w - 1) / 2.0, cv = (h - 1) / 2.0;
    const double phi = Phase * std::numbers::pi / 180.0;
    Progress.PercentFactor = 100.0 / h;
    for (int32_t v = 0; v < h; ++v) {
        uint8_t* out = result.GetScanLine(h - 1 - v);
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x - cx) * axes.Fx, dv = (v - cv) * axes.Fv;
            const double r = std::sqrt(dx * dx + dv * dv);
            // WaveLength is half a period: the sine changes sign every WaveLength units of radius,
            // and Phase is in degrees.
            const double wave = std::sin(std::numbers::pi * r / WaveLength + phi);
            double sx = 0, sv = 0;
            if (Reflect) {
                const double s = std::fabs(wave) * Amplitude;
                // dx already holds Fx, so dividing by it leaves the plain offset times s. Where s
                // is 1 the pixel reads itself, and where s is 0 it reads the centre.
                sx = cx + dx * s / axes.Fx;
                sv = cv + dv * s / axes.Fv;
            } else {
                // Both axes get the same shift, so pixels move along a diagonal, not along the
                // radius. The shift is added in scaled units and then divided back into pixels.
                sx = (wave * Amplitude + dx) / axes.Fx + cx;
                sv = (wave * Amplitude + dv) / axes.Fv + cv;
            }
            const TAxisSample xs = AxisSample(sx, w), vs = AxisSample(sv, h);
            for (int32_t c = 0; c < 3; ++c)
                out[3 * x + c] = WaveSample(src, xs, vs, c);
        }
        Report(Progress.OnProgress, Progress.Sender, v * 100.0 / h);
    }
    Bitmap.MoveImageFrom(result);
}

void _CVRadialStretch(TCVBitmap& Bitmap, double ra, double rb, double rc, double rd, double ga, double gb, double gc,
                      double gd, double ba, double bb, double bc, double bd, const TCVProgressEvent& OnProgress,
                      TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0)
        return;
    TCVBitmap src, result;
    result.SetLocation(cvMemory);
    if (!MemoryCopy(Bitmap, src) || !result.Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), cv24RGB))
        return;
    // Byte order of TRGB: blue, green, red; one pass per channel keeps its coefficients fixed.
    const TStretchCoefficients byChannel[3] = {{ba, bb, bc, bd}, {ga, gb, gc, gd}, {ra, rb, rc, rd}};
    for (int32_t channel = 0; channel < 3; ++channel)
        StretchChannel(src, result, channel, channel, byChannel[channel], OnProgress, Sender);
    // The image alone moves in: the picture keeps its alpha channel.
    Bitmap.MoveImageFrom(result);
}

// Only the alpha channel changes, and a picture without one of its own size is left alone. Each
// curve point clears the whole block between itself and the corner; together these blocks cover
// the area outside the curve.
void _CVRoundImage(TCVBitmap& Bitmap, int32_t RoundWidth, int32_t RoundHeight, const TCVProgressEvent&, TObject*)
{
    const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
    if (w <= 0 || h <= 0 || RoundWidth <= 0 || RoundHeight <= 0)
        return;
    TCVBitmap* alpha = Bitmap.GetAlphaChannel();
    if (alpha == nullptr || alpha->GetWidth() != w || alpha->GetHeight() != h)
        return;
    // Added in 64 bits because two large radii can exceed int32_t. The sum is the number of curve
    // points, so larger corners get more of them.
    const int64_t n64 = int64_t{RoundWidth} + RoundHeight;
    if (n64 > std::numeric_limits<int32_t>::max())
        return;
    const auto n = static_cast<int32_t>(n64);
    std::vector<TPoint> points(static_cast<size_t>(n));

    CVBezier2D4Controls({0, RoundHeight}, {0, 0}, {RoundWidth, 0}, {RoundWidth, 0}, points, n);
    for (const TPoint& p : points) {
        // A radius larger than the picture puts points beyond its edge; they are pulled back to
        // the last column or row, as the clearing helper does no range check.
        const int32_t x = std::min(p.X, w - 1), y = std::min(p.Y, h - 1);
        if (x >= 0 && y >= 0)
            ClearCornerBlock(*alpha, 0, x, 0, y);
    }

    const int64_t right = w, bottom = h;
    const auto top = static_cast<int32_t>(std::max<int64_t>(bottom - RoundHeight, INT32_MIN));
    const auto left = static_cast<int32_t>(std::max<int64_t>(right - RoundWidth, INT32_MIN));
    // The same curve turned to the bottom right corner, with blocks that run from the point to the
    // last column and row. The helper's mirroring does the bottom left.
    CVBezier2D4Controls({w, top}, {w, h}, {left, h}, {left, h}, points, n);
    for (const TPoint& p : points) {
        const int32_t x = std::max(p.X, 0), y = std::max(p.Y, 0);
        if (x <= w - 1 && y <= h - 1)
            ClearCornerBlock(*alpha, x, w - 1, y, h - 1);
    }
    alpha->SyncFull();
}

// x2 and y2 are exclusive, and the area is cut to the picture. Pixels are changed in place, which
// works because each one depends on itself alone.
void _CVRemoveRedEyes(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB)
        return;
    const int32_t first = std::max(y1, 0), left = std::max(x1, 0);
    const int32_t last = std::min(y2, Bitmap.GetHeight()) - 1, right = std::min(x2, Bitmap.GetWidth());
    // Also catches a picture without rows, where last is -1. An empty column range needs no test,
    // as the inner loop then does nothing.
    if (last < first)
        return;
    for (int32_t y = first; y <= last; ++y) {
        auto* row = reinterpret_cast<TRGB*>(Bitmap.GetScanLine(y));
        for (int32_t x = left; x < right; ++x)
            RemoveRedEye(row[x]);
        Report(OnProgress, Sender, (y - double(y1) + 1) * 100.0 / (last - double(y1) + 0.5));
    }
}
