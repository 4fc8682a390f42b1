// Filter kernels, contributor lists and the two-pass integer kernel resampler.
#include "processing/resample/resample_kernel.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/bitmap/mask_bits.h"
#include "processing/parallel/row_bands.h"
#include "processing/resample/row_window.h"

namespace qm {
namespace {

double Triangle(double x)
{
    const double ax = std::fabs(x);
    return ax < 1.0 ? 1.0 - ax : 0.0;
}

// Falls smoothly from 1 at the centre to 0 at distance 1. At 0.5 it gives (1 - 3) * 0.25 + 1 =
// 0.5.
double Hermite(double x)
{
    const double ax = std::fabs(x);
    return ax < 1.0 ? (2.0 * ax - 3.0) * (x * x) + 1.0 : 0.0;
}

// Two parabola pieces that meet at 0.5, where both give 0.5. The outer one reaches 0 at 1.5, the
// support listed in kKernels.
double Bell(double x)
{
    const double ax = std::fabs(x);
    if (ax < 0.5)
        return 0.75 - x * x;
    if (ax < 1.5) {
        const double t = ax - 1.5;
        return 0.5 * (t * t);
    }
    return 0.0;
}

// The centre is 2/3 and the value at distance 1 is 1/6 from either piece. A sample lying exactly
// on a source pixel therefore still mixes in its neighbours (1/6 + 2/3 + 1/6 = 1), so this kernel
// smooths even at scale 1.
double BSpline(double x)
{
    const double ax = std::fabs(x);
    const double x2 = x * x;
    if (ax < 1.0)
        return (0.5 * (x2 * ax) - x2) + 2.0 / 3.0;
    if (ax < 2.0) {
        const double t = 2.0 - ax;
        return (t * t * t) / 6.0;
    }
    return 0.0;
}

double Sinc(double x)
{
    // The limit at 0, which the quotient below would compute as 0 / 0.
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double Lanczos3(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// Gives 8/9 at 0 and 1/18 at distance 1, where the two pieces meet. The outer piece dips below 0
// (about -0.035 at 1.5), so weights can be negative and weighted sums can leave the byte range.
double Mitchell(double x)
{
    const double ax = std::fabs(x);
    const double x2 = x * x;
    const double x3 = x2 * ax;
    if (ax < 1.0)
        return ((7.0 * x3 - 12.0 * x2) + 16.0 / 3.0) / 6.0;
    if (ax < 2.0)
        return (((-(7.0 / 3.0) * x3 + 12.0 * x2) - 20.0 * ax) + 32.0 / 3.0) / 6.0;
    return 0.0;
}

double Nearest(double x)
{
    // The half-open interval gives a tie to one pixel only. For a centre of 2.5, source index 2 is
    // at x = 0.5 and counts, while index 3 is at x = -0.5 and does not.
    return x > -0.5 && x <= 0.5 ? 1.0 : 0.0;
}

double Linear(double x)
{
    // Same values as Triangle: the end included here, x = -1, gives 0 anyway.
    return x >= -1.0 && x < 1.0 ? 1.0 - std::fabs(x) : 0.0;
}

// Indexed by filter ordinal - rfTriangle.
constexpr std::array<TResampleKernel, 8> kKernels{{
    {&Triangle, 1.0},
    {&Hermite, 1.0},
    {&Bell, 1.5},
    {&BSpline, 2.0},
    {&Lanczos3, 3.0},
    {&Mitchell, 2.0},
    {&Nearest, 1.0},
    {&Linear, 1.0},
}};

// Every kernel stays within -1 .. 1, so no weight exceeds 256 and int16 holds each one.
[[maybe_unused]] constexpr int32_t kMaxWeight = 256; // read by the assertion only

// One destination index's window before padding: source indices First .. First + size - 1 (unmirrored).
struct TWindow
{
    int32_t First = 0;
    // In 1/256 units. Zeros are trimmed at both ends but kept inside, so that Weights[k] belongs
    // to source index First + k. Empty if all weights round to 0, in which case First stays 0.
    std::vector<int32_t> Weights;
};

// Centres the kernel on c, the place of destination index i on the source axis, and rounds its
// weights to 1/256. Enlarging 3 pixels to 5 with Triangle has scale 2. Index 1 gives c = 0.5 and
// candidates -1 .. 2, whose weights are 0, 128, 128, 0, so First = 0 and two weights remain.
TWindow WindowOf(const TResampleKernel& kernel, double scale, int32_t i)
{
    const double c = i / scale;
    const bool enlarging = scale >= 1.0;
    const double f = 1.0 / scale;
    const double w = enlarging ? kernel.Support : kernel.Support / scale;
    const int32_t left = CVFloor(c - w);
    const int32_t right = CVCeil(c + w);
    TWindow window;
    for (int32_t j = left; j <= right; ++j) {
        // When shrinking, the kernel is stretched by f to cover the source pixels that fall
        // together, and divided by f to keep the sum near 256. From 5 pixels to 3, f = 2 and index
        // 1 has c = 2. Triangle then gives 64, 128, 64 for source indices 1 .. 3.
        const double weight = enlarging ? kernel.Kernel(c - j) * 256.0 : kernel.Kernel((c - j) / f) * 256.0 / f;
        const int32_t rounded = RoundToInt32(weight);
        if (rounded == 0 && window.Weights.empty())
            continue; // leading zeros add nothing
        if (window.Weights.empty())
            window.First = j;
        window.Weights.push_back(rounded);
    }
    while (!window.Weights.empty() && window.Weights.back() == 0)
        window.Weights.pop_back();
    return window;
}

} // namespace

// Null for a filter outside rfTriangle .. rfLinear, so check the result before use. The table
// order must follow the enum order.
const TResampleKernel* ResampleKernelOf(TResampleFilter filter)
{
    if (filter < rfTriangle || filter > rfLinear)
        return nullptr;
    return &kKernels[static_cast<size_t>(filter - rfTriangle)];
}

// Maps the first pixel to the first and the last to the last: from 5 to 9 the scale is 8 / 4 = 2,
// and destination index 8 lands on source index 4. With a length of 1 that formula would divide by
// 0 or give a scale of 0, by which WindowOf divides, so the plain ratio of lengths is used.
double KernelScale(int32_t sourceLen, int32_t destLen)
{
    if (sourceLen == 1 || destLen == 1)
        return static_cast<double>(destLen) / static_cast<double>(sourceLen);
    return static_cast<double>(destLen - 1) / static_cast<double>(sourceLen - 1);
}

// The two ends fold differently. Below 0 the edge pixel is not repeated (-1 becomes 1), past the
// end it is (with length 5, index 5 becomes 4 and 6 becomes 3). The clamp catches windows reaching
// further than one fold, such as -3 with length 2. The 64-bit arithmetic keeps the negation and
// the doubled length from overflowing.
int32_t MirrorIndex(int32_t index, int32_t len)
{
    int64_t j = index;
    if (j < 0)
        j = -j;
    else if (j >= len)
        j = 2 * int64_t{len} - 1 - j;
    return static_cast<int32_t>(std::clamp<int64_t>(j, 0, len - 1));
}

uint8_t KernelChannel(int32_t sum, int32_t weightSum)
{
    // Weights that cancel to 0 are divided by 256, their nominal total, instead of by their sum.
    return blimit(weightSum != 0 ? sum / weightSum : sum >> 8);
}

// Replaces division by a multiplication and a shift. For divisor 3, 255 * 9 = 2295 gives Shift 12
// and Magic 1366. The numerator 764 then yields 764 * 1366 >> 12 = 254, as 764 / 3 does. The
// divisor must be positive. Its upper bound keeps 255 * divisor, the smallest numerator whose
// quotient is 255, inside int32.
TQuotient MakeQuotient(int32_t divisor)
{
    assert(divisor >= 1 && divisor <= (1 << 22));
    const uint64_t d = static_cast<uint64_t>(divisor);
    uint32_t shift = 0;
    while ((uint64_t{1} << shift) < 255 * d * d)
        ++shift;
    // With e = Magic * D - 2^Shift < D and every numerator n <= 255 * D, n * e < 2^Shift, so the product
    // shifted right by Shift is exactly n div D; Magic stays below 2^31.
    const uint64_t magic = ((uint64_t{1} << shift) + d - 1) / d;
    return TQuotient{static_cast<int32_t>(255 * divisor), static_cast<uint32_t>(magic), shift};
}

// Precomputes what one axis needs, so that the passes do no floating-point work: a mirrored index
// line, and for each destination index a start in it, a run of Taps weights and a quotient.
// destLen must be at least 1, since the first window is read unconditionally.
TAxisPlan BuildAxisPlan(const TResampleKernel& kernel, int32_t sourceLen, int32_t destLen)
{
    const double scale = KernelScale(sourceLen, destLen);
    std::vector<TWindow> windows;
    windows.reserve(static_cast<size_t>(destLen));
    // Starting at 1 leaves a run of 8 after rounding up even if all windows are empty.
    int32_t taps = 1;
    for (int32_t i = 0; i < destLen; ++i) {
        windows.push_back(WindowOf(kernel, scale, i));
        taps = std::max(taps, static_cast<int32_t>(windows.back().Weights.size()));
    }
    // Runs of a multiple of 8 taps: the horizontal sums then run whole vector steps, and the vertical pass
    // skips the padding.
    taps = (taps + 7) / 8 * 8;
    int32_t extFirst = windows.front().First;
    int32_t extLast = extFirst;
    for (const TWindow& window : windows) {
        extFirst = std::min(extFirst, window.First);
        // Counts the whole padded run, not just the window, so Start + Taps stays inside
        // ExtSource. Enlarging 3 to 5 with Triangle, the last window starts at 2 and ends at 2 + 7
        // = 9. The line has 10 entries, mapped to 0, 1, 2, 2, 1, 0 and then 0.
        extLast = std::max(extLast, window.First + taps - 1);
    }

    TAxisPlan plan;
    plan.Taps = taps;
    plan.ExtSource.resize(static_cast<size_t>(extLast - extFirst + 1));
    for (size_t p = 0; p < plan.ExtSource.size(); ++p)
        plan.ExtSource[p] = MirrorIndex(extFirst + static_cast<int32_t>(p), sourceLen);
    plan.Start.resize(static_cast<size_t>(destLen));
    plan.Weights.assign(static_cast<size_t>(destLen) * static_cast<size_t>(taps), 0);
    plan.Quotients.resize(static_cast<size_t>(destLen));
    for (int32_t i = 0; i < destLen; ++i) {
        const TWindow& window = windows[static_cast<size_t>(i)];
        int32_t sum = 0;
        for (const int32_t weight : window.Weights)
            sum += weight;
        // MakeQuotient accepts only positive divisors. Negating both the weights and their sum
        // leaves the quotient as it was.
        const int32_t sign = sum < 0 ? -1 : 1;
        plan.Start[static_cast<size_t>(i)] = window.First - extFirst;
        int16_t* weights = &plan.Weights[static_cast<size_t>(i) * static_cast<size_t>(taps)];
        for (size_t k = 0; k < window.Weights.size(); ++k) {
            assert(std::abs(window.Weights[k]) <= kMaxWeight);
            weights[k] = static_cast<int16_t>(sign * window.Weights[k]);
        }
        // The same fallback to 256 as in KernelChannel. An empty window has only zero weights
        // here, so its sums are 0.
        plan.Quotients[static_cast<size_t>(i)] = MakeQuotient(sum == 0 ? 256 : sign * sum);
    }
    return plan;
}

namespace {

// The pass over source rows: each row is laid out as one mirrored int16 line per channel, then every
// destination column sums its fixed run of taps.
template <int32_t Channels>
void HorizontalRow(const uint8_t* source, TKernelLayout layout, const TAxisPlan& plan, int16_t* lines, uint8_t* out)
{
    // Lines lie one after another in the buffer: channel c starts at c * extLen. The caller
    // provides extLen * Channels values.
    const auto extLen = static_cast<ptrdiff_t>(plan.ExtSource.size());
    const int32_t* extSource = plan.ExtSource.data();
    if (layout == TKernelLayout::Bits1) {
        // Fills channel 0 only, which suffices because ChannelsOf gives 1 for this layout. A set
        // bit counts as 255, so the sums have the same scale as those of bytes.
        for (ptrdiff_t p = 0; p < extLen; ++p) {
            const int32_t x = extSource[p];
            lines[p] = qm::mask::GetBit(source, x) ? 255 : 0;
        }
    } else {
        for (ptrdiff_t p = 0; p < extLen; ++p) {
            const uint8_t* pixel = source + static_cast<ptrdiff_t>(extSource[p]) * Channels;
            for (int32_t c = 0; c < Channels; ++c)
                lines[c * extLen + p] = pixel[c];
        }
    }

    const int32_t taps = plan.Taps;
    const auto destLen = static_cast<int32_t>(plan.Start.size());
    for (int32_t i = 0; i < destLen; ++i) {
        const int16_t* weights = &plan.Weights[static_cast<size_t>(i) * static_cast<size_t>(taps)];
        const int16_t* line = lines + plan.Start[static_cast<size_t>(i)];
        std::array<int32_t, Channels> sums{};
        // Runs over the padding too: its weights are 0 and its positions exist in the line, so no
        // test is needed inside the loop.
        for (int32_t k = 0; k < taps; ++k)
            for (int32_t c = 0; c < Channels; ++c)
                sums[c] += int32_t{weights[k]} * int32_t{line[c * extLen + k]};
        const TQuotient q = plan.Quotients[static_cast<size_t>(i)]; // a copy: the byte stores could reach it
        for (int32_t c = 0; c < Channels; ++c)
            out[i * Channels + c] = ApplyQuotient(sums[c], q);
    }
}

// Columns summed per block, so the sums stay in the first-level cache while every tap row adds to them.
constexpr ptrdiff_t kColumnBlock = 512;

// One destination row of the vertical pass: Len bytes (all channels) summed from the intermediate rows of its
// taps (TapRows[k], read only where the tap's weight is not 0).
void VerticalRow(const uint8_t* const* tapRows, ptrdiff_t rowLen, const TAxisPlan& plan, int32_t j, uint8_t* out)
{
    const int32_t taps = plan.Taps;
    const int16_t* weights = &plan.Weights[static_cast<size_t>(j) * static_cast<size_t>(taps)];
    const TQuotient q = plan.Quotients[static_cast<size_t>(j)];
    alignas(64) int32_t sums[kColumnBlock];
    // A row of 1200 bytes is done in blocks of 512, 512 and 176. Channels need no separate
    // treatment, since all bytes of a row share the same vertical weights.
    for (ptrdiff_t x0 = 0; x0 < rowLen; x0 += kColumnBlock) {
        const ptrdiff_t n = std::min(kColumnBlock, rowLen - x0);
        std::fill_n(sums, n, 0);
        for (int32_t k = 0; k < taps; ++k) {
            const int16_t weight = weights[k];
            // Required as well as faster: the caller leaves a null pointer in tapRows for a tap of
            // weight 0.
            if (weight == 0)
                continue;
            const uint8_t* row = tapRows[k] + x0;
            for (ptrdiff_t x = 0; x < n; ++x)
                sums[x] += int32_t{weight} * int32_t{static_cast<int16_t>(row[x])};
        }
        for (ptrdiff_t x = 0; x < n; ++x)
            out[x0 + x] = ApplyQuotient(sums[x], q);
    }
}

// The source rows a destination row of the vertical pass reads: those of its taps with a weight other than 0.
TRowSpan SpanOf(const TAxisPlan& plan, int32_t j)
{
    const int32_t taps = plan.Taps;
    const int16_t* weights = &plan.Weights[static_cast<size_t>(j) * static_cast<size_t>(taps)];
    const int32_t* rows = &plan.ExtSource[static_cast<size_t>(plan.Start[static_cast<size_t>(j)])];
    TRowSpan span;
    // Mirrored rows need not ascend, so each one is added to the span rather than just the first
    // and last. Taps on rows -1, 0, 1 read rows 1, 0, 1. The test on the weight must match the one
    // made before ring.Row in KernelResample, or a row outside the span would be requested.
    for (int32_t k = 0; k < taps; ++k)
        if (weights[k] != 0)
            span = span.Union({rows[k], rows[k]});
    return span;
}

int32_t ChannelsOf(TKernelLayout layout)
{
    return layout == TKernelLayout::Rgb24 ? 3 : 1;
}

} // namespace

// Plans both axes, then hands two kinds of row work to RunSeparablePasses: source rows are
// resampled to the new width into the ring, and destination rows are summed from ring rows.
void KernelResample(TCVBaseBitmap& Source, TKernelLayout sourceLayout, TCVBaseBitmap& Dest, TKernelLayout destLayout,
                    const TResampleKernel& kernel, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    const int32_t width2 = Dest.GetWidth();
    const int32_t height2 = Dest.GetHeight();
    // A 1 x 1 source or an empty side leaves Dest unwritten. A source with just one side of 1 is
    // resampled.
    if (width < 1 || height < 1 || (width < 2 && height < 2) || width2 < 1 || height2 < 1)
        return;

    const int32_t channels = ChannelsOf(sourceLayout);
    const TAxisPlan columns = BuildAxisPlan(kernel, width, width2);
    const TAxisPlan rows = BuildAxisPlan(kernel, height, height2);
    const ptrdiff_t interLen = static_cast<ptrdiff_t>(width2) * channels;
    const TRowTables rowAddresses = RowTables(Source, Dest);
    const std::vector<const uint8_t*>& sourceRows = rowAddresses.Source;
    const std::vector<uint8_t*>& destRows = rowAddresses.Dest;

    const size_t lineLen = columns.ExtSource.size() * static_cast<size_t>(channels);
    const bool tripled = destLayout == TKernelLayout::GreyAsRgb24;
    // The half unit added to the divisor keeps the last report under 100. With 100 source and 100
    // destination rows, 200 units times 100 / 200.5 is 99.75.
    TChangedProgress progress(OnProgress, Sender, 100.0 / (height + height2 + 0.5));
    TUnitSpread units(height, height2);

    TSeparablePasses passes;
    passes.DestRows = height2;
    passes.RowLen = interLen;
    // Multiply-adds per row, widened to 64 bits before multiplying. The padding taps are counted.
    passes.SourceRowCost = int64_t{width2} * channels * columns.Taps;
    passes.DestRowCost = int64_t{width2} * channels * rows.Taps;
    passes.SpanOf = [&](int32_t j) { return SpanOf(rows, j); };
    passes.MakeHorizontal = [&](TRowRing& ring) {
        // The line buffer is captured by value, so works running side by side do not share it.
        // Everything else is captured by reference and must outlive the run.
        return TRowBandWork([&, lines = std::vector<int16_t>(lineLen)](int32_t first, int32_t last) mutable {
            for (int32_t y = first; y < last; ++y) {
                const uint8_t* source = sourceRows[static_cast<size_t>(y)];
                if (channels == 3)
                    HorizontalRow<3>(source, sourceLayout, columns, lines.data(), ring.Slot(y));
                else
                    HorizontalRow<1>(source, sourceLayout, columns, lines.data(), ring.Slot(y));
            }
        });
    };
    passes.MakeVertical = [&](const TRowRing& ring) {
        return TRowBandWork([&, tapRows = std::vector<const uint8_t*>(static_cast<size_t>(rows.Taps)),
                             grey = std::vector<uint8_t>(tripled ? static_cast<size_t>(interLen) : 0)](
                                int32_t first, int32_t last) mutable {
            for (int32_t j = first; j < last; ++j) {
                const int32_t* tapSource = &rows.ExtSource[static_cast<size_t>(rows.Start[static_cast<size_t>(j)])];
                const int16_t* weights = &rows.Weights[static_cast<size_t>(j) * static_cast<size_t>(rows.Taps)];
                // The weights decide which rows may be fetched: taps of weight 0, padding
                // included, may lie outside the span announced by SpanOf.
                for (int32_t k = 0; k < rows.Taps; ++k)
                    tapRows[static_cast<size_t>(k)] = weights[k] != 0 ? ring.Row(tapSource[k]) : nullptr;
                uint8_t* out = destRows[static_cast<size_t>(j)];
                if (!tripled) {
                    VerticalRow(tapRows.data(), interLen, rows, j, out);
                    continue;
                }
                // The one-channel result goes to a scratch row first, then each value is spread
                // over three bytes of Dest, which is three times as long as the ring's rows.
                VerticalRow(tapRows.data(), interLen, rows, j, grey.data());
                for (ptrdiff_t x = 0; x < interLen; ++x)
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = grey[static_cast<size_t>(x)];
            }
        });
    };
    // The reports of both passes, in order: unit y + 1 for source row y, then H + j + 1 for destination row j.
    passes.DestRowDone = [&](int32_t j) {
        units.RowDone(j, [&](int64_t u) { progress.Report(static_cast<double>(u + 1)); });
    };
    RunSeparablePasses(passes);
}

} // namespace qm
