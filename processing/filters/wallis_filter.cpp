// The Wallis local-contrast filter on the HSL lightness, over the picture padded by 15 repeated edge pixels.
#include "processing/filters/neighbourhood_filters.h"

#include "core/colour/hsv.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Evens out local contrast by rescaling each pixel's lightness against the mean and deviation of a
// window around it, keeping hue and saturation, or reduces the picture to black and white by the
// new lightness. The bitmap is first copied into a lightness and pixel store that answers padded
// positions, so results never feed back into later windows. Running sums per padded column move
// down one row at a time, and a second pair of sums slides along the row, so the cost per pixel
// doesn't grow with the window. Results gather in a separate array and go back to the bitmap at
// the end.
constexpr int32_t kEdgePad = 15;
constexpr TRGB kWhitePixel{255, 255, 255};
constexpr TRGB kBlackPixel{0, 0, 0};

// Settings turned once from percentages into the terms of the per-pixel formula; lightness runs
// from 0 to 1 here. HalfW and HalfH are the distances from the pixel back to the window's first
// column and row.
struct TWallisParams
{
    int32_t WinW;
    int32_t WinH;
    int32_t HalfW;
    int32_t HalfH;
    double N;
    double GainTimesTargetSd; // A x target deviation
    double Gain;
    double TargetSd;
    double ForcedMean; // alpha x target mean
    double KeptShare;  // 1 - alpha
    double MaxSd;
};

TWallisParams WallisParams(int32_t width, int32_t height, int32_t WinWidth, int32_t WinHeight, int32_t TargetMean,
                           int32_t TargetStdDev, int32_t Gain, int32_t Forcing, int32_t MaxStdDev)
{
    // A window above 100 per cent would be larger than the padded picture.
    const double base = std::min(width, height) + 29;
    // Both sides are percentages of the same base, so equal percentages give a square window. For
    // a 200 x 300 picture, 40 per cent of 229 is 91.6, cut to 91, with a half of 46. The floor of
    // 21 still fits the smallest padded picture, which is 31 pixels wide.
    TWallisParams p{};
    p.WinW = std::max(static_cast<int32_t>(std::min(WinWidth, 100) / 100.0 * base), 21);
    p.WinH = std::max(static_cast<int32_t>(std::min(WinHeight, 100) / 100.0 * base), 21);
    p.HalfW = (p.WinW + 1) / 2;
    p.HalfH = (p.WinH + 1) / 2;
    p.N = static_cast<double>(p.WinW) * p.WinH;
    p.Gain = Gain;
    p.TargetSd = TargetStdDev * 3.0 / 100.0;
    p.GainTimesTargetSd = p.Gain * p.TargetSd;
    const double alpha = Forcing / 100.0;
    p.ForcedMean = alpha * (TargetMean / 100.0);
    p.KeptShare = 1 - alpha;
    p.MaxSd = MaxStdDev * 6.0 / 100.0;
    return p;
}

// The picture seen through the padding: lightness and pixel of padded positions, and the result's pixels.
class TPaddedPicture
{
public:
    // Reads the whole bitmap up front, so the rows can be overwritten later without changing what
    // the windows see. The caller must have ruled out an empty bitmap, because Index clamps to
    // FWidth - 1 and FHeight - 1.
    TPaddedPicture(TCVBitmap& Bitmap) : FWidth(Bitmap.GetWidth()), FHeight(Bitmap.GetHeight())
    {
        const auto count = static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
        FPixels.resize(count);
        FLightness.resize(count);
        for (int32_t y = 0; y < FHeight; ++y) {
            const uint8_t* row = Bitmap.GetRow(y);
            for (int32_t x = 0; x < FWidth; ++x) {
                const TRGB c{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
                double hue = 0;
                double saturation = 0;
                const size_t i = Index(x + kEdgePad, y + kEdgePad);
                FPixels[i] = c;
                RGB2HSL(c, hue, saturation, FLightness[i]);
            }
            Bitmap.FreeRow(y);
        }
    }

    // Padding is never stored: a position in it resolves to the nearest edge pixel. In a picture
    // 100 wide, padded column 3 gives column 0 and padded column 120 gives column 99.
    size_t Index(int32_t PaddedX, int32_t PaddedY) const
    {
        const int32_t x = std::clamp(PaddedX - kEdgePad, 0, FWidth - 1);
        const int32_t y = std::clamp(PaddedY - kEdgePad, 0, FHeight - 1);
        return static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
    }
    double Lightness(int32_t PaddedX, int32_t PaddedY) const { return FLightness[Index(PaddedX, PaddedY)]; }
    TRGB Pixel(int32_t PaddedX, int32_t PaddedY) const { return FPixels[Index(PaddedX, PaddedY)]; }

private:
    int32_t FWidth;
    int32_t FHeight;
    std::vector<TRGB> FPixels;
    std::vector<double> FLightness;
};

} // namespace

void _CVWallisFilter(TCVBitmap& Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t TargetMean, int32_t TargetStdDev,
                     int32_t Gain, int32_t Forcing, int32_t MaxStdDev, bool Binarize,
                     const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty())
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const TWallisParams p =
        WallisParams(width, height, WinWidth, WinHeight, TargetMean, TargetStdDev, Gain, Forcing, MaxStdDev);
    const TPaddedPicture picture(Bitmap);
    const int32_t paddedWidth = width + 2 * kEdgePad;
    const int32_t paddedHeight = height + 2 * kEdgePad;

    // Pixels no window reaches keep the read pixel, as the margins do (white when binarizing).
    std::vector<TRGB> result(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            result[picture.Index(x + kEdgePad, y + kEdgePad)] =
                Binarize ? kWhitePixel : picture.Pixel(x + kEdgePad, y + kEdgePad);
    // Writing at a padding position lands on the edge pixel it repeats. An edge pixel can
    // therefore be written several times and the last write stands, which makes the order of the
    // row and column loops part of the result.
    const auto write = [&](int32_t i, int32_t r, TRGB c) { result[picture.Index(i, r)] = c; };
    const auto keep = [&](int32_t i, int32_t r) { write(i, r, Binarize ? kWhitePixel : picture.Pixel(i, r)); };

    // Sums of L and L squared down every padded column over the window's rows.
    std::vector<double> sumL(static_cast<size_t>(paddedWidth), 0.0);
    std::vector<double> sumL2(sumL.size(), 0.0);
    // Adds a padded row to the column sums with sign 1 and takes it out with sign -1. Both sums
    // must change together, or the variance drawn from them is wrong.
    const auto addRow = [&](int32_t r, double sign) {
        for (int32_t i = 0; i < paddedWidth; ++i) {
            const double l = picture.Lightness(i, r);
            sumL[static_cast<size_t>(i)] += sign * l;
            sumL2[static_cast<size_t>(i)] += sign * l * l;
        }
    };
    // Seeds the sums with rows 0 to WinH - 1, just the window of the first row computed, r =
    // HalfH. The rows skipped before it must leave the sums alone.
    for (int32_t r = 0; r < p.WinH; ++r)
        addRow(r, 1.0);

    for (int32_t r = 0; r < paddedHeight; ++r) {
        // Reported before the skip, so rows without a full window count too; the values run from 1
        // to 100.
        if (OnProgress)
            OnProgress(Sender, static_cast<int32_t>(static_cast<double>(r) / paddedHeight * 100) + 1);
        if (r - p.HalfH < 0 || r + p.HalfH > paddedHeight - 1)
            continue;
        double s = 0.0;
        double q = 0.0;
        // Window sums for the first computed column, i = HalfW, whose window starts at padded
        // column 0.
        for (size_t i = 0; i < static_cast<size_t>(p.WinW); ++i) {
            s += sumL[i];
            q += sumL2[i];
        }
        for (int32_t i = 0; i < p.HalfW; ++i)
            keep(i, r);
        for (int32_t i = p.HalfW; i <= paddedWidth - 1 - p.HalfW; ++i) {
            const double m = s / p.N;
            // The added 1 keeps the root's argument positive when rounding takes the variance of a
            // flat window just below zero. It also means a flat window has a deviation of 1, so a
            // MaxSd below 1 takes its place.
            const double sd = std::min(std::sqrt(q / p.N - m * m + 1), p.MaxSd);
            // The small constant keeps the divisor above zero when Gain and TargetSd are both 0.
            // With Gain 10, TargetSd 1.5 and sd 1 the factor is 15 / 11.5, about 1.3.
            const double gain = p.GainTimesTargetSd / (p.Gain * sd + p.TargetSd + 0.00001);
            const double l =
                std::clamp((picture.Lightness(i, r) - m) * gain + p.KeptShare * m + p.ForcedMean, 0.0, 1.0);
            if (Binarize) {
                write(i, r, l > 0.5 ? kWhitePixel : kBlackPixel);
            } else {
                double hue = 0;
                double saturation = 0;
                double unused = 0;
                RGB2HSL(picture.Pixel(i, r), hue, saturation, unused);
                TRGB c{};
                HSL2RGB(c, hue, saturation, l);
                write(i, r, c);
            }
            // Sums are kept for every padded column, the last one included: an even window reaches it here.
            const auto leaving = static_cast<size_t>(i - p.HalfW);
            const auto entering = leaving + static_cast<size_t>(p.WinW);
            s += sumL[entering] - sumL[leaving];
            q += sumL2[entering] - sumL2[leaving];
        }
        for (int32_t i = paddedWidth - p.HalfW; i < paddedWidth; ++i)
            keep(i, r);
        // Moves the column sums on to the next row's window: its top row leaves and the row below
        // its bottom enters.
        addRow(r - p.HalfH, -1.0);
        addRow(r - p.HalfH + p.WinH, 1.0);
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = Bitmap.GetRow(y);
        for (int32_t x = 0; x < width; ++x) {
            // Same row-by-row layout as TPaddedPicture::Index, without the padding.
            const TRGB c = result[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
        Bitmap.FreeRow(y);
    }
}
