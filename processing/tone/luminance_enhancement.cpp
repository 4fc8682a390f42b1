// Luminance enhancement: two stages of adaptation of the luminance to its blurred surround, the colours carried
// along by the ratio of new to old luminance through gamma curves, and a saturation adjustment.
#include "processing/tone/auto_enhance.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/colour/colour_space.h"
#include "processing/filters/recursive_gaussian.h"
#include "processing/tone/tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The margin the picture is enlarged by, so that the blurs' line ends lie outside the picture.
constexpr int32_t kMargin = 8;

// The running progress: every stage reports its rows as a share of 9 points on top of the stages before.
class TStageProgress
{
public:
    TStageProgress(const TCVProgressEvent& OnProgress, TObject* Sender) : FOnProgress(OnProgress), FSender(Sender) {}

    void Row(int64_t I, int64_t Rows) const
    {
        if (FOnProgress)
            FOnProgress(FSender, FTotal + qm::TruncToInt32(kWeight * static_cast<double>(I) /
                                                           static_cast<double>(Rows - 1) * 100));
    }
    void EndStage() { FTotal += 9; }

    // The record the saturation adjustment continues from.
    TProgressRec Record() const
    {
        TProgressRec rec;
        rec.OnProgress = FOnProgress;
        rec.Sender = FSender;
        rec.Passes = FTotal;
        rec.PercentFactor = kWeight;
        return rec;
    }

private:
    static constexpr double kWeight = 0.09;
    const TCVProgressEvent& FOnProgress;
    TObject* FSender;
    int32_t FTotal = 0;
};

// A luminance map, rows one after the other.
struct TPlane
{
    int32_t Width;
    int32_t Height;
    std::vector<float> Values;

    TPlane(int32_t W, int32_t H) : Width(W), Height(H), Values(static_cast<size_t>(W) * static_cast<size_t>(H)) {}
    float* Row(int32_t y) { return Values.data() + static_cast<size_t>(y) * static_cast<size_t>(Width); }
};

// The mean-based offset the column pass adds: half the sum over (width - 1) x (height - 1).
double Offset(const TPlane& Plane)
{
    double sum = 0;
    for (const float v : Plane.Values)
        sum += v;
    return sum * 0.5 / ((Plane.Width - 1.0) * (Plane.Height - 1.0));
}

// Out becomes In blurred: rows, then columns plus Offset; the row pass is one stage, the column pass two.
void Blur(double Sigma, TPlane& In, TPlane& Out, double Offset, TStageProgress& Progress)
{
    const qm::TSteadyTailGaussian filter = qm::SteadyTailGaussian(Sigma);
    for (int32_t y = 0; y < In.Height; ++y) {
        qm::SteadyTailGaussianLanes(filter, In.Row(y), Out.Row(y), In.Width, 1, 1, 0.0);
        Progress.Row(y, In.Height);
    }
    Progress.EndStage();
    // All columns side by side, so that each step walks one row of the map.
    qm::SteadyTailGaussianLanes(filter, Out.Row(0), Out.Row(0), Out.Height, Out.Width, Out.Width, Offset,
                                [&](int32_t, int64_t Step) {
                                    Progress.Row(Step, Out.Height);
                                    if (Step == Out.Height - 1)
                                        Progress.EndStage();
                                });
}

// Level becomes Level x (Surround + 1) / (Level + Surround), or 0 where that divisor is not positive.
void Adapt(TPlane& Level, TPlane& Surround, TStageProgress& Progress)
{
    for (int32_t y = 0; y < Level.Height; ++y) {
        float* l = Level.Row(y);
        const float* g = Surround.Row(y);
        for (int32_t x = 0; x < Level.Width; ++x) {
            const double sum = double{l[x]} + g[x];
            l[x] = sum > 0 ? static_cast<float>(l[x] * (g[x] + 1.0) / sum) : 0.0f;
        }
        Progress.Row(y, Level.Height);
    }
    Progress.EndStage();
}

// The curve 255 (i / 255)^(1 / Gamma), rounded and limited.
std::array<uint8_t, 256> EnhancementGammaTable(double Gamma)
{
    std::array<uint8_t, 256> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = blimit(qm::RoundToInt32(255.0 * std::pow(static_cast<double>(i) / 255.0, 1.0 / Gamma)));
    return table;
}

} // namespace

void CVLuminanceEnhancement(TCVBitmap& Bitmap, double Gamma, int32_t Saturation, const TCVProgressEvent& OnProgress,
                            TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty())
        return;
    const int32_t oldWidth = Bitmap.GetWidth();
    const int32_t oldHeight = Bitmap.GetHeight();
    // The work happens on a copy without the alpha channel, which the picture keeps as it is.
    TCVBitmap work;
    TCVBitmap colour;
    work.SetLocation(cvMemory);
    colour.SetLocation(cvMemory);
    // Without memory for a step the call fails as a whole, the picture untouched: returning would report the
    // picture unchanged as enhanced.
    if (!work.Allocate(oldWidth, oldHeight, cv24RGB))
        throw std::bad_alloc();
    for (int32_t y = 0; y < oldHeight; ++y)
        std::copy_n(Bitmap.GetScanLine(y), static_cast<size_t>(oldWidth) * 3, work.GetScanLine(y));
    const int32_t width = oldWidth + kMargin;
    const int32_t height = oldHeight + kMargin;
    if (!work.Resize(width, height, 0, 255, cvhRight, cvvTop) || !colour.Allocate(width, height, cv24RGB))
        throw std::bad_alloc();
    TStageProgress progress(OnProgress, Sender);

    TPlane luminance(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const TRGB*>(work.GetScanLine(y));
        float* l = luminance.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            int32_t luma = 0, cb = 0, cr = 0;
            CVRGB2YCbCr(pixels[x], luma, cb, cr);
            l[x] = static_cast<float>(luma / 255.0);
        }
        progress.Row(y, height);
    }
    progress.EndStage();

    TPlane surround(width, height);
    TPlane adapted = luminance;
    Blur(3.0, luminance, surround, Offset(luminance), progress);
    Adapt(adapted, surround, progress);
    Blur(1.5, adapted, surround, Offset(adapted), progress);
    Adapt(adapted, surround, progress);

    // Colours: linearised by the 2.2 curve, scaled by the luminance ratio, and put through the Gamma curve.
    std::array<uint8_t, 256> linear = EnhancementGammaTable(2.2);
    linear[0] = 1;
    const std::array<uint8_t, 256> curve = EnhancementGammaTable(Gamma);
    for (int32_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const TRGB*>(work.GetScanLine(y));
        auto* out = reinterpret_cast<TRGB*>(colour.GetScanLine(y));
        const float* l = luminance.Row(y);
        const float* l2 = adapted.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t level = std::clamp(qm::TruncToInt32(l[x] * 255.0), 0, 255);
            const double ratio = l2[x] * 255.0 / linear[static_cast<size_t>(level)];
            const auto carry = [&](uint8_t c) { return curve[blimit(qm::TruncToInt32(linear[c] * ratio))]; };
            out[x] = CreateRGB(carry(in[x].r), carry(in[x].g), carry(in[x].b));
        }
        progress.Row(y, height);
    }
    progress.EndStage();

    TProgressRec saturation = progress.Record();
    CVAdjustSaturation(colour, Saturation, saturation);
    if (!colour.Resize(oldWidth, oldHeight, 0, 255, cvhRight, cvvTop))
        throw std::bad_alloc();
    for (int32_t y = 0; y < oldHeight; ++y)
        std::copy_n(colour.GetScanLine(y), static_cast<size_t>(oldWidth) * 3, Bitmap.GetScanLine(y));
}
