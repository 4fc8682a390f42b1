// The Gaussian kernel, the blur of a line of samples and the blur of a rectangle of an 8-bit grey picture.
#include "processing/filters/blur.h"

#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// One blurred line from its samples laid out with a constant distance between taps: Centre[i + k x Stride] is
// the sample k taps from output i, for k = -Reach .. Reach, all readable. Sums are taken for every output at once,
// tap by tap, pairing the taps of equal weight; in unsigned 32-bit arithmetic that gives the sums of BlurLine.
template <typename TapFn>
void BlurTaps(const qm::TGaussianKernel& Kernel, TapFn Tap, std::vector<uint32_t>& Sums, uint8_t* Out)
{
    const size_t count = Sums.size();
    const uint8_t* centre = Tap(0);
    const uint32_t w0 = Kernel.At(0);
    for (size_t i = 0; i < count; ++i)
        Sums[i] = w0 * centre[i];
    for (int32_t d = 1; d <= Kernel.Reach; ++d) {
        const uint8_t* before = Tap(-d);
        const uint8_t* after = Tap(d);
        const uint32_t w = Kernel.At(d);
        if (w <= 0xFFFF) {
            // Both factors fit 16 bits (a pair of samples is at most 510): a widening 16-bit multiply, which
            // vectorises far better than a full 32-bit one, gives the same products.
            const auto w16 = static_cast<uint16_t>(w);
            for (size_t i = 0; i < count; ++i)
                Sums[i] += uint32_t{w16} * static_cast<uint16_t>(before[i] + after[i]);
        } else {
            for (size_t i = 0; i < count; ++i)
                Sums[i] += w * (uint32_t{before[i]} + after[i]);
        }
    }
    for (size_t i = 0; i < count; ++i)
        Out[i] = static_cast<uint8_t>((Sums[i] + 32768u) >> 16);
}

// The horizontal pass: each channel of each row is a line of its own. The row is copied with Reach repeated end
// pixels on either side, so no tap needs clamping.
void BlurRows(TCVBitmap& Bitmap, const qm::TGaussianKernel& Kernel, int32_t Channels,
              const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const auto channels = static_cast<size_t>(Channels);
    const auto reach = static_cast<size_t>(Kernel.Reach);
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> padded(rowBytes + 2 * reach * channels);
    std::vector<uint32_t> sums(rowBytes);
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* row = Bitmap.GetRow(r);
        uint8_t* middle = padded.data() + reach * channels;
        std::copy_n(row, rowBytes, middle);
        for (size_t k = 1; k <= reach; ++k) {
            std::copy_n(row, channels, middle - k * channels);
            std::copy_n(row + rowBytes - channels, channels, middle + rowBytes + (k - 1) * channels);
        }
        BlurTaps(
            Kernel, [&](int32_t d) { return middle + static_cast<std::ptrdiff_t>(d) * Channels; }, sums, row);
        Bitmap.FreeRow(r);
        if (OnProgress)
            OnProgress(Sender, static_cast<int32_t>(int64_t{r} * 100 / (int64_t{width} + height)));
    }
}

// The vertical pass. It walks rows rather than columns, keeping the unblurred rows its taps still need, so that
// each tap is one pass over a row; the sums are those of the column-by-column blur, and the reports after each
// column keep their values and order, each made once the rows it covers are done.
void BlurColumns(TCVBitmap& Bitmap, const qm::TGaussianKernel& Kernel, int32_t Channels,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(Channels);
    const int32_t reach = Kernel.Reach;
    const int32_t slots = std::min(2 * reach + 1, height);
    std::vector<std::vector<uint8_t>> ring(static_cast<size_t>(slots), std::vector<uint8_t>(rowBytes));
    int32_t loaded = -1; // the last row copied into the ring
    const auto load = [&](int32_t last) {
        for (; loaded < std::min(last, height - 1);) {
            ++loaded;
            std::copy_n(Bitmap.GetRow(loaded), rowBytes, ring[static_cast<size_t>(loaded % slots)].data());
            Bitmap.FreeRow(loaded);
        }
    };
    std::vector<uint32_t> sums(rowBytes);
    int32_t reported = 0; // columns reported so far
    for (int32_t y = 0; y < height; ++y) {
        load(y + reach);
        const auto tap = [&](int32_t d) {
            return ring[static_cast<size_t>(std::clamp(y + d, 0, height - 1) % slots)].data();
        };
        BlurTaps(Kernel, tap, sums, Bitmap.GetRow(y));
        Bitmap.FreeRow(y);
        if (!OnProgress)
            continue;
        const auto done = static_cast<int32_t>(int64_t{width} * (y + 1) / height);
        for (; reported < done; ++reported)
            OnProgress(Sender, static_cast<int32_t>((int64_t{height} + reported) * 100 / (int64_t{width} + height)));
    }
}

} // namespace

namespace qm {

TGaussianKernel GaussianKernel(double Radius)
{
    std::array<double, 201> g{};
    double sum = 0.0;
    for (int32_t d = -100; d <= 100; ++d) {
        const double q = d / Radius;
        g[static_cast<size_t>(d + 100)] = std::exp(-q * q / 2.0);
        sum += g[static_cast<size_t>(d + 100)];
    }
    TGaussianKernel k;
    for (size_t i = 0; i < g.size(); ++i)
        k.Weights[i] = static_cast<uint32_t>(RoundToInt32(g[i] * 65536.0 / sum));
    while (k.Reach > 1 && k.At(k.Reach) == 0 && k.At(-k.Reach) == 0)
        --k.Reach;
    return k;
}

void BlurLine(const TGaussianKernel& Kernel, const uint8_t* In, uint8_t* Out, int64_t Count)
{
    const int64_t reach = Kernel.Reach;
    const uint32_t* w = Kernel.Weights.data() + 100; // w[d] for d = -reach .. reach
    // Samples whose taps all lie inside the line need no clamping; the sums are the same either way.
    const int64_t innerFirst = std::min(reach, Count);
    const int64_t innerEnd = std::max(Count - reach, innerFirst);
    const auto clamped = [&](int64_t k) {
        uint32_t sum = 0;
        for (int64_t d = -reach; d <= reach; ++d)
            sum += w[d] * In[std::clamp<int64_t>(k + d, 0, Count - 1)];
        Out[k] = static_cast<uint8_t>((sum + 32768u) >> 16);
    };
    for (int64_t k = 0; k < innerFirst; ++k)
        clamped(k);
    for (int64_t k = innerFirst; k < innerEnd; ++k) {
        uint32_t sum = 0;
        const uint8_t* centre = In + k;
        for (int64_t d = -reach; d <= reach; ++d)
            sum += w[d] * centre[d];
        Out[k] = static_cast<uint8_t>((sum + 32768u) >> 16);
    }
    for (int64_t k = innerEnd; k < Count; ++k)
        clamped(k);
}

} // namespace qm

void _CVGBlurRect8(TCVBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius)
{
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != cv8g || Bitmap->IsEmpty())
        return;
    const int32_t width = Bitmap->GetWidth();
    const int32_t height = Bitmap->GetHeight();
    x1 = std::clamp(x1, 0, width - 1);
    x2 = std::clamp(x2, 0, width - 1);
    y1 = std::clamp(y1, 0, height - 1);
    y2 = std::clamp(y2, 0, height - 1);
    if (!(Radius > 0.0) || x1 > x2 || y1 > y2)
        return;
    const qm::TGaussianKernel kernel = qm::GaussianKernel(Radius);
    const int64_t columns = static_cast<int64_t>(x2) - x1 + 1;
    const int64_t rows = static_cast<int64_t>(y2) - y1 + 1;
    std::vector<uint8_t> line(static_cast<size_t>(std::max(columns, rows)));
    std::vector<uint8_t> blurred(line.size());
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* row = Bitmap->GetScanLine(y) + x1;
        qm::BlurLine(kernel, row, blurred.data(), columns);
        std::copy_n(blurred.data(), columns, row);
    }
    // Rows may lie apart at any distance (fragments), so each column is gathered and scattered by row.
    for (int32_t x = x1; x <= x2; ++x) {
        for (int64_t r = 0; r < rows; ++r)
            line[static_cast<size_t>(r)] = Bitmap->GetScanLine(static_cast<int32_t>(y1 + r))[x];
        qm::BlurLine(kernel, line.data(), blurred.data(), rows);
        for (int64_t r = 0; r < rows; ++r)
            Bitmap->GetScanLine(static_cast<int32_t>(y1 + r))[x] = blurred[static_cast<size_t>(r)];
    }
}

void _CVGBlur(TCVBitmap& Bitmap, double Radius, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (!(Radius > 0.0) || (format != cv24RGB && format != cv8g) || Bitmap.IsEmpty())
        return;
    const qm::TGaussianKernel kernel = qm::GaussianKernel(Radius);
    const int32_t channels = format == cv24RGB ? 3 : 1;
    BlurRows(Bitmap, kernel, channels, OnProgress, Sender);
    BlurColumns(Bitmap, kernel, channels, OnProgress, Sender);
}
