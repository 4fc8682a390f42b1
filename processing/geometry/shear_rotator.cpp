// The three-shear rotator of 24-bit and 8-bit pictures.
#include "processing/geometry/shear_rotator.h"

#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/geometry/pixel_move_kernels.h"
#include "processing/geometry/turn_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kWhole = 4096; // the unit of the fractional weights

using TBackground = std::array<uint8_t, 3>;

// Rows of C-byte pixels in one heap block: the rotator's scratch between the shears. A plane may hold fewer rows
// than it spans, as a ring: row y then lies in slot y modulo a power of two, and the caller keeps the rows it
// reads within that many of the last one written.
struct TPlane
{
    std::unique_ptr<uint8_t[]> Data;
    size_t Stride = 0;
    size_t Mask = ~size_t{0};

    bool Allocate(int32_t width, int32_t height, int32_t channels, int64_t held = INT64_MAX)
    {
        const uint64_t ring = std::bit_ceil(static_cast<uint64_t>(std::max<int64_t>(held, 1)));
        const bool whole = ring >= static_cast<uint64_t>(height);
        Mask = whole ? ~size_t{0} : static_cast<size_t>(ring - 1);
        const size_t rows = whole ? static_cast<size_t>(height) : static_cast<size_t>(ring);
        Stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
        Data.reset(new (std::nothrow) uint8_t[Stride * rows]);
        return Data != nullptr;
    }
    uint8_t* Row(int32_t y) const { return Data.get() + Stride * (static_cast<size_t>(y) & Mask); }
};

template <int C>
void FillPixels(uint8_t* to, int32_t count, const TBackground& bg)
{
    qm::FillPixelRun(to, count, bg.data(), C);
}

template <int C>
void MixPixel(uint8_t* to, const uint8_t* previous, const uint8_t* current, int32_t weight)
{
    for (int32_t c = 0; c < C; ++c)
        to[c] = qm::ShearMix(previous[c], current[c], weight);
}

// Places Count pixels of Source into Dest (DestWidth pixels, already the background) from column Offset on,
// dropping those that fall outside. With anti-aliasing each placed pixel is mixed with the one placed before it
// (the background before the first), and a positive weight leaves the mix of the last placed pixel with the
// background just after them.
template <int C>
void PlaceRow(const uint8_t* source, int32_t count, uint8_t* dest, int32_t destWidth, int32_t offset, int32_t weight,
              bool antialias, const TBackground& bg)
{
    const int32_t first = std::max(0, -offset);
    const int32_t last = std::min(count, destWidth - offset);
    if (first < last) {
        uint8_t* to = dest + static_cast<ptrdiff_t>(offset + first) * C;
        const uint8_t* from = source + static_cast<ptrdiff_t>(first) * C;
        const auto bytes = static_cast<ptrdiff_t>(last - first) * C;
        if (!antialias) {
            std::memcpy(to, from, static_cast<size_t>(bytes));
        } else {
            MixPixel<C>(to, bg.data(), from, weight);
            for (ptrdiff_t i = C; i < bytes; ++i)
                to[i] = qm::ShearMix(from[i - C], from[i], weight);
        }
    }
    const int32_t trailing = offset + count;
    if (antialias && weight > 0 && trailing >= 0 && trailing < destWidth) {
        const uint8_t* lastPlaced = first < last ? source + static_cast<ptrdiff_t>(last - 1) * C : bg.data();
        MixPixel<C>(dest + static_cast<ptrdiff_t>(trailing) * C, lastPlaced, bg.data(), weight);
    }
}

// Where a shear moves row (or column) i: the whole offset and the fractional weight in 1/4096.
struct TShift
{
    int32_t Offset = 0;
    int32_t Weight = 0;
};

// k is the exact shift; the first shear truncates its weight, the others round it.
TShift ShiftOf(double k, int32_t drop, bool roundWeight)
{
    const int32_t n = qm::RoundToInt32(k);
    const double fraction = (k - n) * kWhole;
    return {n - drop, roundWeight ? qm::RoundToInt32(fraction) : qm::TruncToInt32(fraction)};
}

// The columns whose shifted pixels reach row R, the one after their last included (0 <= R - Offset <= Height).
// The offsets grow or shrink steadily along the row, as each is the column's distance times one factor, so the
// columns form one run, found by bisection: a turned strip's row reaches a few columns of the many.
std::pair<size_t, size_t> ColumnsReaching(const std::vector<TShift>& shifts, int32_t r, int32_t height)
{
    const auto reached = [r](const TShift& s) { return s.Offset <= r; };
    const auto notPassed = [r, height](const TShift& s) { return s.Offset >= r - height; };
    const bool growing = shifts.empty() || shifts.front().Offset <= shifts.back().Offset;
    const auto begin = shifts.begin();
    const auto end = shifts.end();
    const auto from = growing ? std::partition_point(begin, end, [&](const TShift& s) { return !notPassed(s); })
                              : std::partition_point(begin, end, [&](const TShift& s) { return !reached(s); });
    const auto to = growing ? std::partition_point(begin, end, reached) : std::partition_point(begin, end, notPassed);
    const auto first = static_cast<size_t>(from - begin);
    return {first, std::max(first, static_cast<size_t>(to - begin))};
}

// Row R of the second shear, which moves whole columns of First (W1 x H) down by their own shift. The pixel
// before a placed one is the pixel above it when that one was placed too (the background otherwise).
template <int C>
void ShearColumnsIntoRow(const TPlane& first, int32_t height, int32_t r, uint8_t* dest,
                         const std::vector<TShift>& shifts, bool antialias, const TBackground& bg)
{
    FillPixels<C>(dest, static_cast<int32_t>(shifts.size()), bg);
    const auto [firstColumn, endColumn] = ColumnsReaching(shifts, r, height);
    for (auto x = static_cast<int32_t>(firstColumn); x < static_cast<int32_t>(endColumn); ++x) {
        const TShift shift = shifts[static_cast<size_t>(x)];
        const int32_t i = r - shift.Offset;
        uint8_t* to = dest + static_cast<ptrdiff_t>(x) * C;
        const auto column = static_cast<ptrdiff_t>(x) * C;
        if (i >= 0 && i < height) {
            const uint8_t* current = first.Row(i) + column;
            if (!antialias)
                std::memcpy(to, current, C);
            else
                MixPixel<C>(to, i >= 1 && r >= 1 ? first.Row(i - 1) + column : bg.data(), current, shift.Weight);
        } else if (antialias && i == height && shift.Weight > 0) {
            MixPixel<C>(to, r >= 1 ? first.Row(height - 1) + column : bg.data(), bg.data(), shift.Weight);
        } else {
            std::memcpy(to, bg.data(), C);
        }
    }
}

struct TShearJob
{
    double Degrees = 0;
    bool Antialias = false;
    TBackground Background{};
    const TCVProgressEvent* OnProgress = nullptr;
    TObject* Sender = nullptr;
};

// The three shears of a W x H picture (already turned into -45 .. 45 degrees): their sizes, the factors of the
// first and third (t) and the second (s), and the shift of each column in the second.
struct TShearPlan
{
    TShearPlan(int32_t width, int32_t height, double degrees)
        : W(width), H(height), Z(qm::ShearSizes(width, height, degrees))
    {
        const double theta = degrees * std::numbers::pi / 180.0;
        Positive = theta > 0;
        T = std::abs(std::sin(theta / 2) / std::cos(theta / 2));
        const double s = std::abs(std::sin(theta));
        if (Z.W1 < 1 || Z.H2 < 1 || Z.W3 < 1)
            return;
        Columns.resize(static_cast<size_t>(Z.W1));
        for (int32_t x = 0; x < Z.W1; ++x)
            Columns[static_cast<size_t>(x)] = ShiftOf(Positive ? (Z.W1 - x) * s : x * s, Z.D1, true);
        const auto [lowest, highest] = std::ranges::minmax(Columns, {}, &TShift::Offset);
        Lowest = lowest.Offset;
        Highest = highest.Offset;
    }

    bool Empty() const { return Columns.empty(); }
    // The first shear's rows row R of the second reads: R - Offset of each column it reaches, and the row above
    // that to mix with. The ring of them spans the column offsets.
    int64_t HeldRows() const { return int64_t{Highest} - Lowest + 2; }

    int32_t W;
    int32_t H;
    qm::TShearSizes Z;
    bool Positive = false;
    double T = 0;
    std::vector<TShift> Columns;
    int32_t Lowest = 0;
    int32_t Highest = 0;
};

// The first and second shears' scratch: the ring of the first shear's rows, one row of the second.
struct TShearScratch
{
    TPlane First;
    TPlane Second;

    template <int C>
    bool Allocate(const TShearPlan& plan)
    {
        return !plan.Empty() && First.Allocate(plan.Z.W1, plan.H, C, plan.HeldRows()) &&
               Second.Allocate(plan.Z.W1, 1, C);
    }
};

// The rows of the picture turned by whole quarters (counter-clockwise; negative, clockwise), read in order, top
// to bottom, without a turned copy: a quarter turn gathers a band of rows from the picture's columns at a time (a
// transpose the height of the picture and a few dozen columns wide), a half turn each row reversed. So a turn past
// 45 degrees holds a band besides the picture and its result, not a second picture.
template <int C>
class TTurnedRows
{
public:
    TTurnedRows(TCVBitmap& picture, int32_t quarters) : FPicture(picture), FQuarters(((quarters % 4) + 4) % 4) {}

    // The turned picture's width and height.
    int32_t Width() const { return FQuarters % 2 != 0 ? FPicture.GetHeight() : FPicture.GetWidth(); }
    int32_t Height() const { return FQuarters % 2 != 0 ? FPicture.GetWidth() : FPicture.GetHeight(); }

    // The band's memory; false when it cannot be had.
    bool Allocate()
    {
        if (FQuarters == 0)
            return true;
        const int32_t width = Width();
        const auto rowBytes = static_cast<size_t>(width) * C;
        const int32_t rows = FQuarters == 2 ? 1 : std::clamp(static_cast<int32_t>(kBandBytes / rowBytes), 1, kBandRows);
        // The stride keeps a word of slack after each row for the wide loads and stores of the transpose.
        FStride = rowBytes + 8;
        FBand.reset(new (std::nothrow) uint8_t[FStride * static_cast<size_t>(rows)]);
        if (FBand == nullptr)
            return false;
        FBandRows = rows;
        if (FQuarters == 2)
            return true;
        try {
            FSource.resize(static_cast<size_t>(FPicture.GetHeight()));
            FDest.resize(static_cast<size_t>(rows));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Row R of the turned picture; R never goes back by more than the rows of a band.
    const uint8_t* Row(int32_t r)
    {
        if (FQuarters == 0)
            return FPicture.GetScanLine(r);
        if (FQuarters == 2) {
            uint8_t* row = FBand.get();
            std::memcpy(row, FPicture.GetScanLine(FPicture.GetHeight() - 1 - r), static_cast<size_t>(Width()) * C);
            qm::ReversePixels(row, Width(), C);
            return row;
        }
        if (r < FFirst || r >= FFirst + FCount)
            Gather(r);
        return FBand.get() + FStride * static_cast<size_t>(r - FFirst);
    }

private:
    static constexpr size_t kBandBytes = size_t{8} << 20;
    static constexpr int32_t kBandRows = 64;

    // The band of turned rows from R on. Counter-clockwise, turned row r, column y is the picture's pixel
    // (W - 1 - r, y); clockwise, pixel (r, H - 1 - y). Either is a transpose of a run of the picture's columns.
    void Gather(int32_t r)
    {
        const int32_t w = FPicture.GetWidth();
        const int32_t h = FPicture.GetHeight();
        const bool clockwise = FQuarters == 3;
        FFirst = r;
        FCount = std::min(FBandRows, Height() - r);
        const int32_t firstColumn = clockwise ? r : w - r - FCount;
        for (int32_t y = 0; y < h; ++y)
            FSource[static_cast<size_t>(y)] =
                FPicture.GetScanLine(clockwise ? h - 1 - y : y) + static_cast<ptrdiff_t>(firstColumn) * C;
        for (int32_t x = 0; x < FCount; ++x)
            FDest[static_cast<size_t>(x)] = FBand.get() + FStride * static_cast<size_t>(clockwise ? x : FCount - 1 - x);
        qm::TransposePixels(FSource.data(), FCount, h, FDest.data(), C);
    }

    TCVBitmap& FPicture;
    int32_t FQuarters;
    std::unique_ptr<uint8_t[]> FBand;
    size_t FStride = 0;
    int32_t FBandRows = 0;
    int32_t FFirst = 0;
    int32_t FCount = 0;
    std::vector<const uint8_t*> FSource;
    std::vector<uint8_t*> FDest;
};

// The three shears of Source (the picture read through its quarter turns) into Dest, allocated here in Picture's
// format and palette, one result row at a time: each takes the second shear's row, which takes the first shear's
// rows it reaches, made as they come into reach. A picture turned slightly holds a few hundred rows of scratch
// besides itself and its result, not two copies of it.
template <int C>
bool Shear(TCVBitmap& picture, TTurnedRows<C>& source, const TShearJob& job, const TShearPlan& plan,
           TShearScratch& scratch, TCVBitmap& dest)
{
    const int32_t w = plan.W;
    const int32_t h = plan.H;
    const qm::TShearSizes& z = plan.Z;
    if (!dest.Allocate(z.W3, z.H2, picture.GetPixelFormat()))
        return false;
    picture.CopyPaletteTo(&dest);
    // Every row of the first and third shears and every column of the second is one step, reported in turn.
    const double step = 100.0 / (static_cast<double>(h) + z.W1 + z.H2);
    int64_t steps = 0;
    const auto report = [&job, step, &steps] {
        if (*job.OnProgress)
            (*job.OnProgress)(job.Sender, qm::TruncToInt32(static_cast<double>(steps) * step));
        ++steps;
    };
    int32_t made = 0;
    const auto makeFirstRows = [&](int64_t end) {
        for (; made < std::min<int64_t>(end, h); ++made) {
            const TShift shift = ShiftOf(plan.Positive ? made * plan.T : (h - made) * plan.T, 0, false);
            uint8_t* row = scratch.First.Row(made);
            FillPixels<C>(row, z.W1, job.Background);
            PlaceRow<C>(source.Row(made), w, row, z.W1, shift.Offset, shift.Weight, job.Antialias, job.Background);
            report();
        }
    };
    uint8_t* second = scratch.Second.Row(0);
    for (int32_t y = 0; y < z.H2; ++y) {
        makeFirstRows(int64_t{y} - plan.Lowest + 1);
        ShearColumnsIntoRow<C>(scratch.First, h, y, second, plan.Columns, job.Antialias, job.Background);
        const TShift shift = ShiftOf(plan.Positive ? y * plan.T : (z.H2 - y) * plan.T, z.D2, true);
        uint8_t* row = dest.GetScanLine(y);
        FillPixels<C>(row, z.W3, job.Background);
        PlaceRow<C>(second, z.W1, row, z.W3, shift.Offset, shift.Weight, job.Antialias, job.Background);
        report();
    }
    // The rows no result row reaches are still counted, and the second shear's columns.
    for (; made < h; ++made)
        report();
    for (int32_t x = 0; x < z.W1; ++x)
        report();
    return true;
}

// False when the memory for the turn cannot be had: the picture is then as it was.
template <int C>
bool ShearRotate(TCVBitmap& picture, TShearJob job)
{
    double c = qm::ShearTurnAngle(job.Degrees);
    int32_t quarters = 0;
    for (; c > 45; c -= 90)
        ++quarters;
    for (; c < -45; c += 90)
        --quarters;
    job.Degrees = c;
    if (c == 0 && quarters % 4 == 0)
        return true;
    // Everything the turn needs is had before anything changes, so that a picture too large for it stays as it was.
    TTurnedRows<C> source(picture, quarters);
    if (!source.Allocate())
        return false;
    TCVBitmap result;
    if (c == 0) {
        if (!result.Allocate(source.Width(), source.Height(), picture.GetPixelFormat()))
            return false;
        picture.CopyPaletteTo(&result);
        const auto bytes = static_cast<size_t>(source.Width()) * C;
        for (int32_t y = 0; y < source.Height(); ++y)
            std::memcpy(result.GetScanLine(y), source.Row(y), bytes);
        return picture.MoveImageFrom(result);
    }
    // The plan's table of column shifts is a vector: without memory for it the picture has not changed yet.
    std::optional<TShearPlan> plan;
    try {
        plan.emplace(source.Width(), source.Height(), c);
    } catch (const std::bad_alloc&) {
        return false;
    }
    TShearScratch scratch;
    if (!scratch.Allocate<C>(*plan) || !Shear<C>(picture, source, job, *plan, scratch, result))
        return false;
    return picture.MoveImageFrom(result);
}

// Rotates the picture by TurnPicture and its alpha channel, when it has one, by TurnAlpha; the channel goes back
// when it has the picture's size again. The channel is turned first, in a copy, so that a failure of either turn
// leaves the picture and its channel as they were; false then.
bool TurnWithAlpha(TCVBitmap& bitmap, const std::function<bool(TCVBitmap&)>& turnPicture,
                   const std::function<bool(TCVBitmap&)>& turnAlpha)
{
    std::unique_ptr<TCVBitmap> turnedAlpha;
    if (bitmap.GetHasAlphaChannel()) {
        turnedAlpha = std::make_unique<TCVBitmap>();
        turnedAlpha->Assign(bitmap.GetAlphaChannel());
        if (turnedAlpha->IsEmpty() || !turnAlpha(*turnedAlpha))
            return false;
    }
    std::unique_ptr<TCVBitmap> alpha = bitmap.SetAlphaChannel(nullptr);
    if (!turnPicture(bitmap)) {
        bitmap.SetAlphaChannel(std::move(alpha));
        return false;
    }
    if (turnedAlpha && turnedAlpha->GetWidth() == bitmap.GetWidth() && turnedAlpha->GetHeight() == bitmap.GetHeight())
        bitmap.SetAlphaChannel(std::move(turnedAlpha));
    return true;
}

bool Turns(TCVBitmap& bitmap, double angle)
{
    return std::isfinite(angle) && angle != 0.0 && !bitmap.IsEmpty();
}

} // namespace

namespace qm {

double ShearTurnAngle(double Angle)
{
    return std::fmod(std::trunc(Angle * 1000.0), 360000.0) / 1000.0;
}

TShearSizes ShearSizes(int32_t Width, int32_t Height, double Degrees)
{
    const double theta = Degrees * std::numbers::pi / 180.0;
    const double t = std::abs(std::sin(theta / 2) / std::cos(theta / 2));
    const double s = std::abs(std::sin(theta));
    const double w = Width;
    const double h = Height;
    TShearSizes z;
    z.W1 = RoundToInt32(h * t + w + 1);
    z.D1 = RoundToInt32((z.W1 - w) * s);
    z.M = RoundToInt32(z.W1 * s + h + 1);
    z.H2 = z.M - 2 * z.D1;
    z.D2 = RoundToInt32((z.M - h - z.D1) * t);
    z.W3 = RoundToInt32(z.H2 * t + z.W1 + 1 - 2.0 * z.D2);
    return z;
}

uint8_t ShearMix(int32_t Previous, int32_t Current, int32_t Weight)
{
    const int32_t v = Previous * Weight + Current * (kWhole - Weight);
    // v / 4096 to the nearest integer, halves to the even one (>> floors, also below zero).
    const int32_t level = (v + kWhole / 2 - 1 + ((v >> 12) & 1)) >> 12;
    return static_cast<uint8_t>(std::clamp(level, 0, 255));
}

} // namespace qm

bool _RotateEx(TCVBitmap& Bitmap, double Angle, bool Antialias, TRGB Background, const TCVProgressEvent& OnProgress,
               TObject* Sender)
{
    if (!Turns(Bitmap, Angle))
        return true;
    if (Bitmap.GetPixelFormat() == cv1g) {
        const bool setBits = Background.r != 0 && Background.g != 0 && Background.b != 0;
        TProgressRec progress;
        progress.OnProgress = OnProgress;
        progress.Sender = Sender;
        return TurnWithAlpha(
            Bitmap, [&](TCVBitmap& b) { return _rotate1bitEx(b, Angle, setBits ? 1 : 0, progress); },
            [Angle](TCVBitmap& a) { return _rotate8bit(a, Angle, 0); });
    }
    if (Bitmap.GetPixelFormat() != cv24RGB)
        return true;
    const TShearJob job{Angle, Antialias, {Background.b, Background.g, Background.r}, &OnProgress, Sender};
    return TurnWithAlpha(
        Bitmap, [&job](TCVBitmap& b) { return ShearRotate<3>(b, job); },
        [Angle, Antialias](TCVBitmap& a) { return _RotateEx8(a, Angle, Antialias, 0); });
}

bool _RotateEx8(TCVBitmap& Bitmap, double Angle, bool Antialias, int32_t Background, const TCVProgressEvent& OnProgress,
                TObject* Sender)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (!Turns(Bitmap, Angle) || (format != cv8g && format != cv8p))
        return true;
    const auto level = static_cast<uint8_t>(std::clamp(Background, 0, 255));
    const TShearJob job{Angle, Antialias, {level, level, level}, &OnProgress, Sender};
    return TurnWithAlpha(
        Bitmap, [&job](TCVBitmap& b) { return ShearRotate<1>(b, job); },
        [Angle, Antialias](TCVBitmap& a) { return _RotateEx8(a, Angle, Antialias, 0); });
}
