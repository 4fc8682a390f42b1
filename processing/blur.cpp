// The Gaussian kernel, the blur of a line of samples and the blur of a rectangle of an 8-bit grey picture.
#include "processing/blur.h"

#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    for (int64_t k = 0; k < Count; ++k) {
        uint32_t sum = 0;
        for (int64_t d = -Kernel.Reach; d <= Kernel.Reach; ++d)
            sum += Kernel.At(d) * In[std::clamp<int64_t>(k + d, 0, Count - 1)];
        Out[k] = static_cast<uint8_t>((sum + 32768u) >> 16);
    }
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
