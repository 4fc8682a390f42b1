// Multi-scale Retinex with colour restoration: the log ratio of each level to its Gaussian surround, averaged
// over several scales, weighted by the level's share of the pixel's colour and stretched about its mean.
#include "processing/tone/auto_enhance.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/colour/colour_space.h"
#include "processing/filters/recursive_gaussian.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

void Report(const TCVProgressEvent& OnProgress, TObject* Sender, int32_t Percent)
{
    if (OnProgress)
        OnProgress(Sender, Percent);
}

// The levels Retinex works on: blue, green and red, or the luma alone. Each plane value is its level plus 1, so
// that the logarithms stay finite.
class TRetinexInput
{
public:
    TRetinexInput(TCVBitmap& Bitmap, bool LuminanceOnly) : FBitmap(Bitmap), FLumaOnly(LuminanceOnly)
    {
        if (!LuminanceOnly)
            return;
        const auto width = static_cast<size_t>(Bitmap.GetWidth());
        FLuma.resize(width * static_cast<size_t>(Bitmap.GetHeight()));
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
            const auto* pixels = reinterpret_cast<const TRGB*>(Bitmap.GetScanLine(y));
            for (size_t x = 0; x < width; ++x) {
                int32_t luma = 0, cb = 0, cr = 0;
                CVRGB2YCbCr(pixels[x], luma, cb, cr);
                FLuma[static_cast<size_t>(y) * width + x] = blimit(luma);
            }
        }
    }

    size_t Channels() const { return FLumaOnly ? 1 : 3; }

    // The level of pixel x in row y of channel c is Row(y, c)[x x Step()].
    const uint8_t* Row(int32_t y, size_t c) const
    {
        if (FLumaOnly)
            return FLuma.data() + static_cast<size_t>(y) * static_cast<size_t>(FBitmap.GetWidth());
        return FBitmap.GetScanLine(y) + c;
    }
    size_t Step() const { return FLumaOnly ? 1 : 3; }

private:
    TCVBitmap& FBitmap;
    bool FLumaOnly;
    std::vector<uint8_t> FLuma;
};

// Natural logarithms of the integers 0 .. Count - 1, for plane values that are whole numbers.
std::vector<double> LogTable(size_t Count, double Factor)
{
    std::vector<double> table(Count);
    for (size_t i = 1; i < Count; ++i)
        table[i] = std::log(Factor * static_cast<double>(i));
    return table;
}

uint8_t LevelByte(double x)
{
    return blimit(qm::TruncToInt32(x));
}

} // namespace

namespace qm {

std::vector<double> RetinexScales(int32_t ScalesCount, int32_t ScaleMode, int32_t MaxScale)
{
    if (ScalesCount < 1 || (ScalesCount > 2 && (ScaleMode < 0 || ScaleMode > 2)))
        return {};
    const double m = MaxScale;
    const auto n = static_cast<size_t>(ScalesCount);
    std::vector<double> scales(n);
    if (n <= 2) {
        scales[0] = m / 2.0;
        if (n == 2)
            scales[1] = m;
        return scales;
    }
    for (size_t i = 0; i < n; ++i) {
        const double share = static_cast<double>(i) / static_cast<double>(n);
        if (ScaleMode == 0)
            scales[i] = std::pow(m - 2.0, share) + 2.0;
        else if (ScaleMode == 1)
            scales[i] = m - std::pow(m - 2.0, share);
        else
            scales[i] = m / static_cast<double>(n) * static_cast<double>(i) + 2.0;
    }
    return scales;
}

} // namespace qm

void CVRetinex(TCVBitmap& Bitmap, int32_t ScalesCount, int32_t ScaleMode, float Dynamic, int32_t MaxScale,
               bool LuminanceOnly, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty())
        return;
    const std::vector<double> scales = qm::RetinexScales(ScalesCount, ScaleMode, MaxScale);
    if (scales.empty())
        return;
    Report(OnProgress, Sender, 0);
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const auto w = static_cast<size_t>(width);
    const size_t count = w * static_cast<size_t>(height);
    const TRetinexInput input(Bitmap, LuminanceOnly);
    const size_t channels = input.Channels();
    const size_t step = input.Step();
    // The planes: one blurred plane, reused channel after channel, and the accumulated Retinex of each channel.
    std::vector<float> blurred(count);
    std::vector<std::vector<float>> retinex(channels, std::vector<float>(count, 0.0f));
    const std::vector<double> logLevel = LogTable(257, 1.0);
    Report(OnProgress, Sender, 10);

    const auto n = static_cast<double>(scales.size());
    for (size_t i = 0; i < scales.size(); ++i) {
        Report(OnProgress, Sender, qm::TruncToInt32(static_cast<double>(i) / n * 50 + 20));
        const qm::TMirroredGaussian filter = qm::MirroredGaussian(scales[i]);
        for (size_t c = 0; c < channels; ++c) {
            qm::MirroredGaussianBlur(
                filter,
                [&](int32_t y, float* row) {
                    const uint8_t* levels = input.Row(y, c);
                    for (size_t x = 0; x < w; ++x)
                        row[x] = static_cast<float>(levels[x * step] + 1);
                },
                blurred.data(), width, height);
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* levels = input.Row(y, c);
                const size_t at = static_cast<size_t>(y) * w;
                float* acc = retinex[c].data() + at;
                const float* surround = blurred.data() + at;
                for (size_t x = 0; x < w; ++x) {
                    const double ratio = logLevel[levels[x * step] + 1u] - std::log(double{surround[x]});
                    acc[x] = static_cast<float>(acc[x] + ratio / n);
                }
            }
        }
    }

    // Colour restoration: each channel weighted by the log of its share of the pixel's colour (the luma alone by
    // ln 128).
    Report(OnProgress, Sender, 80);
    const std::vector<double> logScaled = LogTable(257, 128.0);
    const std::vector<double> logSum = LogTable(3 * 256 + 1, 1.0);
    for (int32_t y = 0; y < height; ++y) {
        std::array<const uint8_t*, 3> levels{};
        for (size_t c = 0; c < channels; ++c)
            levels[c] = input.Row(y, c);
        const size_t at = static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            if (LuminanceOnly) {
                const uint8_t l = levels[0][x];
                retinex[0][at + x] = static_cast<float>(retinex[0][at + x] * (logScaled[l + 1u] - logLevel[l + 1u]));
                continue;
            }
            const size_t p = x * step;
            const double s = logSum[levels[0][p] + levels[1][p] + levels[2][p] + 3u];
            for (size_t c = 0; c < 3; ++c)
                retinex[c][at + x] = static_cast<float>(retinex[c][at + x] * (logScaled[levels[c][p] + 1u] - s));
        }
    }

    // The stretch: Dynamic standard deviations either side of the mean of every value of every channel.
    double sum = 0;
    double squares = 0;
    for (const std::vector<float>& plane : retinex)
        for (const float v : plane) {
            sum += v;
            squares += double{v} * v;
        }
    const double values = static_cast<double>(count * channels);
    const double mean = sum / values;
    // Rounding can leave the variance of near-equal values a little below 0; its root would not be a number.
    const double deviation = std::sqrt(std::max(0.0, squares / values - mean * mean));
    const double lo = mean - Dynamic * deviation;
    double range = (mean + Dynamic * deviation) - lo;
    if (range == 0)
        range = 1;
    Report(OnProgress, Sender, 90);

    for (int32_t y = 0; y < height; ++y) {
        auto* pixels = reinterpret_cast<TRGB*>(Bitmap.GetScanLine(y));
        const size_t at = static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            TRGB& p = pixels[x];
            if (LuminanceOnly) {
                int32_t luma = 0, cb = 0, cr = 0;
                CVRGB2YCbCr(p, luma, cb, cr);
                CVYCbCr2RGB(p, LevelByte((retinex[0][at + x] - lo) * 255 / range), cb, cr);
                continue;
            }
            p.b = LevelByte((retinex[0][at + x] - lo) * 255 / range);
            p.g = LevelByte((retinex[1][at + x] - lo) * 255 / range);
            p.r = LevelByte((retinex[2][at + x] - lo) * 255 / range);
        }
    }
    Report(OnProgress, Sender, 100);
}
