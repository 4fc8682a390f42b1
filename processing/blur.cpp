// The Gaussian kernel, the blur of a line of samples and the blur of a rectangle of an 8-bit grey picture.
#include "processing/blur.h"

#include "core/bitmap.h"
#include "core/numeric.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The horizontal pass: each channel of each row is a line of its own.
void BlurRows(TCVBitmap& Bitmap, const qm::TGaussianKernel& Kernel, int32_t Channels,
              const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    std::vector<uint8_t> line(static_cast<size_t>(width));
    std::vector<uint8_t> blurred(line.size());
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* row = Bitmap.GetRow(r);
        for (int32_t c = 0; c < Channels; ++c) {
            for (size_t x = 0; x < line.size(); ++x)
                line[x] = row[x * static_cast<size_t>(Channels) + static_cast<size_t>(c)];
            qm::BlurLine(Kernel, line.data(), blurred.data(), width);
            for (size_t x = 0; x < line.size(); ++x)
                row[x * static_cast<size_t>(Channels) + static_cast<size_t>(c)] = blurred[x];
        }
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
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t d = -reach; d <= reach; ++d) {
            const int32_t source = std::clamp(y + d, 0, height - 1);
            const uint8_t* in = ring[static_cast<size_t>(source % slots)].data();
            const uint32_t w = Kernel.At(d);
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += w * in[i];
        }
        uint8_t* out = Bitmap.GetRow(y);
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<uint8_t>((sums[i] + 32768u) >> 16);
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
