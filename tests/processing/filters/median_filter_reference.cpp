// The earlier sliding grey-histogram filter: whole-picture grey and result copies, a zeroed prefix of window sums
// per row and a per-pixel colour choice, all on one thread.
#include "median_filter_reference.h"

#include "core/base/pixel_routines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qm::test::reference {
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
    p.Offset = (Brightness - 50) * 5.1;
    p.T = static_cast<int32_t>(Threshold * 2.56);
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
    TSlidingHistogram(const std::vector<std::vector<uint8_t>>& Grey, const std::array<int32_t, 3>& Targets)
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
            AddColumn(x, 1);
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
        AddColumn(Out, -1);
        AddColumn(In, 1);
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
    void AddColumn(int32_t x, int32_t Step)
    {
        for (int32_t y = FY1; y <= FY2; ++y) {
            const uint8_t g = FGrey[static_cast<size_t>(y)][static_cast<size_t>(x)];
            FHist[g] += Step;
            // Without branches: on a noisy picture each comparison is a coin toss.
            for (size_t t = 0; t < 3; ++t)
                FBelow[t] += Step * static_cast<int32_t>(g < FLevel[t]);
        }
    }

    const std::vector<std::vector<uint8_t>>& FGrey;
    std::array<int32_t, 3> FTargets;
    std::array<int32_t, 256> FHist{};
    std::array<int32_t, 3> FLevel{};
    std::array<int32_t, 3> FBelow{};
    int32_t FY1 = 0;
    int32_t FY2 = 0;
};

// Running sums of each channel along one row of windows: Prefix[x] sums the window's rows over columns 0 .. x - 1.
using TChannelSums = std::array<int64_t, 3>;

void WindowColumnSums(const std::vector<const uint8_t*>& Rows, int32_t y, int32_t HalfHeight, int32_t Width,
                      std::vector<TChannelSums>& Prefix)
{
    Prefix.assign(static_cast<size_t>(Width) + 1, TChannelSums{});
    for (int32_t r = y - HalfHeight; r <= y + HalfHeight; ++r) {
        const uint8_t* row = Rows[static_cast<size_t>(r)];
        for (size_t x = 0; x < static_cast<size_t>(Width); ++x)
            for (size_t c = 0; c < 3; ++c)
                Prefix[x + 1][c] += row[x * 3 + c];
    }
    for (size_t x = 1; x < Prefix.size(); ++x)
        for (size_t c = 0; c < 3; ++c)
            Prefix[x][c] += Prefix[x - 1][c];
}

// The window pixel (centre left out) nearest in L1 distance to the window's mean colour, the first in raster
// order on ties; white when the window holds no other pixel.
TRGB ColourChoice(const std::vector<const uint8_t*>& Rows, const std::vector<TChannelSums>& Prefix, int32_t x,
                  int32_t y, const TMedianParams& p)
{
    if (p.HalfWidth == 0 && p.HalfHeight == 0)
        return kWhite;
    const uint8_t* centre = Rows[static_cast<size_t>(y)] + static_cast<size_t>(x) * 3;
    const auto left = static_cast<size_t>(x - p.HalfWidth);
    const auto right = static_cast<size_t>(x + p.HalfWidth) + 1;
    int32_t mean[3];
    for (size_t c = 0; c < 3; ++c)
        mean[c] = static_cast<int32_t>(
            std::clamp<int64_t>((Prefix[right][c] - Prefix[left][c] - centre[c]) / (p.N - 1), 0, 255));
    int32_t best = -1;
    TRGB choice = kWhite;
    for (int32_t r = y - p.HalfHeight; r <= y + p.HalfHeight; ++r) {
        const uint8_t* row = Rows[static_cast<size_t>(r)];
        for (int32_t c = x - p.HalfWidth; c <= x + p.HalfWidth; ++c) {
            if (r == y && c == x)
                continue;
            const uint8_t* px = row + static_cast<size_t>(c) * 3;
            const int32_t d = std::abs(px[0] - mean[0]) + std::abs(px[1] - mean[1]) + std::abs(px[2] - mean[2]);
            if (best < 0 || d < best) {
                best = d;
                choice = TRGB{px[0], px[1], px[2]};
            }
        }
    }
    return choice;
}

TRGB FilteredPixel(const std::vector<const uint8_t*>& Rows, const std::vector<TChannelSums>& Prefix, int32_t x,
                   int32_t y, const TMedianParams& p, const TSlidingHistogram& hist)
{
    const uint8_t* centre = Rows[static_cast<size_t>(y)] + static_cast<size_t>(x) * 3;
    const int32_t median = hist.Level(1);
    switch (p.Mode) {
    case mfMedianFilter: {
        if (p.T == 0)
            return ColourChoice(Rows, Prefix, x, y, p);
        const int32_t spread = hist.Level(2) - hist.Level(0);
        const bool typical = std::abs(centre[1] - median) < spread && std::abs(centre[2] - median) < spread &&
                             std::abs(centre[0] - median) < spread;
        return typical ? TRGB{centre[0], centre[1], centre[2]} : ColourChoice(Rows, Prefix, x, y, p);
    }
    case mfSharpen: {
        const TRGB c = ColourChoice(Rows, Prefix, x, y, p);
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

} // namespace

void MedianFilter(TCVBitmap& Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Brightness, int32_t EdgeGain,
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
    const bool edges = FilterType == mfEdgeExtract;
    const auto rowBytes = static_cast<size_t>(width) * 3;

    std::vector<const uint8_t*> rows(static_cast<size_t>(height));
    std::vector<std::vector<uint8_t>> grey(static_cast<size_t>(height),
                                           std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int32_t y = 0; y < height; ++y) {
        rows[static_cast<size_t>(y)] = Bitmap.GetRow(y);
        for (int32_t x = 0; x < width; ++x)
            grey[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                static_cast<uint8_t>(GreyOf(rows[static_cast<size_t>(y)] + x * 3));
    }
    // Border pixels keep their colour, or turn white when edges are extracted.
    std::vector<uint8_t> result(rowBytes * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = result.data() + rowBytes * static_cast<size_t>(y);
        if (edges)
            std::fill_n(out, rowBytes, 255);
        else
            std::copy_n(rows[static_cast<size_t>(y)], rowBytes, out);
    }
    const auto report = [&](int32_t y) {
        if (OnProgress)
            OnProgress(Sender, static_cast<int32_t>(static_cast<double>(y) / height * 100) + 1);
    };
    for (int32_t y = 0; y < p.HalfHeight; ++y)
        report(y);
    TSlidingHistogram hist(grey, p.Targets);
    std::vector<TChannelSums> prefix;
    for (int32_t y = p.HalfHeight; y < height - p.HalfHeight; ++y) {
        uint8_t* out = result.data() + rowBytes * static_cast<size_t>(y);
        WindowColumnSums(rows, y, p.HalfHeight, width, prefix);
        hist.Build(0, 2 * p.HalfWidth, y - p.HalfHeight, y + p.HalfHeight);
        for (int32_t x = p.HalfWidth; x <= width - p.HalfWidth - 2; ++x) {
            if (x > p.HalfWidth)
                hist.Slide(x - p.HalfWidth - 1, x + p.HalfWidth);
            PutPixel(out, x, FilteredPixel(rows, prefix, x, y, p, hist));
        }
        if (y % 10 == 0)
            report(y);
    }
    for (int32_t y = height - p.HalfHeight; y < height; ++y)
        report(y);
    for (int32_t y = 0; y < height; ++y) {
        std::copy_n(result.data() + rowBytes * static_cast<size_t>(y), rowBytes, Bitmap.GetRow(y));
        Bitmap.FreeRow(y);
    }
}

} // namespace qm::test::reference
