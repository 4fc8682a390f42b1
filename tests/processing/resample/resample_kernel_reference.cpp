// The kernel resampler's two passes as they stood before the intermediate was cut to a band of rows: the
// reference for the byte-for-byte comparison test. Same contract as qm::KernelResample.
#include "resample_kernel_reference.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/base/progress.h"
#include "core/bitmap/mask_bits.h"
#include "processing/parallel/row_bands.h"

namespace qm::test::reference {

namespace {

// The pass over source rows: each row is laid out as one mirrored int16 line per channel, then every
// destination column sums its fixed run of taps.
template <int32_t Channels>
void HorizontalRow(const uint8_t* source, TKernelLayout layout, const TAxisPlan& plan, int16_t* lines, uint8_t* out)
{
    // ExtSource lists the source index for every position of the mirrored line, so the tap loop
    // needs no edge handling. Channel c starts at c * extLen in lines, which must hold Channels *
    // extLen values.
    const auto extLen = static_cast<ptrdiff_t>(plan.ExtSource.size());
    const int32_t* extSource = plan.ExtSource.data();
    // Writes a single line, so this layout needs Channels = 1, which is what ChannelsOf gives for
    // it.
    if (layout == TKernelLayout::Bits1) {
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
    // Every destination column has the same number of taps. Its weights lie at i * taps and its
    // samples start at Start[i] in the mirrored line, so both are read in sequence.
    for (int32_t i = 0; i < destLen; ++i) {
        const int16_t* weights = &plan.Weights[static_cast<size_t>(i) * static_cast<size_t>(taps)];
        const int16_t* line = lines + plan.Start[static_cast<size_t>(i)];
        std::array<int32_t, Channels> sums{};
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

// One destination row of the vertical pass over the intermediate rows: Len bytes (all channels).
void VerticalRow(const uint8_t* intermediate, ptrdiff_t rowLen, const TAxisPlan& plan, int32_t j, uint8_t* out)
{
    const int32_t taps = plan.Taps;
    const int16_t* weights = &plan.Weights[static_cast<size_t>(j) * static_cast<size_t>(taps)];
    // The same tables serve the vertical pass, but here ExtSource is read directly: it names the
    // intermediate row of each tap, and mirrored taps repeat a row index.
    const int32_t* rows = &plan.ExtSource[static_cast<size_t>(plan.Start[static_cast<size_t>(j)])];
    const TQuotient q = plan.Quotients[static_cast<size_t>(j)];
    alignas(64) int32_t sums[kColumnBlock];
    for (ptrdiff_t x0 = 0; x0 < rowLen; x0 += kColumnBlock) {
        // The last block may be shorter: 1200 bytes are summed as 512, 512 and 176.
        const ptrdiff_t n = std::min(kColumnBlock, rowLen - x0);
        std::fill_n(sums, n, 0);
        for (int32_t k = 0; k < taps; ++k) {
            const int16_t weight = weights[k];
            // A zero weight adds nothing, so skipping it saves a walk over the row without
            // changing the sums.
            if (weight == 0)
                continue;
            const uint8_t* row = intermediate + rows[k] * rowLen + x0;
            for (ptrdiff_t x = 0; x < n; ++x)
                sums[x] += int32_t{weight} * int32_t{static_cast<int16_t>(row[x])};
        }
        for (ptrdiff_t x = 0; x < n; ++x)
            out[x0 + x] = ApplyQuotient(sums[x], q);
    }
}

// GreyAsRgb24 counts as one channel; its three equal bytes are produced after the vertical pass.
int32_t ChannelsOf(TKernelLayout layout)
{
    return layout == TKernelLayout::Rgb24 ? 3 : 1;
}

} // namespace

void KernelResample(TCVBaseBitmap& Source, TKernelLayout sourceLayout, TCVBaseBitmap& Dest, TKernelLayout destLayout,
                    const TResampleKernel& kernel, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    const int32_t width2 = Dest.GetWidth();
    const int32_t height2 = Dest.GetHeight();
    // Returns with Dest unwritten and no progress reported. A 1x1 source is refused, while a
    // source with one side of 1 and the other of at least 2 goes through.
    if (width < 1 || height < 1 || (width < 2 && height < 2) || width2 < 1 || height2 < 1)
        return;

    // Both passes work with the channel count of the source. The destination layout matters just
    // for the tripling at the end.
    const int32_t channels = ChannelsOf(sourceLayout);
    const TAxisPlan columns = BuildAxisPlan(kernel, width, width2);
    const TAxisPlan rows = BuildAxisPlan(kernel, height, height2);
    // Intermediate rows are packed without padding: destination width, but still source height.
    const ptrdiff_t interLen = static_cast<ptrdiff_t>(width2) * channels;
    // Every byte is written by the first pass before the second reads it.
    const auto intermediate =
        std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(interLen) * static_cast<size_t>(height));

    const TRowTables rowAddresses = RowTables(Source, Dest);
    const std::vector<const uint8_t*>& sourceRows = rowAddresses.Source;
    const std::vector<uint8_t*>& destRows = rowAddresses.Dest;

    // Both passes share one scale, with a unit per row. The extra 0.5 keeps the last value below
    // 100: with 2 and 2 rows it is 4 * 100 / 4.5, about 88.9.
    TChangedProgress progress(OnProgress, Sender, 100.0 / (height + height2 + 0.5));
    const size_t lineLen = columns.ExtSource.size() * static_cast<size_t>(channels);
    // The second argument counts the multiplications of the pass; starting with int64_t makes the
    // whole product 64-bit. The function passed in builds a work object that owns its line buffer,
    // so two such objects do not share scratch memory.
    RunRowBands(
        height, int64_t{width2} * height * channels * columns.Taps, std::function<TRowBandWork()>([&] {
            return TRowBandWork([&, lines = std::vector<int16_t>(lineLen)](int32_t first, int32_t last) mutable {
                for (int32_t y = first; y < last; ++y) {
                    // Row y owns its own stretch of the intermediate, so bands with different rows
                    // write to separate memory.
                    uint8_t* out = intermediate.get() + static_cast<ptrdiff_t>(y) * interLen;
                    if (channels == 3)
                        HorizontalRow<3>(sourceRows[static_cast<size_t>(y)], sourceLayout, columns, lines.data(), out);
                    else
                        HorizontalRow<1>(sourceRows[static_cast<size_t>(y)], sourceLayout, columns, lines.data(), out);
                }
            });
        }),
        [&](int32_t y) { progress.Report(y + 1.0); });

    const bool tripled = destLayout == TKernelLayout::GreyAsRgb24;
    // A destination row may read any intermediate rows in its window, including ones from another
    // band, so this pass has to follow the complete horizontal pass. Progress continues from
    // height for the same reason.
    RunRowBands(height2, int64_t{width2} * height2 * channels * rows.Taps, std::function<TRowBandWork()>([&] {
                    return TRowBandWork([&, grey = std::vector<uint8_t>(tripled ? static_cast<size_t>(interLen) : 0)](
                                            int32_t first, int32_t last) mutable {
                        for (int32_t j = first; j < last; ++j) {
                            uint8_t* out = destRows[static_cast<size_t>(j)];
                            if (!tripled) {
                                VerticalRow(intermediate.get(), interLen, rows, j, out);
                                continue;
                            }
                            // The grey row goes to a buffer first, because the destination needs
                            // three bytes for each of its values.
                            VerticalRow(intermediate.get(), interLen, rows, j, grey.data());
                            for (ptrdiff_t x = 0; x < interLen; ++x)
                                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = grey[static_cast<size_t>(x)];
                        }
                    });
                }),
                [&](int32_t j) { progress.Report(static_cast<double>(height) + j + 1.0); });
}

} // namespace qm::test::reference
