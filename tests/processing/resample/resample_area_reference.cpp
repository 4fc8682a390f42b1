// The area resampler as it stood before its loops were restructured for speed, kept unchanged as the reference
// the byte-for-byte comparison test holds the current one to.
#include "resample_area_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/base/numeric.h"
#include "processing/parallel/row_bands.h"

namespace qm::test::reference {
namespace {

// Borders closer than this count as the same border.
constexpr double kTolerance = 0.0001;

enum class TMode
{
    Both,
    Horizontal,
    Vertical,
    None
};

// Round half to even for 0 <= v < 2^52: adding 2^52 leaves no fraction bits, so the addition rounds by the
// processor's rule, nearest with ties to even.
inline double RoundSmall(double v)
{
    constexpr double kShift = 4503599627370496.0;
    return (v + kShift) - kShift;
}

inline double ClampTo(double v, double high)
{
    return v < 0.0 ? 0.0 : v > high ? high : v;
}

// The four weights of cubic convolution with a = -1 at fraction t: samples at t + 1 and t - 2 take the
// outer kernel, those at t and t - 1 the inner one.
struct TCubicWeights
{
    std::array<double, 4> K{};
};

double InnerKernel(double d)
{
    const double a = std::fabs(d);
    return (a * a * a - 2.0 * (a * a)) + 1.0;
}

double OuterKernel(double d)
{
    const double a = std::fabs(d);
    return ((-(a * a * a) + 5.0 * (a * a)) - 8.0 * a) + 4.0;
}

TCubicWeights CubicWeights(double t)
{
    return TCubicWeights{{OuterKernel(t + 1.0), InnerKernel(t), InnerKernel(t - 1.0), OuterKernel(t - 2.0)}};
}

inline double Cubic(double p0, double p1, double p2, double p3, const TCubicWeights& w, double high)
{
    return ClampTo(((p0 * w.K[0] + p1 * w.K[1]) + p2 * w.K[2]) + p3 * w.K[3], high);
}

// The horizontal walk over the piece table, the same for every vertical piece.
struct THorizontalWalk
{
    std::vector<double> Length;   // piece lengths, W + W2 of them
    std::vector<int32_t> Column;  // source column x of each piece, inside the row
    std::vector<int32_t> Target;  // destination column i; W2 collects what a walk past the last one adds
    std::vector<double> Fraction; // h
    std::vector<TCubicWeights> Cubic;
};

THorizontalWalk HorizontalWalk(int32_t width, int32_t width2, double bx, bool bicubic)
{
    const size_t count = static_cast<size_t>(width) + static_cast<size_t>(width2);
    THorizontalWalk walk;
    walk.Length.reserve(count);
    double t = 0.0;
    double s = 1.0;
    double d = bx;
    for (size_t n = 0; n < count; ++n) {
        if (s + kTolerance >= d) {
            walk.Length.push_back(d - t);
            t = d;
            d += bx;
        } else {
            walk.Length.push_back(s - t);
            t = s;
            s += 1.0;
        }
    }
    int32_t x = 0;
    int32_t i = 0;
    double f = 0.0;
    for (size_t n = 0; n < count; ++n) {
        walk.Column.push_back(std::min(x, width - 1));
        walk.Target.push_back(std::min(i, width2));
        if (x + 1 + kTolerance >= f + bx) {
            walk.Fraction.push_back(f + bx - x);
            f += bx;
            ++i;
        } else {
            walk.Fraction.push_back(1.0);
            ++x;
        }
        if (bicubic)
            walk.Cubic.push_back(CubicWeights(walk.Fraction.back()));
    }
    return walk;
}

// One step of the vertical walk: a band of source row J of height E at vertical fraction C.
struct TVerticalPiece
{
    int32_t Row = 0;
    double Height = 0.0;
    double Fraction = 0.0;
    TCubicWeights Cubic;
};

// The vertical pieces of each destination row, in walk order.
std::vector<std::vector<TVerticalPiece>> VerticalWalk(int32_t height2, double by, bool bicubic)
{
    std::vector<std::vector<TVerticalPiece>> rows(static_cast<size_t>(height2));
    int32_t j = 0;
    double u = 0.0;
    double v = 0.0;
    int32_t written = 0;
    while (written < height2) {
        const double d = v + by;
        TVerticalPiece piece;
        piece.Row = j;
        const bool atDest = j + 1 + kTolerance >= d;
        if (atDest) {
            piece.Height = d - u;
            piece.Fraction = d - j;
            v = d;
            u = d;
        } else {
            piece.Height = (j + 1) - u;
            piece.Fraction = 1.0;
            u = j + 1;
        }
        if (bicubic)
            piece.Cubic = CubicWeights(piece.Fraction);
        rows[static_cast<size_t>(written)].push_back(piece);
        if (atDest)
            ++written;
        else
            ++j;
    }
    return rows;
}

// Per-piece horizontal samples of one source row, kept for the few rows a vertical piece looks at.
class TRowSamples
{
public:
    explicit TRowSamples(size_t size) : FSize(size) {}

    // The samples of each row in Rows (four at most), computing the missing ones with Fill.
    template <typename TFill>
    void Fetch(const std::array<int32_t, 4>& rows, int32_t used, std::array<const double*, 4>& out, TFill fill)
    {
        for (int32_t n = 0; n < used; ++n) {
            Slot* slot = Find(rows[static_cast<size_t>(n)]);
            if (slot == nullptr) {
                slot = Free(rows, used);
                slot->Row = rows[static_cast<size_t>(n)];
                slot->Values.resize(FSize);
                fill(slot->Row, slot->Values.data());
            }
            out[static_cast<size_t>(n)] = slot->Values.data();
        }
    }

private:
    struct Slot
    {
        int32_t Row = -1;
        std::vector<double> Values;
    };

    Slot* Find(int32_t row)
    {
        for (Slot& slot : FSlots)
            if (slot.Row == row)
                return &slot;
        return nullptr;
    }

    // A slot holding none of the rows in use.
    Slot* Free(const std::array<int32_t, 4>& rows, int32_t used)
    {
        for (Slot& slot : FSlots)
            if (std::find(rows.begin(), rows.begin() + used, slot.Row) == rows.begin() + used)
                return &slot;
        return &FSlots[0];
    }

    size_t FSize;
    std::array<Slot, 4> FSlots;
};

template <typename T>
class TAreaResampler
{
public:
    TAreaResampler(TCVBaseBitmap& source, TCVBaseBitmap& dest, int32_t channels, bool bicubic)
        : FChannels(channels), FBicubic(bicubic), FWidth(source.GetWidth()), FHeight(source.GetHeight()),
          FWidth2(dest.GetWidth()), FHeight2(dest.GetHeight()),
          FBx(static_cast<double>(FWidth) / static_cast<double>(FWidth2)),
          FBy(static_cast<double>(FHeight) / static_cast<double>(FHeight2)), FRows(qm::RowTables(source, dest))
    {
        if (FBx < 1.0)
            FMode = FBy < 1.0 ? TMode::Both : TMode::Horizontal;
        else
            FMode = FBy < 1.0 ? TMode::Vertical : TMode::None;
        FWalk = HorizontalWalk(FWidth, FWidth2, FBx, bicubic);
        FRowPieces = VerticalWalk(FHeight2, FBy, bicubic);
    }

    void Run(const TCVProgressEvent& onProgress, TObject* sender)
    {
        const auto pieces = static_cast<int64_t>(FWalk.Length.size());
        const size_t len = static_cast<size_t>(FWidth2) * static_cast<size_t>(FChannels);
        qm::RunRowBands(
            FHeight2, pieces * FChannels * (FHeight + FHeight2), std::function<qm::TRowBandWork()>([&] {
                // The sums (plus the spill column) and the row samples last for all of a thread's bands.
                return qm::TRowBandWork(
                    [this, sums = std::vector<double>(len + static_cast<size_t>(FChannels)),
                     cache = TRowSamples(FWalk.Length.size() * static_cast<size_t>(FChannels))](
                        int32_t first, int32_t last) mutable { RunRows(first, last, sums, cache); });
            }),
            [&](int32_t j) {
                if (onProgress)
                    onProgress(sender, qm::TruncToInt32(static_cast<double>(j + 1) / FHeight2 * 100.0));
            },
            kBandRows);
    }

private:
    static constexpr double kHigh = T(~T{0});

    const T* SourceRow(int32_t row) const
    {
        return reinterpret_cast<const T*>(FRows.Source[static_cast<size_t>(std::clamp(row, 0, FHeight - 1))]);
    }

    // Horizontal samples of a source row per piece: interpolated (bilinear), or cubic and, where the vertical
    // cubic follows, taken to the nearest integer.
    void FillSamples(int32_t row, double* out) const
    {
        const T* r = SourceRow(row);
        const int32_t last = FWidth - 1;
        const int32_t ch = FChannels;
        const size_t count = FWalk.Length.size();
        for (size_t p = 0; p < count; ++p) {
            const int32_t x = FWalk.Column[p];
            const int32_t x1 = std::min(x + 1, last);
            double* o = out + p * static_cast<size_t>(ch);
            if (!FBicubic) {
                const double h = FWalk.Fraction[p];
                for (int32_t c = 0; c < ch; ++c)
                    o[c] = (1.0 - h) * r[x * ch + c] + h * r[x1 * ch + c];
                continue;
            }
            const int32_t x0 = std::max(x - 1, 0);
            const int32_t x2 = std::min(x + 2, last);
            const TCubicWeights& w = FWalk.Cubic[p];
            for (int32_t c = 0; c < ch; ++c) {
                const double v = Cubic(r[x0 * ch + c], r[x * ch + c], r[x1 * ch + c], r[x2 * ch + c], w, kHigh);
                o[c] = FMode == TMode::Both ? RoundSmall(v) : v;
            }
        }
    }

    // Adds one vertical piece's samples, times each piece's area, to the row's sums.
    template <typename TSample>
    void Accumulate(const TVerticalPiece& piece, double* sums, TSample sample) const
    {
        const size_t count = FWalk.Length.size();
        const int32_t ch = FChannels;
        for (size_t p = 0; p < count; ++p) {
            const double weight = FWalk.Length[p] * piece.Height;
            double* s = sums + static_cast<size_t>(FWalk.Target[p]) * static_cast<size_t>(ch);
            for (int32_t c = 0; c < ch; ++c)
                s[c] += weight * sample(p, c);
        }
    }

    void AddPiece(const TVerticalPiece& piece, double* sums, TRowSamples& cache) const
    {
        const int32_t ch = FChannels;
        const int32_t j = piece.Row;
        const double cf = piece.Fraction;
        switch (FMode) {
        case TMode::Both: {
            std::array<const double*, 4> s{};
            auto fill = [this](int32_t row, double* out) { FillSamples(row, out); };
            if (FBicubic) {
                cache.Fetch({Clamped(j - 1), Clamped(j), Clamped(j + 1), Clamped(j + 2)}, 4, s, fill);
                Accumulate(piece, sums, [&](size_t p, int32_t c) {
                    const size_t k = p * static_cast<size_t>(ch) + static_cast<size_t>(c);
                    return Cubic(s[0][k], s[1][k], s[2][k], s[3][k], piece.Cubic, kHigh);
                });
            } else {
                cache.Fetch({Clamped(j), Clamped(j + 1), 0, 0}, 2, s, fill);
                Accumulate(piece, sums, [&](size_t p, int32_t c) {
                    const size_t k = p * static_cast<size_t>(ch) + static_cast<size_t>(c);
                    return (1.0 - cf) * s[0][k] + cf * s[1][k];
                });
            }
            break;
        }
        case TMode::Horizontal: {
            std::array<const double*, 4> s{};
            cache.Fetch({Clamped(j), 0, 0, 0}, 1, s, [this](int32_t row, double* out) { FillSamples(row, out); });
            Accumulate(piece, sums,
                       [&](size_t p, int32_t c) { return s[0][p * static_cast<size_t>(ch) + static_cast<size_t>(c)]; });
            break;
        }
        case TMode::Vertical: {
            const T* prev = SourceRow(j - 1);
            const T* cur = SourceRow(j);
            const T* next = SourceRow(j + 1);
            const T* after = SourceRow(j + 2);
            if (FBicubic)
                Accumulate(piece, sums, [&](size_t p, int32_t c) {
                    const int32_t k = FWalk.Column[p] * ch + c;
                    return Cubic(prev[k], cur[k], next[k], after[k], piece.Cubic, kHigh);
                });
            else
                Accumulate(piece, sums, [&](size_t p, int32_t c) {
                    const int32_t k = FWalk.Column[p] * ch + c;
                    return (1.0 - cf) * cur[k] + cf * next[k];
                });
            break;
        }
        case TMode::None: {
            const T* cur = SourceRow(j);
            Accumulate(piece, sums,
                       [&](size_t p, int32_t c) { return static_cast<double>(cur[FWalk.Column[p] * ch + c]); });
            break;
        }
        }
    }

    int32_t Clamped(int32_t row) const { return std::clamp(row, 0, FHeight - 1); }

    void RunRows(int32_t first, int32_t last, std::vector<double>& sums, TRowSamples& cache) const
    {
        const size_t len = static_cast<size_t>(FWidth2) * static_cast<size_t>(FChannels);
        const double area = FBx * FBy;
        for (int32_t j = first; j < last; ++j) {
            std::fill(sums.begin(), sums.end(), 0.0);
            for (const TVerticalPiece& piece : FRowPieces[static_cast<size_t>(j)])
                AddPiece(piece, sums.data(), cache);
            T* out = reinterpret_cast<T*>(FRows.Dest[static_cast<size_t>(j)]);
            for (size_t k = 0; k < len; ++k)
                out[k] = static_cast<T>(RoundSmall(ClampTo(sums[k] / area, kHigh)));
        }
    }

    // Destination rows a thread takes at once: neighbouring rows share source rows, whose samples it keeps.
    static constexpr int32_t kBandRows = 32;

    int32_t FChannels;
    bool FBicubic;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FWidth2;
    int32_t FHeight2;
    double FBx;
    double FBy;
    TMode FMode = TMode::None;
    THorizontalWalk FWalk;
    std::vector<std::vector<TVerticalPiece>> FRowPieces;
    qm::TRowTables FRows;
};

template <typename T>
void AreaResample(TCVBaseBitmap& source, TCVBaseBitmap& dest, int32_t channels, int32_t bicubic,
                  const TCVProgressEvent& onProgress, TObject* sender)
{
    if (dest.GetPixelFormat() != source.GetPixelFormat() || source.GetWidth() < 1 || source.GetHeight() < 1 ||
        dest.GetWidth() < 1 || dest.GetHeight() < 1)
        return;
    TAreaResampler<T>(source, dest, channels, bicubic == 1).Run(onProgress, sender);
}

} // namespace

void ResampleBytes(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic, const TCVProgressEvent& OnProgress,
                   TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (format == cv24RGB || format == cv8g)
        AreaResample<uint8_t>(Source, Dest, format == cv24RGB ? 3 : 1, Bicubic, OnProgress, Sender);
}

void ResampleWords(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic, const TCVProgressEvent& OnProgress,
                   TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (format == cv48RGB || format == cv16g)
        AreaResample<uint16_t>(Source, Dest, format == cv48RGB ? 3 : 1, Bicubic, OnProgress, Sender);
}

} // namespace qm::test::reference
