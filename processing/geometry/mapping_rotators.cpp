// Nearest-neighbour and inverse-mapping rotation.
#include "processing/geometry/mapping_rotators.h"

#include "core/base/pixel_bytes.h"
#include "core/bitmap/bitmap.h"
#include "processing/geometry/geometry.h"
#include "processing/geometry/turn_runs.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <utility>

namespace {

// Where result pixel (i, j) comes from; false when it lies outside the source (the result keeps its fill). Along
// a row each coordinate is a monotone function of i: a position turned, shifted and rounded moves steadily.
using TSourceOf = std::function<bool(int32_t i, int32_t j, int32_t& x, int32_t& y)>;

// The result columns of row J whose source lies inside the W x H source: one run, as each coordinate moves
// steadily along the row, found by bisection. A turned strip's rows reach a few columns of many, and the rest of
// each row keeps its fill untouched.
std::pair<int32_t, int32_t> ColumnsInside(const TSourceOf& sourceOf, int32_t j, int32_t width, int32_t w, int32_t h)
{
    const auto coordinate = [&](int32_t i, bool vertical) {
        int32_t x = 0;
        int32_t y = 0;
        sourceOf(i, j, x, y);
        return vertical ? y : x;
    };
    return qm::CommonRun(qm::RunWithin(width, 0, w, [&](int32_t i) { return coordinate(i, false); }),
                         qm::RunWithin(width, 0, h, [&](int32_t i) { return coordinate(i, true); }));
}

// Sets bits From .. To - 1 of a 1-bit row, whole bytes at a time between the ends.
void SetBits(uint8_t* row, int32_t from, int32_t to)
{
    for (; from < to && (from & 7) != 0; ++from)
        qm::PutBit(row, from, true);
    const int32_t wholeEnd = to & ~7;
    if (from < wholeEnd) {
        std::memset(row + (from >> 3), 0xFF, static_cast<size_t>((wholeEnd - from) >> 3));
        from = wholeEnd;
    }
    for (; from < to; ++from)
        qm::PutBit(row, from, true);
}

// Fills Dest (allocated and filled by the caller) from Source through the mapping, whole elements at a time and
// only set bits for 1-bit pictures; with SetUncovered a 1-bit result's pixels outside the source are set too.
// Reports each finished row when asked.
void MapPixels(TCVBitmap& source, TCVBitmap& dest, const TSourceOf& sourceOf, const TCVProgressEvent& onProgress,
               TObject* sender, bool setUncovered = false)
{
    const bool bits = source.GetPixelFormat() == cv1g;
    const int32_t bytes = source.GetBitCount() / 8;
    const int32_t w = source.GetWidth();
    const int32_t h = source.GetHeight();
    const int32_t dw = dest.GetWidth();
    const int32_t dh = dest.GetHeight();
    for (int32_t j = 0; j < dh; ++j) {
        uint8_t* to = dest.GetScanLine(j);
        const auto [first, end] = ColumnsInside(sourceOf, j, dw, w, h);
        if (bits && setUncovered) {
            SetBits(to, 0, first);
            SetBits(to, end, dw);
        }
        for (int32_t i = first; i < end; ++i) {
            int32_t x = 0;
            int32_t y = 0;
            if (!sourceOf(i, j, x, y) || x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const uint8_t* from = source.GetScanLine(y);
            if (bits) {
                if (qm::GetBit(from, x))
                    qm::PutBit(to, i, true);
            } else {
                std::memcpy(to + static_cast<ptrdiff_t>(i) * bytes, from + static_cast<ptrdiff_t>(x) * bytes,
                            static_cast<size_t>(bytes));
            }
        }
        if (onProgress)
            onProgress(sender, static_cast<int32_t>(static_cast<int64_t>(j) * 100 / dh));
    }
}

enum class TQuarterTurn
{
    None,
    Left,
    Right,
    Half
};

// The exact turn of an angle that is a whole multiple of 90 degrees, reduced without overflow.
TQuarterTurn ExactTurnOf(double angle)
{
    if (!qm::IsWholeQuarterTurn(angle))
        return TQuarterTurn::None;
    const auto turn = static_cast<int32_t>(std::fmod(angle, 360.0));
    switch (turn) {
    case 90:
    case -270:
        return TQuarterTurn::Left;
    case 270:
    case -90:
        return TQuarterTurn::Right;
    case 180:
    case -180:
        return TQuarterTurn::Half;
    default:
        return TQuarterTurn::None; // 0: a copy
    }
}

// Allocates Dest for the turn (H x W for quarter turns) in Source's format and palette, filled with Fill.
bool AllocateLike(TCVBitmap& source, TCVBitmap& dest, int32_t w, int32_t h, double fill)
{
    if (!dest.Allocate(w, h, source.GetPixelFormat()))
        return false;
    source.CopyPaletteTo(&dest);
    dest.Fill(source.GetPixelFormat() == cv1g ? 0.0 : fill);
    return true;
}

void ExactTurn(TCVBitmap& source, TCVBitmap& dest, TQuarterTurn turn)
{
    const int32_t w = source.GetWidth();
    const int32_t h = source.GetHeight();
    const bool quarter = turn == TQuarterTurn::Left || turn == TQuarterTurn::Right;
    if (!AllocateLike(source, dest, quarter ? h : w, quarter ? w : h, 0.0))
        return;
    if (source.GetPixelFormat() != cv1g) {
        if (quarter)
            qm::TurnPixels(source, dest, turn == TQuarterTurn::Right);
        else
            qm::HalfTurnPixels(source, dest);
        return;
    }
    // 1-bit pixels share bytes: they move one by one.
    const TSourceOf sourceOf = [turn, w, h](int32_t i, int32_t j, int32_t& x, int32_t& y) {
        switch (turn) {
        case TQuarterTurn::Left: // result (y, W - 1 - x) = source (x, y)
            x = w - 1 - j;
            y = i;
            break;
        case TQuarterTurn::Right: // result (H - 1 - y, x) = source (x, y)
            x = j;
            y = h - 1 - i;
            break;
        default:
            x = w - 1 - i;
            y = h - 1 - j;
            break;
        }
        return true;
    };
    MapPixels(source, dest, sourceOf, {}, nullptr);
}

int32_t Nearest(double v)
{
    return static_cast<int32_t>(std::nearbyint(v));
}

void NearestRotation(TCVBitmap& source, TCVBitmap& dest, double angle, double fill, const TCVProgressEvent& onProgress,
                     TObject* sender)
{
    const double theta = angle * std::numbers::pi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int32_t w = source.GetWidth();
    const int32_t h = source.GetHeight();
    const int32_t rw = Nearest(std::abs(s * h) + std::abs(c * w));
    const int32_t rh = Nearest(std::abs(s * w) + std::abs(c * h));
    if (!AllocateLike(source, dest, rw, rh, fill))
        return;
    const double csx = (w - 1) / 2.0;
    const double csy = (h - 1) / 2.0;
    const double cdx = (rw - 1) / 2.0;
    const double cdy = (rh - 1) / 2.0;
    const TSourceOf sourceOf = [=](int32_t i, int32_t j, int32_t& x, int32_t& y) {
        x = Nearest((i - cdx) * c - (j - cdy) * s + csx);
        y = Nearest((i - cdx) * s + (j - cdy) * c + csy);
        return true;
    };
    MapPixels(source, dest, sourceOf, onProgress, sender);
}

// The rotators' own exact angles: only these five take the exact path.
TQuarterTurn InverseExactTurnOf(double angle)
{
    if (angle == 90.0)
        return TQuarterTurn::Left;
    if (angle == -90.0 || angle == 270.0)
        return TQuarterTurn::Right;
    if (angle == 180.0 || angle == -180.0)
        return TQuarterTurn::Half;
    return TQuarterTurn::None;
}

double FourDecimals(double v)
{
    return std::trunc(v * 10000.0) / 10000.0;
}

// False, with the bitmap as it was, when the memory for the result cannot be had.
bool InverseMapping(TCVBitmap& bitmap, double angle, double fill, const TCVProgressEvent& onProgress, TObject* sender)
{
    TCVBitmap result;
    const TQuarterTurn turn = InverseExactTurnOf(angle);
    if (turn != TQuarterTurn::None) {
        ExactTurn(bitmap, result, turn);
    } else {
        const double phi = -angle / 57.295779513082320877;
        const double e = FourDecimals(std::cos(phi));
        const double g = FourDecimals(std::sin(phi));
        const int32_t w = bitmap.GetWidth();
        const int32_t h = bitmap.GetHeight();
        const auto rw = static_cast<int32_t>(std::abs(w * e) + std::abs(h * g));
        const auto rh = static_cast<int32_t>(std::abs(w * g) + std::abs(h * e));
        // 8-bit results start as the background; 1-bit ones start clear, their uncovered bits set while mapping.
        if (!AllocateLike(bitmap, result, rw, rh, fill))
            return false;
        const TSourceOf sourceOf = [=](int32_t i, int32_t j, int32_t& x, int32_t& y) {
            const double m = i - (rw / 2.0 - 0.5);
            const double n = j - (rh / 2.0 - 0.5);
            x = static_cast<int32_t>((w / 2.0 - 0.5) + g * n) + static_cast<int32_t>(e * m);
            y = static_cast<int32_t>((h / 2.0 - 0.5) + e * n) + static_cast<int32_t>(-g * m);
            return true;
        };
        MapPixels(bitmap, result, sourceOf, onProgress, sender, fill != 0.0);
    }
    if (!bitmap.MoveImageFrom(result))
        return false;
    bitmap.RemoveAlphaChannel(false, 0); // a channel of the old size would no longer fit the turned picture
    return true;
}

} // namespace

bool qm::IsWholeQuarterTurn(double Angle)
{
    return std::isfinite(Angle) && Angle == std::trunc(Angle) && std::fmod(Angle, 90.0) == 0.0;
}

void CVGRotateTo(TCVBitmap& Source, TCVBitmap& Dest, double Angle, TColor Background,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!std::isfinite(Angle) || Angle == 0.0 || (Angle == std::trunc(Angle) && std::fmod(Angle, 360.0) == 0.0)) {
        Dest.Assign(&Source);
        return;
    }
    if (const TQuarterTurn turn = ExactTurnOf(Angle); turn != TQuarterTurn::None)
        ExactTurn(Source, Dest, turn);
    else
        NearestRotation(Source, Dest, Angle, static_cast<double>(Background), OnProgress, Sender);
}

bool CVGRotate(TCVBitmap& Bitmap, double Angle, TColor Background, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!std::isfinite(Angle) || Bitmap.IsEmpty())
        return true;
    TCVBitmap result;
    CVGRotateTo(Bitmap, result, Angle, Background, OnProgress, Sender);
    if (result.IsEmpty())
        return false;
    std::unique_ptr<TCVBitmap> alpha;
    if (Bitmap.GetHasAlphaChannel()) {
        // The corners the turn uncovers are transparent.
        alpha = std::make_unique<TCVBitmap>();
        CVGRotateTo(*Bitmap.GetAlphaChannel(), *alpha, Angle, 0);
        if (alpha->IsEmpty())
            return false;
    }
    if (!Bitmap.MoveImageFrom(result))
        return false;
    if (alpha)
        Bitmap.SetAlphaChannel(std::move(alpha));
    return true;
}

bool _rotate1bitEx(TCVBitmap& Bitmap, double Angle, int32_t Background, TProgressRec& Progress)
{
    if (Bitmap.GetPixelFormat() != cv1g || Bitmap.IsEmpty() || !std::isfinite(Angle) || Angle == 0.0)
        return true;
    return InverseMapping(Bitmap, Angle, Background != 0 ? 1.0 : 0.0, Progress.OnProgress, Progress.Sender);
}

bool _rotate8bit(TCVBitmap& Bitmap, double Angle, int32_t Background)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if ((format != cv8g && format != cv8p) || Bitmap.IsEmpty() || !std::isfinite(Angle) || Angle == 0.0)
        return true;
    return InverseMapping(Bitmap, Angle, Background, {}, nullptr);
}

void _rotate1bit(TBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress)
{
    if (Bitmap == nullptr)
        return;
    TCVBitmap wrapper;
    wrapper.EncapsulateTBitmap(Bitmap, false);
    _rotate1bitEx(wrapper, Angle, Background, Progress);
}
