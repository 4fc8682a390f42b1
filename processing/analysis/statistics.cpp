// Histograms and image statistics: the histogram, mean levels, colour counts, density profiles and comparisons.
#include "processing/analysis/statistics.h"

#include "core/base/containers.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/bitmap/mask_bits.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"
#include "processing/component/operation_frame.h"
#include "processing/component/rect_rows.h"
#include "processing/convert/pixel_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Sums that cannot wrap: float samples may truncate to any 64-bit level.
void AddSaturating(int64_t& sum, int64_t value)
{
    // On overflow the builtin has already stored the wrapped result in sum, so it is overwritten
    // here. Two addends overflow only when they share a sign, so the sign of value alone tells
    // which limit was passed.
    if (__builtin_add_overflow(sum, value, &sum))
        sum = value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Holds one pixel's levels, a row's sums or the sum of the row means. 64 bits because the cv16g
// and cv32f levels reach beyond a byte.
struct TLevels
{
    int64_t R = 0;
    int64_t G = 0;
    int64_t B = 0;
};

TLevels Levels(const TRGB& c)
{
    return {c.r, c.g, c.b};
}

TLevels GreyLevels(int64_t v)
{
    return {v, v, v};
}

void Add(TLevels& sums, const TLevels& v)
{
    AddSaturating(sums.R, v.R);
    AddSaturating(sums.G, v.G);
    AddSaturating(sums.B, v.B);
}

// Copies the bytes instead of casting the pointer: pixels lie packed, for example every 3 or 6
// bytes, so their addresses need not be aligned for T.
template <typename T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Scales a 16-bit word to 0..255 in floating point and drops the fraction: 65535 gives 255, and
// 32768 gives 127.50 and so 127.
int64_t Level48(uint16_t word)
{
    return qm::TruncSample(word / 65535.0 * 255);
}

// Adds up levelOf(x) over the row. The index is 64 bits wide so that the byte offsets the callers
// form from it, such as 6 * x, cannot overflow on a wide row.
template <typename LevelOf>
TLevels SumEach(int32_t width, LevelOf levelOf)
{
    TLevels sums;
    for (int64_t x = 0; x < width; ++x)
        Add(sums, levelOf(x));
    return sums;
}

// The level sums of one row.
TLevels SumRow(TCVPixelFormat format, const uint8_t* row, int32_t width, const std::array<TRGB, 256>& palette)
{
    // Each case steps through the row by its own pixel size, so the factor on x and the type
    // loaded must be changed together. cv32RGB steps by 4 bytes but reads only the leading TRGB of
    // each pixel.
    switch (format) {
    case cv1g:
        return SumEach(width, [&](int64_t x) { return GreyLevels(qm::mask::GetBit(row, x) ? 255 : 0); });
    case cv8p:
        return SumEach(width, [&](int64_t x) { return Levels(palette[row[x]]); });
    case cv8g:
        return SumEach(width, [&](int64_t x) { return GreyLevels(row[x]); });
    case cv16g:
        return SumEach(width, [&](int64_t x) { return GreyLevels(Load<uint16_t>(row + 2 * x)); });
    case cv24RGB:
        return SumEach(width, [&](int64_t x) { return Levels(Load<TRGB>(row + 3 * x)); });
    case cv32f:
        return SumEach(width, [&](int64_t x) { return GreyLevels(qm::TruncSample(Load<float>(row + 4 * x) * 255.0)); });
    case cvCMYK:
        return SumEach(width, [&](int64_t x) { return Levels(CVCMYK2RGB(Load<TCMYK>(row + 4 * x))); });
    case cv48RGB:
        return SumEach(width, [&](int64_t x) {
            const auto p = Load<TRGB48>(row + 6 * x);
            return TLevels{Level48(p.r), Level48(p.g), Level48(p.b)};
        });
    case cvCIELab:
        return SumEach(width, [&](int64_t x) { return Levels(CVCIELAB2RGB(Load<TCIELab>(row + 3 * x))); });
    case cv32RGB:
        return SumEach(width, [&](int64_t x) { return Levels(Load<TRGB>(row + 4 * x)); });
    default:
        return {};
    }
}

// Clamps instead of wrapping, since the mean of large cv32f samples can lie far outside the 32-bit
// results.
int32_t ToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

void _GetMediaContrastRGB(TCVBitmap& Bitmap, int32_t& Red, int32_t& Green, int32_t& Blue)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    if (width <= 0 || height <= 0) {
        // The averages divide by the width and the height: a picture without either has no mean.
        Red = Green = Blue = 128;
        return;
    }
    // Set before the next test, so that a picture without pixel data returns zeros and not the
    // caller's old values.
    Red = Green = Blue = 0;
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (format == cvnull || Bitmap.IsEmpty())
        return;
    std::array<TRGB, 256> palette{};
    // The palette is fetched once per picture, because SumRow looks a colour up for each pixel.
    // For other formats the table stays zero and is not read.
    if (format == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            palette[static_cast<size_t>(i)] = Bitmap.GetPalette(i);
    TLevels means;
    for (int32_t y = 0; y < height; ++y) {
        const TLevels row = SumRow(format, Bitmap.GetScanLine(y), width, palette);
        // Dividing row by row keeps the running total small but truncates once more than a single
        // division would. With the rows 0, 1 and 1, 2 the sums are 1 and 3, the row means 0 and 1,
        // and the result 1 / 2 = 0, although the four levels average 1. Merging the divisions
        // would change results.
        Add(means, {row.R / width, row.G / width, row.B / width});
    }
    Red = ToInt32(means.R / height);
    Green = ToInt32(means.G / height);
    Blue = ToInt32(means.B / height);
}

namespace {

using TArea = qm::TCVClippedRect;

// The library grey of a colour as a histogram level: weights summing past 100 would reach beyond 255.
size_t GreyLevel(const TRGB& c)
{
    return static_cast<size_t>(std::clamp(qm::LibraryGrey(c), 0, 255));
}

// Packs the three bytes into one number below 2^24, distinct for each colour: (1, 2, 3) becomes
// 0x010203 = 66051. Both the bit table and the colour hash rely on that.
uint32_t ColourKey(const TRGB& c)
{
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// Calls Visit(x, pixel) for each cv24RGB pixel of the area's row y, reading the row through the picture's row
// access.
template <typename Visit>
void EachRgbOfRow(TCVBitmap& Bitmap, const TArea& Area, int32_t y, Visit visit)
{
    // Each GetRow is paired with the FreeRow after the loop. A visitor that returns early skips
    // just its own pixel, so the row is still released, and it receives a copy of the pixel, not a
    // pointer into the row.
    const uint8_t* row = Bitmap.GetRow(y);
    for (int32_t x = Area.X1; x < Area.X2; ++x)
        visit(x, Load<TRGB>(row + 3 * static_cast<int64_t>(x)));
    Bitmap.FreeRow(y);
}

} // namespace

void _GetHistogram(TCVBitmap& Bitmap, THistogram& Histogram, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const TCVMask* Mask)
{
    // Tested before the clearing below, which is what leaves the histogram untouched for another
    // format. An empty rectangle, found after the clearing, gives all zeros instead.
    if (!kHistogramFormats.Contains(Bitmap.GetPixelFormat()))
        return;
    Histogram.fill(THistogramItem{});
    const TArea area = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
    if (Bitmap.IsEmpty() || area.IsEmpty())
        return;
    // An empty mask counts as no mask, not as one that excludes everything.
    const bool masked = Mask != nullptr && !Mask->IsEmpty();
    for (int32_t y = area.Y1; y < area.Y2; ++y)
        EachRgbOfRow(Bitmap, area, y, [&](int32_t x, const TRGB& c) {
            // The mask is asked in picture coordinates, not relative to the rectangle.
            if (masked && !Mask->IsPointInside(x, y))
                return;
            ++Histogram[c.r].R;
            ++Histogram[c.g].G;
            ++Histogram[c.b].B;
            // A counted pixel adds one to each of the four columns, so every column sums to the
            // number of pixels counted.
            ++Histogram[GreyLevel(c)].Gray;
        });
}

// Counting needs no order, so one bit per possible colour serves instead of the colour hash; the count is the
// same.
int32_t _GetImageNumColors(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const TArea area = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
    if (!kNumColorsFormats.Contains(Bitmap.GetPixelFormat()) || Bitmap.IsEmpty() || area.IsEmpty())
        return 0;
    // 2^18 words of 64 bits give one bit for each 24-bit key: 2 MB, whatever the size of the
    // rectangle.
    std::vector<uint64_t> seen(size_t{1} << 18); // 2^24 colours
    int32_t count = 0;
    for (int32_t y = area.Y1; y < area.Y2; ++y)
        EachRgbOfRow(Bitmap, area, y, [&](int32_t, const TRGB& c) {
            const uint32_t key = ColourKey(c);
            // The upper 18 bits of the key choose the word and the lower 6 the bit: key 66051 is
            // bit 3 of word 1032. A colour is counted only when its bit was still clear.
            uint64_t& word = seen[key >> 6];
            const uint64_t bit = uint64_t{1} << (key & 63);
            if ((word & bit) == 0) {
                word |= bit;
                ++count;
            }
        });
    return count;
}

namespace {

// The most frequent colour of a cv24RGB picture, the first met in the colour hash's iteration order on ties.
int64_t DominantRgb(TCVBitmap& Bitmap, TRGB& Color)
{
    struct TCount
    {
        TRGB Colour;
        int64_t Count;
    };
    THash1 hash(13);
    std::vector<TCount> counts;
    const TArea area = qm::WholePicture(Bitmap);
    for (int32_t y = 0; y < area.Y2; ++y)
        EachRgbOfRow(Bitmap, area, y, [&](int32_t, const TRGB& c) {
            int32_t bucket = 0;
            THash1Item* item = nullptr;
            // A true result means the colour is new: its hash item then gets the index its entry
            // is about to take in counts. An index stays valid when push_back moves the vector,
            // where a pointer would not.
            if (hash.Insert2(ColourKey(c), bucket, item)) {
                hash.SetValue(bucket, item, static_cast<intptr_t>(counts.size()));
                counts.push_back({c, 1});
            } else {
                ++counts[static_cast<size_t>(hash.GetValue(bucket, item))].Count;
            }
        });
    // Pointers into counts are fine from here on, as the vector no longer grows.
    const TCount* best = nullptr;
    for (bool more = hash.IterateBegin(); more; more = hash.IterateNext()) {
        const TCount& candidate = counts[static_cast<size_t>(hash.IterateGetValue())];
        // The strict comparison keeps the earlier of two equal counts, so the hash's iteration
        // order settles ties.
        if (best == nullptr || candidate.Count > best->Count)
            best = &candidate;
    }
    Color = best->Colour;
    return best->Count;
}

// The larger of the set and the clear pixels of a cv1g picture, white on a tie.
int64_t DominantBit(TCVBitmap& Bitmap, TRGB& Color)
{
    const int32_t width = Bitmap.GetWidth();
    int64_t set = 0;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetRow(y);
        for (int64_t x = 0; x < width; ++x)
            set += qm::mask::GetBit(row, x) ? 1 : 0;
        Bitmap.FreeRow(y);
    }
    // Only set bits are counted; the clear ones follow from the 64-bit pixel total. Of 10 pixels
    // with 4 set, 6 are clear, so the colour is black and the count 6, which DominantColor turns
    // into 60 percent.
    const int64_t clear = int64_t{width} * Bitmap.GetHeight() - set;
    Color = set < clear ? CreateRGB(0, 0, 0) : CreateRGB(255, 255, 255);
    return std::max(set, clear);
}

} // namespace

double qm::DominantColor(TCVBitmap& Bitmap, TRGB& Color)
{
    // Multiplied as double, since the product of two 32-bit sides may not fit 32 bits. The test
    // below also keeps the divisions by it away from zero.
    const double pixels = static_cast<double>(Bitmap.GetWidth()) * Bitmap.GetHeight();
    if (pixels <= 0 || Bitmap.IsEmpty())
        return -1;
    switch (Bitmap.GetPixelFormat()) {
    case cv1g:
        return static_cast<double>(DominantBit(Bitmap, Color)) / pixels * 100;
    case cv24RGB:
        return static_cast<double>(DominantRgb(Bitmap, Color)) / pixels * 100;
    default:
        return -1;
    }
}

namespace {

// Scales a profile so that its largest entry becomes Scale; a profile of zeros is left as it is.
void ScaleProfile(const std::vector<int64_t>& Sums, int32_t Scale, int32_t* Profile)
{
    // The sums are never negative, so a largest entry of 0 means that all are 0; zeros are then
    // written over whatever the caller's array held. Otherwise 3, 6, 4 with scale 100 become 50,
    // 100 and 66.
    const int64_t largest = Sums.empty() ? 0 : *std::max_element(Sums.begin(), Sums.end());
    for (size_t i = 0; i < Sums.size(); ++i)
        Profile[i] =
            largest == 0
                ? 0
                : static_cast<int32_t>(std::trunc(static_cast<double>(Sums[i]) / static_cast<double>(largest) * Scale));
}

} // namespace

void _CalcDensityHistogram(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const TCVProgressEvent& OnProgress, TObject* Sender, int32_t* RowProfile,
                           int32_t* ColumnProfile, int32_t RowScale, int32_t ColumnScale)
{
    // The profiles are indexed from the corner of the clipped rectangle, so entry 0 belongs to row
    // Y1 or column X1. The caller's arrays need room for the clipped height and width. With a null
    // profile or an empty rectangle neither array is written.
    const TArea area = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
    if (RowProfile == nullptr || ColumnProfile == nullptr || area.IsEmpty())
        return;
    // Sums of 64 bits: a row of greys may pass 32 bits on a wide picture; the stored entries are scaled.
    std::vector<int64_t> rows(static_cast<size_t>(area.Y2 - area.Y1));
    std::vector<int64_t> columns(static_cast<size_t>(area.X2 - area.X1));
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (kDensityFormats.Contains(format) && !Bitmap.IsEmpty()) {
        TProgressRec progress;
        progress.OnProgress = OnProgress;
        progress.Sender = Sender;
        qm::BeginRowProgress(progress, area.Y1, area.Y2 - 1);
        for (int32_t y = area.Y1; y < area.Y2; ++y) {
            const uint8_t* row = Bitmap.GetRow(y);
            int64_t& rowSum = rows[static_cast<size_t>(y - area.Y1)];
            for (int32_t x = area.X1; x < area.X2; ++x) {
                // One pass serves both profiles: each value goes to its row's and its column's
                // sum. The arrays of the caller are filled only after the last row, because
                // scaling needs the largest sum.
                const int64_t v = format == cv1g ? (qm::mask::GetBit(row, x) ? 1 : 0)
                                                 : static_cast<int64_t>(GreyLevel(Load<TRGB>(row + 3 * int64_t{x})));
                rowSum += v;
                columns[static_cast<size_t>(x - area.X1)] += v;
            }
            Bitmap.FreeRow(y);
            qm::ReportRowDone(progress, y, area.Y1);
        }
    }
    // Another format has nothing to measure: both profiles come out cleared.
    ScaleProfile(rows, RowScale, RowProfile);
    ScaleProfile(columns, ColumnScale, ColumnProfile);
}

namespace {

struct TSums
{
    int64_t R = 0;
    int64_t G = 0;
    int64_t B = 0;
};

// Whatever is not cv48RGB is read as three bytes per pixel, so the caller must have checked the
// format. Words are summed unscaled.
TSums ChannelSums(TCVBitmap& Bitmap)
{
    TSums sums;
    const int32_t width = Bitmap.GetWidth();
    const bool words = Bitmap.GetPixelFormat() == cv48RGB;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetRow(y);
        for (int64_t x = 0; x < width; ++x) {
            if (words) {
                const auto p = Load<TRGB48>(row + 6 * x);
                sums = {sums.R + p.r, sums.G + p.g, sums.B + p.b};
            } else {
                const auto p = Load<TRGB>(row + 3 * x);
                sums = {sums.R + p.r, sums.G + p.g, sums.B + p.b};
            }
        }
        Bitmap.FreeRow(y);
    }
    return sums;
}

} // namespace

void CVGetLuminosityDiff(TCVBitmap& First, TCVBitmap& Second, int32_t& Red, int32_t& Green, int32_t& Blue)
{
    Red = Green = Blue = 0;
    const TCVPixelFormat format = First.GetPixelFormat();
    if (First.GetWidth() != Second.GetWidth() || First.GetHeight() != Second.GetHeight() ||
        format != Second.GetPixelFormat() || !kLuminosityDiffFormats.Contains(format) || First.IsEmpty() ||
        Second.IsEmpty())
        return;
    // 64-bit sums: 32 bits overflow from about 16 million pixels of bytes.
    const int64_t pixels = int64_t{First.GetWidth()} * First.GetHeight();
    const TSums a = ChannelSums(First);
    const TSums b = ChannelSums(Second);
    // Each mean is truncated before the subtraction. Over 4 pixels, sums of 7 and 5 give 1 - 1 =
    // 0, and sums of 8 and 7 give 2 - 1 = 1.
    Red = static_cast<int32_t>(a.R / pixels - b.R / pixels);
    Green = static_cast<int32_t>(a.G / pixels - b.G / pixels);
    Blue = static_cast<int32_t>(a.B / pixels - b.B / pixels);
}

namespace {

using TColumn = uint32_t THistogramItem::*;

// The root of the mean squared difference, divided by the spread between the largest and smallest
// count of both columns. No difference exceeds that spread, so the result stays within 0..1. With
// 256 pixels all at level 0 against 256 all at level 1, it is sqrt(131072 / 256) / 256, about
// 0.088.
double RmseDistance(const THistogram& a, const THistogram& b, TColumn column)
{
    double squares = 0;
    uint32_t hi = 0;
    uint32_t lo = std::numeric_limits<uint32_t>::max();
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t ca = a[i].*column;
        const uint32_t cb = b[i].*column;
        // The smaller count is taken from the larger because the counts are unsigned and would
        // wrap. The square of a 32-bit difference still fits 64 bits.
        const auto diff = static_cast<uint64_t>(ca > cb ? ca - cb : cb - ca);
        squares += static_cast<double>(diff * diff);
        hi = std::max({hi, ca, cb});
        lo = std::min({lo, ca, cb});
    }
    // Every count of the column equal in both: the columns are the same.
    if (hi == lo)
        return 0;
    return std::sqrt(squares / 256) / (hi - lo);
}

// The share of levels whose counts differ, by however little: two differing levels give 2 / 256 =
// 0.0078125.
double HammingDistance(const THistogram& a, const THistogram& b, TColumn column)
{
    int32_t differing = 0;
    for (size_t i = 0; i < 256; ++i)
        differing += a[i].*column != b[i].*column ? 1 : 0;
    return differing / 256.0;
}

double CovarianceDistance(const THistogram& a, const THistogram& b, TColumn column)
{
    double meanA = 0;
    double meanB = 0;
    for (size_t i = 0; i < 256; ++i) {
        meanA += a[i].*column;
        meanB += b[i].*column;
    }
    meanA /= 256;
    meanB /= 256;
    double d = 0;
    // d is the running mean of the products, so no division by 256 follows: products 4 and 8 give
    // 4, then 4 + (8 - 4) / 2 = 6. The means must be complete first, hence the separate loop.
    for (size_t i = 0; i < 256; ++i)
        d += ((a[i].*column - meanA) * (b[i].*column - meanB) - d) / static_cast<double>(i + 1);
    return d;
}

double Distance(const THistogram& a, const THistogram& b, TColumn column, TCVCmpMode mode)
{
    switch (mode) {
    case cvcmpRMSE:
        return RmseDistance(a, b, column);
    case cvcmpHamming:
        return HammingDistance(a, b, column);
    // Covariance and any value outside the enumeration end here.
    default:
        return CovarianceDistance(a, b, column);
    }
}

} // namespace

double CVCompareImagesHistogram(TCVBitmap& First, TCVBitmap& Second, TCVCmpMode Mode, bool GrayOnly)
{
    // Needed although _GetHistogram checks the format too: it would leave both histograms zero,
    // and two equal histograms score 1 by RMSE and Hamming.
    if (!kHistogramFormats.Contains(First.GetPixelFormat()) || !kHistogramFormats.Contains(Second.GetPixelFormat()))
        return 0;
    THistogram a{};
    THistogram b{};
    // Whole pictures are counted, without a mask. The counts are not divided by the picture's
    // size, so pictures of different sizes differ in their counts even when their colours are
    // spread alike.
    _GetHistogram(First, a, 0, 0, First.GetWidth(), First.GetHeight(), nullptr);
    _GetHistogram(Second, b, 0, 0, Second.GetWidth(), Second.GetHeight(), nullptr);
    if (GrayOnly)
        return 1 - Distance(a, b, &THistogramItem::Gray, Mode);
    // The three distances weigh the same. By Hamming, two differing red levels with equal green
    // and blue give 1 - 0.0078125 / 3, about 0.9974.
    return 1 - (Distance(a, b, &THistogramItem::R, Mode) + Distance(a, b, &THistogramItem::G, Mode) +
                Distance(a, b, &THistogramItem::B, Mode)) /
                   3;
}
