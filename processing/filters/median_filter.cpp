// The sliding grey-histogram filter: colour median, sharpening and edge extraction over a rectangular window.
#include "processing/filters/neighbourhood_filters.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "platform/base/cpu_features.h"
#include "processing/parallel/row_bands.h"
#include "processing/parallel/row_blocks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_MEDIAN_AVX2 1
#endif

namespace {

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

struct TMedianParams
{
    int32_t HalfWidth;
    int32_t HalfHeight;
    int32_t N;
    std::array<int32_t, 3> Targets; // the counts of the lower quartile, the median and the upper quartile
    double P;
    double Hf;
    double Offset;
    int32_t T;
    TCVMedFilType Mode;
};

TMedianParams MedianParams(int32_t WinWidth, int32_t WinHeight, int32_t Brightness, int32_t EdgeGain, int32_t Sharpness,
                           int32_t Threshold, TCVMedFilType Mode)
{
    TMedianParams p{};
    p.Mode = Mode;
    p.N = WinWidth * WinHeight;
    p.HalfWidth = WinWidth / 2;
    p.HalfHeight = WinHeight / 2;
    const int32_t quarter = p.N / 4;
    p.Targets = {quarter, p.N / 2, 3 * quarter};
    p.P = p.N;
    p.Hf = EdgeGain;
    p.Offset = (Brightness - 50.0) * 5.1;
    p.T = qm::TruncToInt32(Threshold * 2.56);
    if (Mode == mfMedianFilter) {
        const double c = (Threshold - 50) * 0.02;
        p.Targets[0] = quarter - static_cast<int32_t>(c * quarter);
        p.Targets[2] = 3 * quarter + static_cast<int32_t>(c * p.Targets[0]);
    } else if (Mode == mfSharpen) {
        p.P = (p.N - 1) * (5.36 - 0.04 * Sharpness) + 1;
        p.Hf = 1 / (p.P - p.N);
    } else {
        p.Hf = EdgeGain * 0.5 / (p.N - 1);
    }
    return p;
}

inline int32_t GreyOf(const uint8_t* pixel)
{
    return (54 * pixel[2] + 182 * pixel[1] + 20 * pixel[0]) >> 8;
}

// The 256-bin histogram of the window's grey levels and three levels tracked in it: for each target count t,
// Level[t] with Below[t] the number of window pixels under it.
class TSlidingHistogram
{
public:
    TSlidingHistogram(const std::vector<const uint8_t*>& Grey, const std::array<int32_t, 3>& Targets)
        : FGrey(Grey), FTargets(Targets)
    {
    }

    // The histogram of columns X1 .. X2 of rows Y1 .. Y2, with each level the smallest whose cumulative count
    // exceeds its target.
    void Build(int32_t X1, int32_t X2, int32_t Y1, int32_t Y2)
    {
        FHist.fill(0);
        FY1 = Y1;
        FY2 = Y2;
        for (int32_t x = X1; x <= X2; ++x)
            AddColumn(x);
        for (size_t t = 0; t < 3; ++t) {
            int32_t level = 0;
            int32_t below = 0;
            while (level < 255 && below + FHist[static_cast<size_t>(level)] <= FTargets[t])
                below += FHist[static_cast<size_t>(level++)];
            FLevel[t] = level;
            FBelow[t] = below;
        }
    }

    // Takes column Out out of the window and column In into it, then moves each level to its target again.
    void Slide(int32_t Out, int32_t In)
    {
        // Both columns in one walk, with the counts under each level kept in registers; the levels stay put
        // until both columns are counted, so the counts come out as from taking one column out, then the other in.
        std::array<int32_t, 3> below = FBelow;
        for (int32_t y = FY1; y <= FY2; ++y) {
            const uint8_t* const row = FGrey[static_cast<size_t>(y)];
            const uint8_t out = row[Out];
            const uint8_t in = row[In];
            --FHist[out];
            ++FHist[in];
            // Without branches: on a noisy picture each comparison is a coin toss.
            for (size_t t = 0; t < 3; ++t)
                below[t] += static_cast<int32_t>(in < FLevel[t]) - static_cast<int32_t>(out < FLevel[t]);
        }
        FBelow = below;
        for (size_t t = 0; t < 3; ++t) {
            int32_t& level = FLevel[t];
            int32_t& below = FBelow[t];
            while (level < 255 && below + FHist[static_cast<size_t>(level)] < FTargets[t])
                below += FHist[static_cast<size_t>(level++)];
            // A target of 0 is met at every level; the level stops at 0 rather than run below it.
            while (level > 0 && below >= FTargets[t])
                below -= FHist[static_cast<size_t>(--level)];
        }
    }

    int32_t Level(size_t t) const { return FLevel[t]; }

private:
    // Counts column x; Build sets the counts under each level afterwards.
    void AddColumn(int32_t x)
    {
        for (int32_t y = FY1; y <= FY2; ++y)
            ++FHist[FGrey[static_cast<size_t>(y)][x]];
    }

    const std::vector<const uint8_t*>& FGrey;
    std::array<int32_t, 3> FTargets;
    std::array<int32_t, 256> FHist{};
    std::array<int32_t, 3> FLevel{};
    std::array<int32_t, 3> FBelow{};
    int32_t FY1 = 0;
    int32_t FY2 = 0;
};

constinit std::atomic<bool> gAllowVectorLevels{true};

bool HasAvx2()
{
#if defined(QM_MEDIAN_AVX2)
    return qm::CpuHasAvx2() && gAllowVectorLevels.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The levels the sliding histogram gives, found by rank instead, 32 centres at a time. Where the histogram is
// built whole (a row's first centre) level t is the smallest whose cumulative count exceeds the target; where it
// slides, the smallest whose count reaches it (0 for a target of 0). Both are the largest level L with fewer than
// K window greys below L, K the target + 1 or the target, and that L is found bit by bit from the top, each step
// counting the greys at or above the candidate. Counts fit bytes for windows of at most 254 pixels.
class TRowLevels
{
public:
    TRowLevels(const std::vector<const uint8_t*>& Grey, const TMedianParams& p, int32_t Width) : FGrey(Grey), FParams(p)
    {
        for (std::vector<uint8_t>& levels : FLevels)
            levels.resize(static_cast<size_t>(Width));
    }

    // Whether rows of Centres centres take the levels by rank: only whole blocks of 32 are worth it.
    static bool Applies(const TMedianParams& p, int32_t Centres)
    {
        return Pixels(p) <= 254 && Centres >= 32 && HasAvx2();
    }

    // The levels of centres First .. Last of row y, at least 32 of them. A row ends on one block that overlaps
    // the one before it: the centres taken twice get the same levels, and its first is not the row's first.
    void Take(int32_t y, int32_t First, int32_t Last)
    {
        FFirst = First;
#if defined(QM_MEDIAN_AVX2)
        for (int32_t x = First;; x += 32) {
            const int32_t at = std::min(x, Last - 31);
            BlockAvx2(y, at, at == First);
            if (at == Last - 31)
                break;
        }
#else
        (void)y;
        (void)Last;
#endif
    }

    std::array<int32_t, 3> At(int32_t x) const
    {
        const auto i = static_cast<size_t>(x - FFirst);
        return {FLevels[0][i], FLevels[1][i], FLevels[2][i]};
    }

private:
    // The pixels a window holds: HalfWidth and HalfHeight either side, so one more than N on an even side.
    static int32_t Pixels(const TMedianParams& p)
    {
        return (2 * p.HalfWidth + 1) * (2 * p.HalfHeight + 1);
    }

    int32_t Bound(size_t t, bool first) const
    {
        return FParams.Targets[t] + (first ? 1 : 0);
    }

#if defined(QM_MEDIAN_AVX2)
    [[gnu::target("avx2")]] void BlockAvx2(int32_t y, int32_t x, bool first)
    {
        const TMedianParams& p = FParams;
        const int32_t side = 2 * p.HalfWidth + 1;
        // At or above the candidate in at least Pixels - K + 1 greys: fewer than K below it.
        __m256i least[3];
        for (size_t t = 0; t < 3; ++t) {
            least[t] = _mm256_set1_epi8(static_cast<char>(Pixels(p) - Bound(t, false) + 1));
            if (first)
                least[t] = _mm256_insert_epi8(least[t], static_cast<char>(Pixels(p) - Bound(t, true) + 1), 0);
        }
        const __m256i zero = _mm256_setzero_si256();
        __m256i level[3] = {zero, zero, zero};
        for (int32_t bit = 128; bit > 0; bit >>= 1) {
            const __m256i b = _mm256_set1_epi8(static_cast<char>(bit));
            __m256i candidate[3];
            __m256i above[3] = {zero, zero, zero};
            for (size_t t = 0; t < 3; ++t)
                candidate[t] = _mm256_or_si256(level[t], b);
            for (int32_t r = y - p.HalfHeight; r <= y + p.HalfHeight; ++r) {
                const uint8_t* row = FGrey[static_cast<size_t>(r)] + (x - p.HalfWidth);
                for (int32_t c = 0; c < side; ++c) {
                    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c));
                    for (size_t t = 0; t < 3; ++t)
                        above[t] =
                            _mm256_sub_epi8(above[t], _mm256_cmpeq_epi8(_mm256_subs_epu8(candidate[t], v), zero));
                }
            }
            for (size_t t = 0; t < 3; ++t) {
                const __m256i take = _mm256_cmpeq_epi8(_mm256_max_epu8(above[t], least[t]), above[t]);
                level[t] = _mm256_blendv_epi8(level[t], candidate[t], take);
            }
        }
        for (size_t t = 0; t < 3; ++t)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(FLevels[t].data() + (x - FFirst)), level[t]);
    }
#endif

    const std::vector<const uint8_t*>& FGrey;
    const TMedianParams& FParams;
    int32_t FFirst = 0;
    std::array<std::vector<uint8_t>, 3> FLevels;
};

// The colour choice for every window centre of a row: the window pixel (centre left out) nearest in L1 distance
// to the window's mean colour, the first in raster order on ties; white when the window holds no other pixel.
// The mean is each channel's sum over the window less the centre, divided by N - 1 and held to 0 .. 255. The
// work goes a row at a time: column sums, window sums and means for all centres, then each window offset in
// raster order over all centres at once, on planes of the window's rows, so that the loops vectorise. The planes
// are copies taken before the row is filtered in place, so they alone are read for the window's colours.
class TRowChoices
{
public:
    TRowChoices(const TMedianParams& p, int32_t Width)
        : FParams(p), FWidth(Width), FKeepNearer(KeepNearerFor()), FRows(static_cast<size_t>(2 * p.HalfHeight + 1)),
          FColumns(static_cast<size_t>(Width) * 3), FWindow(FColumns.size())
    {
        for (int32_t dy = -p.HalfHeight; dy <= p.HalfHeight; ++dy)
            for (int32_t dx = -p.HalfWidth; dx <= p.HalfWidth; ++dx)
                if (dy != 0 || dx != 0)
                    FOffsets.push_back({dy, dx});
        for (std::vector<uint8_t>& row : FRows)
            row.resize(FColumns.size());
        for (std::vector<uint8_t>& mean : FMeans)
            mean.resize(static_cast<size_t>(Width));
        FBest.resize(static_cast<size_t>(Width));
        FFrom.resize(static_cast<size_t>(Width));
        // The quotients the means take, for windows small enough: a table instead of a division per channel.
        const int64_t divisor = p.N - 1;
        if (divisor <= 256) {
            FQuotients.resize(static_cast<size_t>(256 * divisor));
            for (size_t a = 0; a < FQuotients.size(); ++a)
                FQuotients[a] = static_cast<uint8_t>(static_cast<int64_t>(a) / divisor);
        }
    }

    // The choices for the centres First .. Last of row y, the window's rows as Source gives them unfiltered.
    template <typename SourceFn>
    void Take(SourceFn Source, int32_t y, int32_t First, int32_t Last)
    {
        FY = y;
        FFirst = First;
        if (FOffsets.empty() || First > Last)
            return;
        LoadPlanes(Source, y);
        Means(y, First, Last);
        const auto count = static_cast<size_t>(Last - First + 1);
        std::fill_n(FBest.data(), count, uint16_t{0xFFFF});
        std::fill_n(FFrom.data(), count, 0u);
        const size_t width = static_cast<size_t>(FWidth);
        for (size_t k = 0; k < FOffsets.size(); ++k) {
            const uint8_t* const plane = Plane(y + FOffsets[k][0]);
            const size_t from = static_cast<size_t>(First + FOffsets[k][1]);
            const uint8_t* const b = plane + from;
            const uint8_t* const g = plane + width + from;
            const uint8_t* const r = plane + 2 * width + from;
            FKeepNearer(b, g, r, FMeans[0].data(), FMeans[1].data(), FMeans[2].data(), FBest.data(), FFrom.data(),
                        static_cast<uint32_t>(k), count);
        }
    }

    // The choice for centre x of the row taken.
    TRGB At(int32_t x) const
    {
        if (FOffsets.empty())
            return kWhite;
        const std::array<int32_t, 2>& o = FOffsets[FFrom[static_cast<size_t>(x - FFirst)]];
        const uint8_t* plane = Plane(FY + o[0]);
        const auto width = static_cast<size_t>(FWidth);
        const auto at = static_cast<size_t>(x + o[1]);
        return TRGB{plane[at], plane[width + at], plane[2 * width + at]};
    }

private:
    static int32_t Distance(uint8_t a, uint8_t b) { return a > b ? a - b : b - a; }

    // For each centre, takes window offset Index when its pixel (planes B, G, R from the first centre's) lies
    // strictly nearer the mean than the best so far. The arrays do not overlap, so the loop vectorises; it is
    // compiled for the baseline processor and for AVX2, chosen at run time, with the same integer results.
    [[gnu::always_inline]] static inline void KeepNearerBody(const uint8_t* __restrict B, const uint8_t* __restrict G,
                                                             const uint8_t* __restrict R, const uint8_t* __restrict mb,
                                                             const uint8_t* __restrict mg, const uint8_t* __restrict mr,
                                                             uint16_t* __restrict Best, uint32_t* __restrict Chosen,
                                                             uint32_t Index, size_t Count)
    {
        for (size_t i = 0; i < Count; ++i) {
            const auto d = static_cast<uint16_t>(Distance(B[i], mb[i]) + Distance(G[i], mg[i]) + Distance(R[i], mr[i]));
            const bool nearer = d < Best[i];
            Best[i] = nearer ? d : Best[i];
            Chosen[i] = nearer ? Index : Chosen[i];
        }
    }

    static void KeepNearerBaseline(const uint8_t* B, const uint8_t* G, const uint8_t* R, const uint8_t* mb,
                                   const uint8_t* mg, const uint8_t* mr, uint16_t* Best, uint32_t* Chosen,
                                   uint32_t Index, size_t Count)
    {
        KeepNearerBody(B, G, R, mb, mg, mr, Best, Chosen, Index, Count);
    }

#if defined(QM_MEDIAN_AVX2)
    [[gnu::target("avx2")]] static void KeepNearerAvx2(const uint8_t* B, const uint8_t* G, const uint8_t* R,
                                                       const uint8_t* mb, const uint8_t* mg, const uint8_t* mr,
                                                       uint16_t* Best, uint32_t* Chosen, uint32_t Index, size_t Count)
    {
        KeepNearerBody(B, G, R, mb, mg, mr, Best, Chosen, Index, Count);
    }
#endif

    using TKeepNearer = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                                 const uint8_t*, uint16_t*, uint32_t*, uint32_t, size_t);

    static TKeepNearer KeepNearerFor()
    {
#if defined(QM_MEDIAN_AVX2)
        if (HasAvx2())
            return KeepNearerAvx2;
#endif
        return KeepNearerBaseline;
    }

    uint8_t* Plane(int32_t Row)
    {
        return FRows[static_cast<size_t>(Row) % FRows.size()].data();
    }
    const uint8_t* Plane(int32_t Row) const
    {
        return FRows[static_cast<size_t>(Row) % FRows.size()].data();
    }

    // Blue, green and red planes of the window's rows, each row split once while a band goes down.
    template <typename SourceFn>
    void LoadPlanes(SourceFn Source, int32_t y)
    {
        const int32_t reach = FParams.HalfHeight;
        const bool follows = FLoaded >= y - reach - 1 && FLoaded <= y + reach;
        for (int32_t row = follows ? FLoaded + 1 : y - reach; row <= y + reach; ++row) {
            const uint8_t* in = Source(row);
            uint8_t* const plane = Plane(row);
            const auto width = static_cast<size_t>(FWidth);
            for (size_t x = 0; x < width; ++x) {
                plane[x] = in[3 * x];
                plane[width + x] = in[3 * x + 1];
                plane[2 * width + x] = in[3 * x + 2];
            }
        }
        FLoaded = y + reach;
    }

    // Each plane's column sums over the window's rows, the window sums of the centres, and their means less the
    // centre.
    void Means(int32_t y, int32_t First, int32_t Last)
    {
        const TMedianParams& p = FParams;
        const size_t bytes = FColumns.size();
        std::fill_n(FColumns.data(), bytes, 0);
        for (int32_t r = y - p.HalfHeight; r <= y + p.HalfHeight; ++r) {
            const uint8_t* const plane = Plane(r);
            for (size_t k = 0; k < bytes; ++k)
                FColumns[k] += plane[k];
        }
        const auto width = static_cast<size_t>(FWidth);
        const auto from = static_cast<size_t>(First);
        const auto count = static_cast<size_t>(Last - First + 1);
        const uint8_t* const centre = Plane(y);
        const int64_t divisor = p.N - 1;
        for (size_t c = 0; c < 3; ++c) {
            int64_t* const window = FWindow.data() + c * width;
            std::fill_n(window, count, 0);
            for (int32_t dx = -p.HalfWidth; dx <= p.HalfWidth; ++dx) {
                // The centres start HalfWidth columns in, so every shifted column lies in the row.
                const int32_t* const columns = FColumns.data() + (c * width + from + static_cast<std::ptrdiff_t>(dx));
                for (size_t k = 0; k < count; ++k)
                    window[k] += columns[k];
            }
            const uint8_t* const own = centre + c * width + from;
            for (size_t k = 0; k < count; ++k) {
                const int64_t sum = window[k] - own[k];
                FMeans[c][k] = sum < static_cast<int64_t>(FQuotients.size())
                                   ? FQuotients[static_cast<size_t>(sum)]
                                   : static_cast<uint8_t>(std::min<int64_t>(sum / divisor, 255));
            }
        }
    }

    const TMedianParams& FParams;
    int32_t FWidth;
    TKeepNearer FKeepNearer; // the processor's loop, chosen once
    int32_t FY = 0;
    int32_t FFirst = 0;
    std::vector<std::array<int32_t, 2>> FOffsets; // (dy, dx) of each window pixel but the centre, raster order
    std::vector<std::vector<uint8_t>> FRows;      // planes of the window's rows, a ring by row
    std::vector<int32_t> FColumns;                // per plane byte: the sum over the window's rows
    std::vector<int64_t> FWindow;                 // per channel and centre from First: the sum over the window
    std::array<std::vector<uint8_t>, 3> FMeans;   // blue, green and red means per centre, from First
    std::vector<uint16_t> FBest;
    std::vector<uint32_t> FFrom; // the offset chosen per centre
    int32_t FLoaded = -1;        // the last row whose planes the ring holds; the rows before it follow on
    std::vector<uint8_t> FQuotients;
};

// The filtered pixel x of a row whose pixels from x on are still unfiltered.
[[gnu::always_inline]] inline TRGB FilteredPixel(const uint8_t* Row, const TRowChoices& Choices, int32_t x,
                                                 const TMedianParams& p, const std::array<int32_t, 3>& levels)
{
    const uint8_t* centre = Row + static_cast<size_t>(x) * 3;
    const int32_t median = levels[1];
    switch (p.Mode) {
    case mfMedianFilter: {
        if (p.T == 0)
            return Choices.At(x);
        const int32_t spread = levels[2] - levels[0];
        const bool typical = std::abs(centre[1] - median) < spread && std::abs(centre[2] - median) < spread &&
                             std::abs(centre[0] - median) < spread;
        return typical ? TRGB{centre[0], centre[1], centre[2]} : Choices.At(x);
    }
    case mfSharpen: {
        const TRGB c = Choices.At(x);
        const auto sharpen = [&](uint8_t v, uint8_t chosen) {
            return qm::TruncToByte((v * p.P - chosen * static_cast<double>(p.N)) * p.Hf + p.Offset);
        };
        return TRGB{sharpen(centre[0], c.b), sharpen(centre[1], c.g), sharpen(centre[2], c.r)};
    }
    default: {
        const uint8_t e = qm::TruncToByte((centre[1] * p.P - median * static_cast<double>(p.N)) * p.Hf + p.Offset);
        return 255 - e < p.T ? kBlack : kWhite;
    }
    }
}

void PutPixel(uint8_t* Row, int32_t x, TRGB c)
{
    uint8_t* px = Row + static_cast<size_t>(x) * 3;
    px[0] = c.b;
    px[1] = c.g;
    px[2] = c.r;
}

// The filtered rows of the picture in place, a block of rows at a time on each thread: rows and columns the window
// does not fit around keep their colour, or turn white when edges are extracted. The window's colours come from
// the choices' planes, copied from rows before they are filtered, and from the halo copies beyond the block.
class TMedianRows
{
public:
    TMedianRows(const std::vector<uint8_t*>& Rows, const qm::TBlockHalos& Halos,
                const std::vector<const uint8_t*>& Grey, int32_t Width, const TMedianParams& Params)
        : FRows(Rows), FHalos(Halos), FWidth(Width), FParams(Params), FChoices(Params, Width)
    {
        if (TRowLevels::Applies(Params, LastCentre() - Params.HalfWidth + 1))
            FLevels.emplace(Grey, Params, Width);
        else
            FHist.emplace(Grey, Params.Targets);
    }

    void operator()(int32_t First, int32_t Last)
    {
        const int32_t height = static_cast<int32_t>(FRows.size());
        const TMedianParams& p = FParams;
        const auto rowBytes = static_cast<size_t>(FWidth) * 3;
        const int32_t last = LastCentre();
        const auto source = [&](int32_t y) { return FHalos.Row(First, Last, y); };
        for (int32_t y = First; y < Last; ++y) {
            uint8_t* out = FRows[static_cast<size_t>(y)];
            if (y < p.HalfHeight || y >= height - p.HalfHeight) {
                Keep(out, 0, rowBytes);
                continue;
            }
            // The columns the filter leaves: those before the first centre and from the one after the last.
            const auto firstByte = 3 * static_cast<size_t>(p.HalfWidth);
            const auto endByte = 3 * static_cast<size_t>(std::max(last + 1, p.HalfWidth));
            Keep(out, 0, firstByte);
            Keep(out, endByte, rowBytes);
            if (p.Mode != mfEdgeExtract)
                FChoices.Take(source, y, p.HalfWidth, last);
            if (FLevels) {
                FLevels->Take(y, p.HalfWidth, last);
                for (int32_t x = p.HalfWidth; x <= last; ++x)
                    PutPixel(out, x, FilteredPixel(out, FChoices, x, p, FLevels->At(x)));
                continue;
            }
            FHist->Build(0, 2 * p.HalfWidth, y - p.HalfHeight, y + p.HalfHeight);
            for (int32_t x = p.HalfWidth; x <= last; ++x) {
                if (x > p.HalfWidth)
                    FHist->Slide(x - p.HalfWidth - 1, x + p.HalfWidth);
                PutPixel(out, x,
                         FilteredPixel(out, FChoices, x, p, {FHist->Level(0), FHist->Level(1), FHist->Level(2)}));
            }
        }
    }

private:
    // The last centre of a row: the filter leaves the column after it as well.
    int32_t LastCentre() const { return FWidth - FParams.HalfWidth - 2; }

    // Bytes From .. To - 1 of a row as the filter leaves them: the picture's, or white for edges.
    void Keep(uint8_t* Row, size_t From, size_t To) const
    {
        if (FParams.Mode == mfEdgeExtract)
            std::fill(Row + From, Row + To, uint8_t{255});
    }

    const std::vector<uint8_t*>& FRows;
    const qm::TBlockHalos& FHalos;
    int32_t FWidth;
    const TMedianParams& FParams;
    TRowChoices FChoices;
    // One of the two ways to the levels, chosen by the row's width and the processor.
    std::optional<TSlidingHistogram> FHist;
    std::optional<TRowLevels> FLevels;
};

// Rows of Bytes each in one block of memory left unfilled, for results every byte of which is written.
struct TRowBuffer
{
    TRowBuffer(size_t Bytes, int32_t Count)
        : Block(new uint8_t[Bytes * static_cast<size_t>(Count)]), Rows(static_cast<size_t>(Count))
    {
        for (size_t y = 0; y < Rows.size(); ++y)
            Rows[y] = Block.get() + y * Bytes;
    }

    std::unique_ptr<uint8_t[]> Block;
    std::vector<uint8_t*> Rows;
};

// Rows a block of the in-place pass holds at least: the halo copies at its ends stay a small share of it.
constexpr int32_t kPassBlockRows = 32;

} // namespace

void _CVMedianFilter(TCVBitmap& Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Brightness, int32_t EdgeGain,
                     int32_t Sharpness, int32_t Threshold, TCVMedFilType FilterType, const TCVProgressEvent& OnProgress,
                     TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty() || FilterType > mfEdgeExtract)
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    // The window reaches WinWidth div 2 columns and WinHeight div 2 rows either side of its centre; it must fit
    // the picture and hold another pixel than its centre, or the divisions by N - 1 lose their meaning.
    if (WinWidth < 1 || WinHeight < 1 || int64_t{WinWidth} * WinHeight < 2 || (WinWidth / 2) * 2 + 1 > width ||
        (WinHeight / 2) * 2 + 1 > height)
        return;
    const TMedianParams p = MedianParams(WinWidth, WinHeight, Brightness, EdgeGain, std::clamp(Sharpness, 0, 100),
                                         std::clamp(Threshold, 0, 100), FilterType);
    const auto rowBytes = static_cast<size_t>(width) * 3;
    const int64_t pixels = int64_t{width} * height;

    const std::vector<uint8_t*> picture = qm::PictureRows(Bitmap);
    const std::vector<const uint8_t*> rows(picture.begin(), picture.end());
    TRowBuffer grey(static_cast<size_t>(width), height);
    qm::RunRowBands(height, pixels,
                    [&](int32_t first, int32_t last) {
                        for (int32_t y = first; y < last; ++y)
                            for (int32_t x = 0; x < width; ++x)
                                grey.Rows[static_cast<size_t>(y)][x] =
                                    static_cast<uint8_t>(GreyOf(rows[static_cast<size_t>(y)] + x * 3));
                    },
                    {});
    const std::vector<const uint8_t*> greyRows(grey.Rows.begin(), grey.Rows.end());

    std::function<void(int32_t)> report;
    if (OnProgress)
        report = [&](int32_t y) {
            // Every row of the margins reports, and every tenth row between them.
            if (y < p.HalfHeight || y >= height - p.HalfHeight || y % 10 == 0)
                OnProgress(Sender, static_cast<int32_t>(static_cast<double>(y) / height * 100) + 1);
        };
    const int32_t blockRows = std::max(kPassBlockRows, 2 * p.HalfHeight);
    const qm::TBlockHalos halos(picture, rowBytes, blockRows, p.HalfHeight);
    qm::RunRowBlocks(
        height, blockRows, pixels * WinWidth * WinHeight,
        [&]() -> qm::TRowBlockWork { return TMedianRows(picture, halos, greyRows, width, p); }, report);
}

namespace qm {

void AllowVectorMedianLevels(bool allowed)
{
    gAllowVectorLevels.store(allowed, std::memory_order_relaxed);
}

} // namespace qm

// A batch includes this source before others: the switch stays its own.
#undef QM_MEDIAN_AVX2
