// Black-and-white conversion: the ordered dither, the grey-level thresholds (fixed, mean colour, maximum entropy)
// and the grey histogram they read.
#include "processing/convert/black_white.h"

#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "core/bitmap/mask_bits.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"
#include "processing/analysis/statistics.h"
#include "processing/component/operation_frame.h"
#include "processing/convert/pixel_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

template <typename T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void ReportRow(TProgressRec& progress, double factor, int32_t y)
{
    if (progress.OnProgress)
        progress.OnProgress(progress.Sender, qm::ProgressPercent(y + 1.0, factor));
}

// trunc(f x 255) of a float sample, kept within 32 bits so that the grey formula cannot overflow; a level
// beyond that range judges like the range's end against any threshold.
int32_t FloatLevel(float f)
{
    const int64_t v = qm::TruncSample(f * 255.0);
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// How an 8- or 16-bit grey sample becomes a grey: as it is (the histogram), or through the grey formula as a
// colour of three equal channels (the threshold, which gives the value back with weights summing to 100).
enum class TGreySamples : uint8_t
{
    AsTheyAre,
    ThroughFormula,
};

template <typename GreyOf>
void EachGrey(int32_t width, int32_t* grey, GreyOf greyOf)
{
    for (int64_t x = 0; x < width; ++x)
        grey[x] = greyOf(x);
}

// The greys of one row of any format but cv1g and cvnull.
void GreyRow(TCVPixelFormat format, const uint8_t* row, int32_t width, const std::array<TRGB, 256>& palette,
             TGreySamples samples, int32_t* grey)
{
    const bool formula = samples == TGreySamples::ThroughFormula;
    switch (format) {
    case cv8p:
        return EachGrey(width, grey, [&](int64_t x) { return qm::LibraryGrey(palette[row[x]]); });
    case cv8g:
        return EachGrey(width, grey, [&](int64_t x) {
            const int32_t v = row[x];
            return formula ? qm::LibraryGrey(v, v, v) : v;
        });
    case cv16g:
        return EachGrey(width, grey, [&](int64_t x) {
            const int32_t v = Load<uint16_t>(row + 2 * x) >> 8;
            return formula ? qm::LibraryGrey(v, v, v) : v;
        });
    case cv24RGB:
        return EachGrey(width, grey, [&](int64_t x) { return qm::LibraryGrey(Load<TRGB>(row + 3 * x)); });
    case cv32f:
        return EachGrey(width, grey, [&](int64_t x) {
            const int32_t v = FloatLevel(Load<float>(row + 4 * x));
            return qm::LibraryGrey(v, v, v);
        });
    case cvCMYK:
        return EachGrey(width, grey, [&](int64_t x) { return qm::LibraryGrey(CVCMYK2RGB(Load<TCMYK>(row + 4 * x))); });
    case cv48RGB:
        return EachGrey(width, grey, [&](int64_t x) {
            const auto p = Load<TRGB48>(row + 6 * x);
            return qm::LibraryGrey(p.r >> 8, p.g >> 8, p.b >> 8);
        });
    case cvCIELab:
        return EachGrey(width, grey,
                        [&](int64_t x) { return qm::LibraryGrey(CVCIELAB2RGB(Load<TCIELab>(row + 3 * x))); });
    case cv32RGB:
        return EachGrey(width, grey, [&](int64_t x) { return qm::LibraryGrey(Load<TRGB>(row + 4 * x)); });
    default:
        return EachGrey(width, grey, [](int64_t) { return 0; });
    }
}

std::array<TRGB, 256> PaletteOf(TCVBitmap& bitmap)
{
    std::array<TRGB, 256> palette{};
    if (bitmap.GetPixelFormat() == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            palette[static_cast<size_t>(i)] = bitmap.GetPalette(i);
    return palette;
}

// The threshold that maximises the summed entropies of the dark and the light part of the grey histogram.
// When no threshold scores above 0 (two equally frequent levels score exactly 0), the best score among the
// thresholds that split the picture wins, so that a two-level picture keeps its two levels; a picture of one
// level has no such threshold and stays at kBWThresholdMaxEntropy, every pixel white.
int32_t MaxEntropyThreshold(TCVBitmap& bitmap)
{
    std::array<uint32_t, 256> counts{};
    _GetGrayHistogram(bitmap, counts);
    const double total = static_cast<double>(bitmap.GetWidth()) * bitmap.GetHeight();
    std::array<double, 256> p{};
    double hTotal = 0;
    for (size_t i = 0; i < 256; ++i) {
        p[i] = counts[i] / total;
        if (p[i] != 0)
            hTotal -= p[i] * std::log(p[i]);
    }
    int32_t threshold = kBWThresholdMaxEntropy;
    double best = -std::numeric_limits<double>::infinity();
    double below = 0; // P: the share of the levels below t
    double hBelow = 0;
    for (size_t t = 1; t < 256; ++t) {
        below += p[t - 1];
        if (p[t - 1] > 0)
            hBelow -= p[t - 1] * std::log(p[t - 1]);
        if (!(below > 0 && below < 1))
            continue;
        const double score = std::log(below - below * below) + hBelow / below + (hTotal - hBelow) / (1 - below);
        if (score > best) {
            best = score;
            threshold = static_cast<int32_t>(t);
        }
    }
    return threshold;
}

} // namespace

void _GetGrayHistogram(TCVBitmap& Bitmap, std::span<uint32_t, 256> Histogram)
{
    std::fill(Histogram.begin(), Histogram.end(), 0u);
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (Bitmap.IsEmpty() || format == cvnull)
        return;
    const int32_t width = Bitmap.GetWidth();
    if (format == cv1g) {
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
            const uint8_t* row = Bitmap.GetScanLine(y);
            for (int64_t x = 0; x < width; ++x)
                ++Histogram[qm::mask::GetBit(row, x) ? 1 : 0];
        }
        return;
    }
    const std::array<TRGB, 256> palette = PaletteOf(Bitmap);
    std::vector<int32_t> grey(static_cast<size_t>(width));
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        GreyRow(format, Bitmap.GetScanLine(y), width, palette, TGreySamples::AsTheyAre, grey.data());
        for (const int32_t g : grey)
            ++Histogram[static_cast<size_t>(std::clamp(g, 0, 255))];
    }
}

void _ConvertToBWThresholdEx(TCVBitmap& Source, TCVBitmap& Dest, int32_t Threshold, TProgressRec& Progress)
{
    if (&Source == &Dest)
        return;
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (format == cv1g) {
        Dest.AssignImage(Source);
        return;
    }
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    // The caller allocates Dest; rows of another size or format would be written past their end.
    if (Source.IsEmpty() || format == cvnull || Dest.GetPixelFormat() != cv1g || Dest.GetWidth() != width ||
        Dest.GetHeight() != height)
        return;
    const double factor = 100 / (height + 0.5);
    if (Threshold == kBWThresholdMean) {
        int32_t r = 0;
        int32_t g = 0;
        int32_t b = 0;
        _GetMediaContrastRGB(Source, r, g, b);
        // 16-bit means are on the samples' own scale; the pixels are judged by their high bytes.
        if (format == cv16g) {
            r >>= 8;
            g >>= 8;
            b >>= 8;
        }
        Threshold = qm::LibraryGrey(r, g, b);
    } else if (Threshold == kBWThresholdMaxEntropy) {
        Threshold = MaxEntropyThreshold(Source);
    }
    const std::array<TRGB, 256> palette = PaletteOf(Source);
    std::vector<int32_t> grey(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        GreyRow(format, Source.GetScanLine(y), width, palette, TGreySamples::ThroughFormula, grey.data());
        uint8_t* dst = Dest.GetScanLine(y);
        for (int64_t x = 0; x < width; ++x)
            qm::mask::PutBit(dst, x, grey[static_cast<size_t>(x)] >= Threshold);
        ReportRow(Progress, factor, y);
    }
}

void _ConvertToBWThreshold(TCVBitmap& Bitmap, int32_t Threshold, TProgressRec& Progress)
{
    if (Bitmap.GetPixelFormat() != cv24RGB)
        return;
    TCVBitmap bw;
    if (!bw.Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), cv1g))
        return;
    _ConvertToBWThresholdEx(Bitmap, bw, Threshold, Progress);
    Bitmap.MoveImageFrom(bw);
}

void _ConvertToBWOrdered(TCVBitmap& Bitmap, TProgressRec& Progress)
{
    if (Bitmap.GetPixelFormat() != cv24RGB)
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const double factor = 100 / (height + 0.5);
    TCVBitmap bw;
    if (!bw.Allocate(width, height, cv1g))
        return;
    for (int32_t y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const TRGB*>(Bitmap.GetScanLine(y));
        uint8_t* dst = bw.GetScanLine(y);
        for (int64_t x = 0; x < width; ++x) {
            const TRGB c = src[x];
            const int64_t level =
                c.r > 250 && c.g > 250 && c.b > 250 ? 64 : static_cast<uint32_t>(qm::LibraryGrey(c)) >> 2;
            qm::mask::PutBit(dst, x, level > BWORDERPATTERN[static_cast<size_t>(x & 7)][static_cast<size_t>(y & 7)]);
        }
        ReportRow(Progress, factor, y);
    }
    Bitmap.MoveImageFrom(bw);
}

// Floyd-Steinberg -------------------------------------------------------------------------------------------------

namespace {

// The error of the current row and of the next one, spread from one pixel along the serpentine's direction D.
struct TDiffusionRows
{
    std::vector<double> Current;
    std::vector<double> Next;

    void Spread(int64_t x, int32_t d, double e)
    {
        const auto width = static_cast<int64_t>(Current.size());
        Next[static_cast<size_t>(x)] += e * 5 / 16;
        if (x + d >= 0 && x + d < width) {
            Current[static_cast<size_t>(x + d)] += e * 7 / 16;
            Next[static_cast<size_t>(x + d)] += e * 1 / 16;
        }
        if (x - d >= 0 && x - d < width)
            Next[static_cast<size_t>(x - d)] += e * 3 / 16;
    }
};

} // namespace

void _CVfsdither(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!kCVfsditherFormats.Contains(Bitmap.GetPixelFormat()) || Bitmap.IsEmpty())
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    TCVBitmap bw;
    if (!bw.Allocate(width, height, cv1g))
        throw std::bad_alloc();
    TDiffusionRows errors{std::vector<double>(static_cast<size_t>(width)),
                          std::vector<double>(static_cast<size_t>(width))};
    int32_t d = 1;
    for (int32_t y = 0; y < height; ++y) {
        std::fill(errors.Next.begin(), errors.Next.end(), 0.0);
        const uint8_t* src = Bitmap.GetRow(y);
        uint8_t* dst = bw.GetScanLine(y);
        for (int64_t i = 0; i < width; ++i) {
            const int64_t x = d > 0 ? i : width - 1 - i;
            const double v = qm::LibraryGrey(Load<TRGB>(src + 3 * x)) + errors.Current[static_cast<size_t>(x)];
            const bool white = std::floor(v + 0.5) >= 128;
            qm::mask::PutBit(dst, x, white);
            errors.Spread(x, d, v - (white ? 255 : 0));
        }
        Bitmap.FreeRow(y);
        d = -d;
        if (OnProgress)
            OnProgress(Sender, qm::ProgressPercent(y, 100.0 / height));
        std::swap(errors.Current, errors.Next);
    }
    // As a whole copy of the dithered picture, which has no alpha channel.
    if (!qm::MoveBitmapInto(Bitmap, bw))
        throw std::bad_alloc();
}

// Local threshold -------------------------------------------------------------------------------------------------

namespace {

// The grey values of one pixel's window, gathered from the rows that lie inside the picture.
class TLocalWindow
{
public:
    // The values' room grows with the windows met: a window reaching past the picture holds only its pixels.
    TLocalWindow(int32_t WinSize, TCVThreshMode Mode) : FHalf(std::max(WinSize, 2) / 2), FMode(Mode) {}

    int32_t FirstRow(int32_t y) const { return std::max(y - FHalf + 1, 0); }
    int32_t LastRow(int32_t y, int32_t height) const { return std::min(y + FHalf, height - 1); }

    // The window's statistic before the offset; Rows holds the window's rows, top first.
    int32_t Statistic(const std::vector<const uint8_t*>& Rows, int32_t x, int32_t width)
    {
        const int32_t x1 = std::max(x - FHalf + 1, 0);
        const int32_t x2 = std::min(x + FHalf, width - 1);
        int64_t sum = 0;
        int32_t smallest = 255;
        int32_t largest = 0;
        FValues.clear();
        for (const uint8_t* row : Rows)
            for (int32_t i = x1; i <= x2; ++i) {
                const int32_t v = row[i];
                sum += v;
                smallest = std::min(smallest, v);
                largest = std::max(largest, v);
                if (FMode == cvtMedian)
                    FValues.push_back(static_cast<uint8_t>(v));
            }
        const int64_t count = static_cast<int64_t>(Rows.size()) * (x2 - x1 + 1);
        switch (FMode) {
        case cvtMedian: {
            const auto middle = FValues.begin() + count / 2;
            std::nth_element(FValues.begin(), middle, FValues.end());
            return *middle;
        }
        case cvtMeanMinMax:
            return static_cast<int32_t>(static_cast<uint32_t>(smallest + largest) >> 1);
        default:
            return static_cast<int32_t>(sum / count);
        }
    }

private:
    int32_t FHalf;
    TCVThreshMode FMode;
    std::vector<uint8_t> FValues;
};

// A cv8g copy of a picture by the library's format conversion. The conversion runs on a copy of the pixels: it
// would take the picture's alpha channel, and turn some formats into cv24RGB on the way.
bool GreyCopy(TCVBitmap& Source, TCVBitmap& Grey)
{
    if (Source.GetPixelFormat() == cv8g) {
        Grey.AssignImage(Source);
        return !Grey.IsEmpty();
    }
    TCVBitmap pixels;
    pixels.AssignImage(Source);
    return !pixels.IsEmpty() && Grey.Allocate(Source.GetWidth(), Source.GetHeight(), cv8g) &&
           Grey.CopyAndConvertFormat(pixels);
}

} // namespace

void CVLocalBinarize(TCVBitmap& Source, TCVBitmap& Dest, int32_t WinSize, TCVThreshMode Mode, int32_t Offset,
                     const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!kLocalBinarizeFormats.Contains(Source.GetPixelFormat()) || Source.IsEmpty())
        return;
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    // The greys are read from a copy and the result is made apart, so that Dest may be Source and is replaced whole
    // or, without memory for either, not at all.
    TCVBitmap grey;
    TCVBitmap bw;
    if (!GreyCopy(Source, grey) || !bw.Allocate(width, height, cv1g))
        throw std::bad_alloc();
    TLocalWindow window(WinSize, Mode);
    TProgressRec progress;
    progress.OnProgress = OnProgress;
    progress.Sender = Sender;
    std::vector<const uint8_t*> rows;
    for (int32_t y = 0; y < height; ++y) {
        rows.clear();
        for (int32_t r = window.FirstRow(y); r <= window.LastRow(y, height); ++r)
            rows.push_back(grey.GetRow(r));
        const uint8_t* own = grey.GetRow(y);
        uint8_t* dst = bw.GetRow(y);
        for (int32_t x = 0; x < width; ++x)
            qm::mask::PutBit(dst, x, own[x] >= int64_t{window.Statistic(rows, x, width)} - Offset);
        qm::ReportPictureRowDone(progress, y, height);
    }
    // As a new picture: the alpha channel goes with the old one.
    if (!qm::MoveBitmapInto(Dest, bw))
        throw std::bad_alloc();
}
