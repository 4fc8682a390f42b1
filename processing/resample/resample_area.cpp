// The area-interpolating resampler: a piece table per axis, a walk over it, and per-piece samples.
#include "processing/resample/resample_area.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/base/numeric.h"
#include "platform/base/cpu_features.h"
#include "processing/parallel/row_bands.h"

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
constexpr double kRoundShift = 4503599627370496.0;

[[gnu::always_inline]] inline double RoundSmall(double v)
{
    return (v + kRoundShift) - kRoundShift;
}

// v inside 0 .. high, written with min and max so that loops over it vectorise (the same value for every v,
// -0.0 included).
[[gnu::always_inline]] inline double ClampTo(double v, double high)
{
    return std::min(std::max(v, 0.0), high);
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

[[gnu::always_inline]] inline double Cubic(double p0, double p1, double p2, double p3, const TCubicWeights& w,
                                           double high)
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

// Loops that run on every value of a row, compiled twice: for the baseline processor and, chosen at run time,
// for one with AVX2. Both do the same operations in the same order on every value (no fused multiply-add), so
// the bytes are the same on every processor; wider registers only take more values at once.
#if defined(__x86_64__) && defined(__GNUC__)
#define QM_RESAMPLE_AVX2 1
#endif

constinit std::atomic<bool> gAllowAvx2{true};

bool HasAvx2()
{
#if defined(QM_RESAMPLE_AVX2)
    return qm::CpuHasAvx2() && gAllowAvx2.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// Out[k]: the vertical interpolation of S0[k] .. S3[k] by the piece's fraction, cubic or linear (S0, S3 unused).
template <bool Bicubic, typename S>
[[gnu::always_inline]] inline void
InterpolateRowsBody(const S* __restrict s0, const S* __restrict s1, const S* __restrict s2, const S* __restrict s3,
                    const TVerticalPiece& piece, double high, size_t len, double* __restrict out)
{
    if constexpr (Bicubic) {
        const TCubicWeights w = piece.Cubic;
        for (size_t k = 0; k < len; ++k)
            out[k] = Cubic(s0[k], s1[k], s2[k], s3[k], w, high);
    } else {
        const double cf = piece.Fraction;
        for (size_t k = 0; k < len; ++k)
            out[k] = (1.0 - cf) * s1[k] + cf * s2[k];
    }
}

template <bool Bicubic, typename S>
void InterpolateRowsBaseline(const S* s0, const S* s1, const S* s2, const S* s3, const TVerticalPiece& piece,
                             double high, size_t len, double* out)
{
    InterpolateRowsBody<Bicubic>(s0, s1, s2, s3, piece, high, len, out);
}

#if defined(QM_RESAMPLE_AVX2)
template <bool Bicubic, typename S>
[[gnu::target("avx2")]] void InterpolateRowsAvx2(const S* s0, const S* s1, const S* s2, const S* s3,
                                                 const TVerticalPiece& piece, double high, size_t len, double* out)
{
    InterpolateRowsBody<Bicubic>(s0, s1, s2, s3, piece, high, len, out);
}
#endif

template <bool Bicubic, typename S>
void InterpolateRows(const S* s0, const S* s1, const S* s2, const S* s3, const TVerticalPiece& piece, double high,
                     size_t len, double* out)
{
#if defined(QM_RESAMPLE_AVX2)
    if (HasAvx2())
        return InterpolateRowsAvx2<Bicubic>(s0, s1, s2, s3, piece, high, len, out);
#endif
    InterpolateRowsBaseline<Bicubic>(s0, s1, s2, s3, piece, high, len, out);
}

// A destination row: each sum over the pixel's area, to the nearest integer inside the channel's range, through
// a block of whole numbers. The vector forms clamp with max and min, which differ from ClampTo only in the sign
// of a zero, which the rounding drops.
template <typename T>
void WriteValues(const int32_t* values, size_t n, T* __restrict out)
{
    for (size_t k = 0; k < n; ++k)
        out[k] = static_cast<T>(values[k]);
}

constexpr size_t kWriteBlock = 256;

template <typename T>
void WriteRowBaseline(const double* sums, size_t len, double area, double high, T* out)
{
    alignas(32) int32_t values[kWriteBlock];
    for (size_t k0 = 0; k0 < len; k0 += kWriteBlock) {
        const size_t n = std::min(kWriteBlock, len - k0);
        size_t k = 0;
#if defined(__SSE2__)
        const __m128d a = _mm_set1_pd(area);
        const __m128d top = _mm_set1_pd(high);
        const __m128d shift = _mm_set1_pd(kRoundShift);
        for (; k + 2 <= n; k += 2) {
            const __m128d q = _mm_div_pd(_mm_loadu_pd(sums + k0 + k), a);
            const __m128d v = _mm_min_pd(_mm_max_pd(q, _mm_setzero_pd()), top);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(values + k),
                             _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(v, shift), shift)));
        }
#endif
        for (; k < n; ++k)
            values[k] = static_cast<int32_t>(RoundSmall(ClampTo(sums[k0 + k] / area, high)));
        WriteValues(values, n, out + k0);
    }
}

#if defined(QM_RESAMPLE_AVX2)
template <typename T>
[[gnu::target("avx2")]] void WriteRowAvx2(const double* sums, size_t len, double area, double high, T* out)
{
    alignas(32) int32_t values[kWriteBlock];
    for (size_t k0 = 0; k0 < len; k0 += kWriteBlock) {
        const size_t n = std::min(kWriteBlock, len - k0);
        size_t k = 0;
        const __m256d a = _mm256_set1_pd(area);
        const __m256d top = _mm256_set1_pd(high);
        const __m256d shift = _mm256_set1_pd(kRoundShift);
        for (; k + 4 <= n; k += 4) {
            const __m256d q = _mm256_div_pd(_mm256_loadu_pd(sums + k0 + k), a);
            const __m256d v = _mm256_min_pd(_mm256_max_pd(q, _mm256_setzero_pd()), top);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + k),
                             _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_add_pd(v, shift), shift)));
        }
        for (; k < n; ++k)
            values[k] = static_cast<int32_t>(RoundSmall(ClampTo(sums[k0 + k] / area, high)));
        WriteValues(values, n, out + k0);
    }
}
#endif

template <typename T>
void WriteRow(const double* sums, size_t len, double area, double high, T* out)
{
#if defined(QM_RESAMPLE_AVX2)
    if (HasAvx2())
        return WriteRowAvx2(sums, len, area, high, out);
#endif
    WriteRowBaseline(sums, len, area, high, out);
}

// The horizontal walk as the reducing loops read it: piece lengths and source columns, and each destination
// column's first piece (FirstPiece[W2] ends the last column).
struct TPieceColumns
{
    const double* Length;
    const int32_t* Column;
    const int32_t* FirstPiece;
    int32_t Width;
    int32_t Width2;
};

#if defined(QM_RESAMPLE_AVX2)
// Adds one source row of 24-bit pixels, each piece's pixel times its length times Height, to the sums of its
// destination column: the three channels of a sum in three lanes of one register, each lane doing what the
// scalar loop does for its channel.
[[gnu::target("avx2")]] void AccumulateRgbAvx2(const uint8_t* row, const TPieceColumns& walk, double height, bool first,
                                               double* sums)
{
    const int32_t last = walk.Width - 1;
    for (int32_t i = 0; i < walk.Width2; ++i) {
        double* s = sums + static_cast<ptrdiff_t>(i) * 3;
        __m256d acc = first ? _mm256_setzero_pd() : _mm256_setr_pd(s[0], s[1], s[2], 0.0);
        for (int32_t p = walk.FirstPiece[i]; p < walk.FirstPiece[i + 1]; ++p) {
            const double weight = walk.Length[p] * height;
            const int32_t x = walk.Column[p];
            const uint8_t* pixel = row + static_cast<ptrdiff_t>(x) * 3;
            // Four bytes where a fourth exists inside the row; its lane is never stored.
            uint32_t bytes = 0;
            if (x < last)
                std::memcpy(&bytes, pixel, 4);
            else
                bytes = pixel[0] | (uint32_t{pixel[1]} << 8) | (uint32_t{pixel[2]} << 16);
            const __m256d value = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(bytes))));
            acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_set1_pd(weight), value));
        }
        alignas(32) double out[4];
        _mm256_store_pd(out, acc);
        s[0] = out[0];
        s[1] = out[1];
        s[2] = out[2];
    }
}
#endif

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

// The walk's state for one picture, and the row work of every mode: per destination row, its vertical pieces
// add their samples, times each piece's area, to the row's sums in walk order. Each destination pixel's sum
// takes its pieces in that order; the loops visit one destination pixel at a time, so the sum stays in a
// register, and the samples of a vertical piece are made for the whole row first, in loops free of branches.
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
        // FFirstPiece[i] .. FFirstPiece[i + 1] - 1: the pieces of destination column i (the targets ascend);
        // the pieces from FFirstPiece[W2] on fall past the last column.
        FFirstPiece.assign(static_cast<size_t>(FWidth2) + 1, static_cast<int32_t>(FWalk.Target.size()));
        for (size_t p = FWalk.Target.size(); p-- > 0;)
            FFirstPiece[static_cast<size_t>(FWalk.Target[p])] = static_cast<int32_t>(p);
        for (size_t i = static_cast<size_t>(FWidth2); i-- > 0;)
            FFirstPiece[i] = std::min(FFirstPiece[i], FFirstPiece[i + 1]);
    }

    void Run(const TCVProgressEvent& onProgress, TObject* sender)
    {
        if (FChannels == 3)
            RunWith<3>(onProgress, sender);
        else
            RunWith<1>(onProgress, sender);
    }

private:
    static constexpr double kHigh = T(~T{0});

    // What a thread keeps across its bands: the row's sums, the vertical piece's samples and the row samples.
    struct TScratch
    {
        std::vector<double> Sums;
        std::vector<double> Samples;
        TRowSamples Cache;
    };

    template <int32_t Ch>
    void RunWith(const TCVProgressEvent& onProgress, TObject* sender)
    {
        switch (FMode) {
        case TMode::Both:
            return FBicubic ? RunMode<Ch, TMode::Both, true>(onProgress, sender)
                            : RunMode<Ch, TMode::Both, false>(onProgress, sender);
        case TMode::Horizontal:
            return RunMode<Ch, TMode::Horizontal, false>(onProgress, sender);
        case TMode::Vertical:
            return FBicubic ? RunMode<Ch, TMode::Vertical, true>(onProgress, sender)
                            : RunMode<Ch, TMode::Vertical, false>(onProgress, sender);
        case TMode::None:
            return RunMode<Ch, TMode::None, false>(onProgress, sender);
        }
    }

    template <int32_t Ch, TMode Mode, bool Bicubic>
    void RunMode(const TCVProgressEvent& onProgress, TObject* sender)
    {
        const auto pieces = static_cast<int64_t>(FWalk.Length.size());
        const size_t samples = std::max(FWalk.Length.size(), static_cast<size_t>(FWidth)) * Ch;
        qm::RunRowBands(
            FHeight2, pieces * FChannels * (FHeight + FHeight2), std::function<qm::TRowBandWork()>([&] {
                return qm::TRowBandWork(
                    [this, scratch = TScratch{std::vector<double>(static_cast<size_t>(FWidth2) * Ch),
                                              std::vector<double>(samples),
                                              TRowSamples(FWalk.Length.size() * static_cast<size_t>(Ch))}](
                        int32_t first, int32_t last) mutable { RunRows<Ch, Mode, Bicubic>(first, last, scratch); });
            }),
            [&](int32_t j) {
                if (onProgress)
                    onProgress(sender, qm::TruncToInt32(static_cast<double>(j + 1) / FHeight2 * 100.0));
            },
            kBandRows);
    }

    const T* SourceRow(int32_t row) const
    {
        return reinterpret_cast<const T*>(FRows.Source[static_cast<size_t>(std::clamp(row, 0, FHeight - 1))]);
    }

    int32_t Clamped(int32_t row) const { return std::clamp(row, 0, FHeight - 1); }

    // Horizontal samples of a source row per piece: interpolated (bilinear), or cubic and, where the vertical
    // cubic follows, taken to the nearest integer.
    template <int32_t Ch, bool Round>
    void FillSamples(int32_t row, double* out) const
    {
        const T* r = SourceRow(row);
        const int32_t last = FWidth - 1;
        const size_t count = FWalk.Length.size();
        for (size_t p = 0; p < count; ++p) {
            const int32_t x = FWalk.Column[p];
            const int32_t x1 = std::min(x + 1, last);
            double* o = out + p * Ch;
            if (!FBicubic) {
                const double h = FWalk.Fraction[p];
                for (int32_t c = 0; c < Ch; ++c)
                    o[c] = (1.0 - h) * r[x * Ch + c] + h * r[x1 * Ch + c];
                continue;
            }
            const int32_t x0 = std::max(x - 1, 0);
            const int32_t x2 = std::min(x + 2, last);
            const TCubicWeights& w = FWalk.Cubic[p];
            for (int32_t c = 0; c < Ch; ++c) {
                const double v = Cubic(r[x0 * Ch + c], r[x * Ch + c], r[x1 * Ch + c], r[x2 * Ch + c], w, kHigh);
                o[c] = Round ? RoundSmall(v) : v;
            }
        }
    }

    // Adds Sample(p, c) times each piece's area to the sums of its destination column, one column at a time.
    // The first piece of a row starts every sum at 0.
    template <int32_t Ch, typename TSample>
    void Accumulate(double height, bool first, double* __restrict sums, TSample sample) const
    {
        const double* length = FWalk.Length.data();
        const int32_t* firstPiece = FFirstPiece.data();
        for (int32_t i = 0; i < FWidth2; ++i) {
            double acc[Ch];
            for (int32_t c = 0; c < Ch; ++c)
                acc[c] = first ? 0.0 : sums[i * Ch + c];
            for (int32_t p = firstPiece[i]; p < firstPiece[i + 1]; ++p) {
                const double weight = length[p] * height;
                for (int32_t c = 0; c < Ch; ++c)
                    acc[c] += weight * sample(p, c);
            }
            for (int32_t c = 0; c < Ch; ++c)
                sums[i * Ch + c] = acc[c];
        }
    }

    // The rows a vertical piece interpolates between: J - 1 .. J + 2 under the cubic, J and J + 1 otherwise.
    template <bool Bicubic>
    void VerticalFromSource(const TVerticalPiece& piece, size_t len, double* out) const
    {
        const int32_t j = piece.Row;
        InterpolateRows<Bicubic>(SourceRow(j - 1), SourceRow(j), SourceRow(j + 1), SourceRow(j + 2), piece, kHigh, len,
                                 out);
    }

    template <int32_t Ch, TMode Mode, bool Bicubic>
    void AddPiece(const TVerticalPiece& piece, bool first, TScratch& scratch) const
    {
        double* sums = scratch.Sums.data();
        const double* samples = scratch.Samples.data();
        const int32_t* column = FWalk.Column.data();
        const int32_t j = piece.Row;
        if constexpr (Mode == TMode::Both || Mode == TMode::Horizontal) {
            std::array<const double*, 4> s{};
            auto fill = [this](int32_t row, double* out) { FillSamples<Ch, Mode == TMode::Both>(row, out); };
            const size_t len = FWalk.Length.size() * Ch;
            if constexpr (Mode == TMode::Horizontal) {
                scratch.Cache.Fetch({Clamped(j), 0, 0, 0}, 1, s, fill);
                samples = s[0];
            } else if constexpr (Bicubic) {
                scratch.Cache.Fetch({Clamped(j - 1), Clamped(j), Clamped(j + 1), Clamped(j + 2)}, 4, s, fill);
                InterpolateRows<true>(s[0], s[1], s[2], s[3], piece, kHigh, len, scratch.Samples.data());
            } else {
                scratch.Cache.Fetch({Clamped(j), Clamped(j + 1), 0, 0}, 2, s, fill);
                InterpolateRows<false>(s[0], s[0], s[1], s[1], piece, kHigh, len, scratch.Samples.data());
            }
            Accumulate<Ch>(piece.Height, first, sums, [samples](int32_t p, int32_t c) { return samples[p * Ch + c]; });
        } else if constexpr (Mode == TMode::Vertical) {
            VerticalFromSource<Bicubic>(piece, static_cast<size_t>(FWidth) * Ch, scratch.Samples.data());
            Accumulate<Ch>(piece.Height, first, sums,
                           [samples, column](int32_t p, int32_t c) { return samples[column[p] * Ch + c]; });
        } else {
            const T* cur = SourceRow(j);
#if defined(QM_RESAMPLE_AVX2)
            if constexpr (Ch == 3 && std::is_same_v<T, uint8_t>) {
                if (HasAvx2()) {
                    const TPieceColumns pieces{FWalk.Length.data(), column, FFirstPiece.data(), FWidth, FWidth2};
                    return AccumulateRgbAvx2(cur, pieces, piece.Height, first, sums);
                }
            }
#endif
            Accumulate<Ch>(piece.Height, first, sums, [cur, column](int32_t p, int32_t c) {
                return static_cast<double>(cur[column[p] * Ch + c]);
            });
        }
    }

    template <int32_t Ch, TMode Mode, bool Bicubic>
    void RunRows(int32_t first, int32_t last, TScratch& scratch) const
    {
        const double area = FBx * FBy;
        std::vector<double>& sums = scratch.Sums;
        for (int32_t j = first; j < last; ++j) {
            const std::vector<TVerticalPiece>& pieces = FRowPieces[static_cast<size_t>(j)];
            if (pieces.empty())
                std::fill(sums.begin(), sums.end(), 0.0);
            for (size_t n = 0; n < pieces.size(); ++n)
                AddPiece<Ch, Mode, Bicubic>(pieces[n], n == 0, scratch);
            WriteRow(sums.data(), sums.size(), area, kHigh, reinterpret_cast<T*>(FRows.Dest[static_cast<size_t>(j)]));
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
    std::vector<int32_t> FFirstPiece;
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

void _CVQResampleBytes(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic, const TCVProgressEvent& OnProgress,
                       TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (format == cv24RGB || format == cv8g)
        AreaResample<uint8_t>(Source, Dest, format == cv24RGB ? 3 : 1, Bicubic, OnProgress, Sender);
}

void _CVQResampleWords(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic, const TCVProgressEvent& OnProgress,
                       TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (format == cv48RGB || format == cv16g)
        AreaResample<uint16_t>(Source, Dest, format == cv48RGB ? 3 : 1, Bicubic, OnProgress, Sender);
}

namespace qm {

void AllowWideVectorsInAreaResampling(bool allowed)
{
    gAllowAvx2.store(allowed, std::memory_order_relaxed);
}

} // namespace qm

// A batch includes this source before others: the switch stays its own.
#undef QM_RESAMPLE_AVX2
