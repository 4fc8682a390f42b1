// The 24-bit and 8-bit fast linear resampler as it stood before its loops were restructured for speed: the
// reference for the byte-for-byte comparison test. Same contract as _ResampleLinearEx and _ResampleLinearAlpha.
#include "resample_linear_reference.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/base/numeric.h"
#include "processing/parallel/row_bands.h"
#include "processing/resample/resample_kernel.h"

namespace qm::test::reference {
namespace {

using qm::TruncToInt32;

// Positions split into a whole pixel and a fraction of 1/131072.
constexpr int32_t kFractionBits = 17;
// Two to the power kFractionBits. The two constants must change together, because FractionOf
// scales up by this one and Interpolate shifts back down by the other.
constexpr double kFractionScale = 131072.0;

int32_t FractionOf(double p)
{
    // Truncation keeps the result within 0 .. 131071 for the non-negative positions used here, so
    // a full step to the next pixel never occurs. A position of 2.75 gives 98304.
    return TruncToInt32((p - std::trunc(p)) * kFractionScale);
}

// a + floor((b - a) * f / 131072): always between a and b.
inline uint8_t Interpolate(int32_t a, int32_t b, int32_t f)
{
    // The product stays within 255 * 131071, about 33.4 million, so it fits in 32 bits. The shift
    // rounds down for negative differences too: a = 10, b = 9, f = 1 gives -1 >> 17 = -1 and so 9,
    // where a division would give 10.
    return static_cast<uint8_t>(a + (((b - a) * f) >> kFractionBits));
}

// Destination column i of the linear paths: start column, fraction of start, and the last column an
// average takes in.
struct TLinearColumns
{
    std::vector<int32_t> Start;
    std::vector<int32_t> Fraction;
    // Inclusive, and never below Start, so a window holds at least one column.
    std::vector<int32_t> End;
};

TLinearColumns LinearColumns(int32_t width, int32_t width2)
{
    const double ax = static_cast<double>(width2) / static_cast<double>(width);
    TLinearColumns t;
    t.Start.resize(static_cast<size_t>(width2));
    t.Fraction.resize(static_cast<size_t>(width2));
    t.End.resize(static_cast<size_t>(width2));
    for (int32_t i = 0; i < width2; ++i) {
        const double p = i / ax;
        // The limit keeps the index inside the row even if the quotient rounds up to width.
        t.Start[static_cast<size_t>(i)] = std::min(TruncToInt32(p), width - 1);
        t.Fraction[static_cast<size_t>(i)] = FractionOf(p);
        // The end is where the next destination column starts, so neighbouring windows share a
        // column. For 24 to 6, column 0 averages source columns 0 .. 4, while the last one, held
        // to its own position by the min, takes column 20 alone. The 1e-10 keeps a quotient that
        // lands a hair under a whole number from losing a column.
        t.End[static_cast<size_t>(i)] =
            std::clamp(TruncToInt32(std::min(i + 1, width2 - 1) / ax + 1e-10), 0, width - 1);
    }
    return t;
}

// Progress after every row, no value skipped: trunc(units * step).
void ReportEach(const TCVProgressEvent& onProgress, TObject* sender, double units, double step)
{
    if (onProgress)
        onProgress(sender, TruncToInt32(units * step));
}

// The horizontal pass of the 24-bit and 8-bit paths over one source row.
template <int32_t Channels>
void LinearRow(const uint8_t* source, const TLinearColumns& t, bool enlarging, int32_t width,
               const std::vector<qm::TQuotient>& averages, uint8_t* out)
{
    const auto width2 = static_cast<int32_t>(t.Start.size());
    for (int32_t i = 0; i < width2; ++i) {
        const int32_t start = t.Start[static_cast<size_t>(i)];
        if (enlarging) {
            const uint8_t* a = source + start * Channels;
            // The last source column has no right neighbour and is paired with itself, which
            // yields its own value for any fraction.
            const uint8_t* b = source + std::min(start + 1, width - 1) * Channels;
            const int32_t f = t.Fraction[static_cast<size_t>(i)];
            for (int32_t c = 0; c < Channels; ++c)
                out[i * Channels + c] = Interpolate(a[c], b[c], f);
            continue;
        }
        // Equal widths come here too, when only the height changes: each column is then averaged
        // with its right neighbour, and the last stands alone.
        int32_t sums[Channels] = {};
        for (int32_t x = start; x <= t.End[static_cast<size_t>(i)]; ++x)
            for (int32_t c = 0; c < Channels; ++c)
                sums[c] += source[x * Channels + c];
        for (int32_t c = 0; c < Channels; ++c)
            out[i * Channels + c] = qm::ApplyQuotient(sums[c], averages[static_cast<size_t>(i)]);
    }
}

void InterpolateRows(const uint8_t* a, const uint8_t* b, int32_t f, ptrdiff_t len, uint8_t* out)
{
    for (ptrdiff_t x = 0; x < len; ++x)
        out[x] = Interpolate(a[x], b[x], f);
}

// Integer average of rows first .. last of a row-major buffer.
void AverageRows(const uint8_t* rows, ptrdiff_t len, int32_t first, int32_t last, uint8_t* out)
{
    // Summing in blocks bounds the stack buffer whatever the row length: 1200 bytes go as 512, 512
    // and 176.
    constexpr ptrdiff_t kBlock = 512;
    const qm::TQuotient q = qm::MakeQuotient(last - first + 1);
    int32_t sums[kBlock];
    for (ptrdiff_t x0 = 0; x0 < len; x0 += kBlock) {
        const ptrdiff_t n = std::min(kBlock, len - x0);
        std::fill_n(sums, n, 0);
        for (int32_t r = first; r <= last; ++r) {
            const uint8_t* row = rows + r * len + x0;
            for (ptrdiff_t x = 0; x < n; ++x)
                sums[x] += row[x];
        }
        for (ptrdiff_t x = 0; x < n; ++x)
            out[x0 + x] = qm::ApplyQuotient(sums[x], q);
    }
}

// The one- and three-channel linear paths.
template <int32_t Channels>
void LinearResample(TCVBaseBitmap& source, TCVBaseBitmap& dest, const TCVProgressEvent& onProgress, TObject* sender)
{
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const int32_t width2 = dest.GetWidth();
    const int32_t height2 = dest.GetHeight();
    // An empty picture on either side leaves dest untouched and reports no progress.
    if (width < 1 || height < 1 || width2 < 1 || height2 < 1)
        return;
    const double ax = static_cast<double>(width2) / static_cast<double>(width);
    const double ay = static_cast<double>(height2) / static_cast<double>(height);
    // Only when both axes match is the picture copied whole, again without progress. One matching
    // axis still runs both passes.
    if (ax == 1.0 && ay == 1.0) {
        dest.Assign(&source);
        return;
    }

    const TLinearColumns t = LinearColumns(width, width2);
    std::vector<qm::TQuotient> averages(static_cast<size_t>(width2));
    // Windows depend on the column alone, so each divisor is prepared once and shared by all rows.
    // Only the reducing branch of LinearRow reads them.
    for (int32_t i = 0; i < width2; ++i)
        averages[static_cast<size_t>(i)] =
            qm::MakeQuotient(t.End[static_cast<size_t>(i)] - t.Start[static_cast<size_t>(i)] + 1);
    const ptrdiff_t len = static_cast<ptrdiff_t>(width2) * Channels;
    // Every byte is written by the first pass before the second reads it.
    const auto intermediate =
        std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(len) * static_cast<size_t>(height));
    const qm::TRowTables rows = qm::RowTables(source, dest);
    // One scale spans both passes, and the extra 0.5 keeps the last report below 100. For 16 rows
    // to 4 the step is about 4.878: the first pass reports 0 .. 73, the second 78 .. 92.
    const double step = 100.0 / (height + height2 + 0.5);

    // Horizontal pass over source rows. Each row writes only its own len bytes of the
    // intermediate, so bands never touch the same bytes.
    qm::RunRowBands(
        height, int64_t{width2} * height * Channels,
        [&](int32_t first, int32_t last) {
            for (int32_t y = first; y < last; ++y)
                LinearRow<Channels>(rows.Source[static_cast<size_t>(y)], t, ax > 1.0, width, averages,
                                    intermediate.get() + y * len);
        },
        [&](int32_t y) { ReportEach(onProgress, sender, y, step); });

    // Vertical pass over destination rows. Bands may read the same intermediate rows but write
    // separate destination rows.
    qm::RunRowBands(
        height2, int64_t{width2} * height2 * Channels,
        [&](int32_t first, int32_t last) {
            for (int32_t j = first; j < last; ++j) {
                uint8_t* out = rows.Dest[static_cast<size_t>(j)];
                if (ay > 1.0) {
                    const double p = j / ay;
                    const int32_t r = std::min(TruncToInt32(p), height - 1);
                    // Past the last source row the row is paired with itself: for 5 rows to 11, j
                    // = 10 lies at about 4.55 and copies row 4.
                    const int32_t r2 = r + 1 < height ? r + 1 : r;
                    InterpolateRows(intermediate.get() + r * len, intermediate.get() + r2 * len, FractionOf(p), len,
                                    out);
                } else {
                    const int32_t r1 = std::clamp(TruncToInt32(j / ay), 0, height - 1);
                    // For 16 rows to 4, j = 0 averages rows 0 .. 4 and j = 3 row 12 alone. Unlike
                    // the columns, no 1e-10 is added, and adding it could change the bytes. The
                    // lower bound r1 keeps the row count at one or more.
                    const int32_t r2 = std::clamp(TruncToInt32(std::min(j + 1, height2 - 1) / ay), r1, height - 1);
                    AverageRows(intermediate.get(), len, r1, r2, out);
                }
            }
        },
        [&](int32_t j) { ReportEach(onProgress, sender, static_cast<double>(height) + j, step); });
}

} // namespace

void ResampleLinear(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    // Any other pair of formats returns without writing to Dest or reporting progress.
    if (Source.GetPixelFormat() == cv24RGB && Dest.GetPixelFormat() == cv24RGB)
        LinearResample<3>(Source, Dest, OnProgress, Sender);
}

void ResampleLinearAlpha(TCVBitmap& Source, TCVBitmap& Dest, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Source.GetPixelFormat() == cv8g && Dest.GetPixelFormat() == cv8g)
        LinearResample<1>(Source, Dest, OnProgress, Sender);
}

} // namespace qm::test::reference
