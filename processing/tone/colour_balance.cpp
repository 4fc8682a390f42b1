// Colour balance: per-channel coefficients and the white balances that compute them, gain and offset, histogram
// matching, YCbCr weights, colorising, histogram-driven saturation and brightness, and channel reordering.
#include "processing/tone/colour_balance.h"

#include "core/base/numeric.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/hsv.h"
#include "processing/component/operation_frame.h"
#include "processing/convert/channels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

using TByteTable = std::array<uint8_t, 256>;

// The gate for the routines that handle only 24-bit pictures. Once it passes, a row holds three
// bytes per pixel in the order blue, green, red, and width and height are at least 1, so later
// divisions by the height or the pixel count cannot meet zero. CVAdjustGainOffset tests the format
// itself because it also takes 48-bit pictures, and CVAdjustColors applies this gate to its
// reference only.
bool HasRGB24Pixels(TCVBitmap& bitmap)
{
    return bitmap.GetPixelFormat() == cv24RGB && !bitmap.IsEmpty();
}

// After row r of a whole picture: trunc(r x (100 / height)).
void ReportWholeRow(const TCVProgressEvent& onProgress, TObject* sender, int32_t r, int32_t height)
{
    // The callback is optional, and an empty one must not be called. The last row stays below 100:
    // with a height of 4 the reports are 0, 25, 50 and 75.
    if (onProgress)
        onProgress(sender, qm::ProgressPercent(r, 100.0 / height));
}

// Packs the callback and its sender into the record that qm::ReportPictureRowDone takes. The
// routines that report by the whole rule pass the two separately instead.
TProgressRec ProgressOf(const TCVProgressEvent& onProgress, TObject* sender)
{
    TProgressRec progress;
    progress.OnProgress = onProgress;
    progress.Sender = sender;
    return progress;
}

// A double held within 0..255 before it becomes a byte by Convert (trunc or round); not a number gives 0.
template <typename Convert>
uint8_t ClampToByte(double v, Convert convert)
{
    // std::clamp hands a NaN back unchanged because its comparisons are all false, so it has to be
    // caught before the conversion to an integer.
    if (std::isnan(v))
        return 0;
    // The inner clamp brings huge values into integer range before Convert runs; its limits lie
    // one step outside the byte range, and the outer clamp settles the result. For example 1e12
    // becomes 256 and then 255, and -7 becomes -1 and then 0.
    return static_cast<uint8_t>(std::clamp(convert(std::clamp(v, -1.0, 256.0)), 0, 255));
}

// Drops the fraction, so 254.9 gives 254. The lookup tables for coefficients, histogram matching
// and redistribution rely on this form.
uint8_t TruncByte(double v)
{
    return ClampToByte(v, [](double d) { return qm::TruncToInt32(d); });
}

// Rounds instead, so 254.9 gives 255. CVChangeYCbCrCoefficients needs this because its results
// come from a chain of floating-point steps that can land just under a whole number.
uint8_t RoundByte(double v)
{
    return ClampToByte(v, [](double d) { return qm::RoundToInt32(d); });
}

// Calls Visit(row bytes, width) for every row of a cv24RGB picture, reporting by the whole rule after each.
template <typename Visit>
void ForEachRow(TCVBitmap& bitmap, const TCVProgressEvent& onProgress, TObject* sender, Visit visit)
{
    const int32_t height = bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        // The visitor changes the row in place, and progress is reported only after it returns, so
        // a report for row y means that row is finished.
        visit(bitmap.GetScanLine(y), bitmap.GetWidth());
        ReportWholeRow(onProgress, sender, y, height);
    }
}

// The smallest and largest value of each channel of a picture whose rows hold three samples of type T per pixel.
template <typename T>
std::array<std::pair<T, T>, 3> ChannelRanges(TCVBitmap& bitmap)
{
    std::array<std::pair<T, T>, 3> ranges;
    // The ranges start inverted, with the low end at the type's maximum and the high end at 0, so
    // the first sample replaces both. With no samples they would stay inverted, which is why
    // callers rule out empty pictures first.
    ranges.fill({std::numeric_limits<T>::max(), T{0}});
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const T*>(bitmap.GetScanLine(y));
        // The index modulo 3 is the position within the stored pixel, whatever colour is kept
        // there. Widening the width before multiplying keeps the sample count out of 32-bit signed
        // arithmetic.
        for (size_t i = 0; i < static_cast<size_t>(bitmap.GetWidth()) * 3; ++i) {
            auto& [low, high] = ranges[i % 3];
            low = std::min(low, row[i]);
            high = std::max(high, row[i]);
        }
    }
    return ranges;
}

// Every sample v of channel k becomes trunc((v - minimum_k) x top / (maximum_k - minimum_k)); a channel without
// spread keeps its samples.
template <typename T>
void StretchChannels(TCVBitmap& bitmap, double top, const TCVProgressEvent& onProgress, TObject* sender)
{
    // The extremes of the whole picture are needed before the first sample is written, so this
    // takes a separate pass.
    const std::array<std::pair<T, T>, 3> ranges = ChannelRanges<T>(bitmap);
    std::array<double, 3> gains{};
    // A gain of 0 marks a channel without spread. It cannot be confused with a real gain, which is
    // at least 1 because the spread never exceeds top. With bytes running from 50 to 200 the gain
    // is 255 / 150 = 1.7, and a sample of 125 becomes trunc(75 x 1.7) = 127.
    for (size_t k = 0; k < 3; ++k)
        gains[k] = ranges[k].second > ranges[k].first ? top / (ranges[k].second - ranges[k].first) : 0.0;
    const int32_t height = bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<T*>(bitmap.GetScanLine(y));
        for (size_t i = 0; i < static_cast<size_t>(bitmap.GetWidth()) * 3; ++i) {
            const size_t k = i % 3;
            if (gains[k] != 0.0)
                row[i] = static_cast<T>(qm::TruncToInt32((row[i] - ranges[k].first) * gains[k]));
        }
        ReportWholeRow(onProgress, sender, y, height);
    }
}

// coefficient_k = Numerators[k] / Denominators[k]; a zero denominator leaves channel k unchanged (coefficient 1).
TCVChannelValues Ratios(const TCVChannelValues& numerators, const TCVChannelValues& denominators)
{
    TCVChannelValues coefficients{};
    for (size_t k = 0; k < 3; ++k)
        coefficients[k] = denominators[k] != 0.0 ? numerators[k] / denominators[k] : 1.0;
    return coefficients;
}

// Whether a colour counts as white for the automatic white balance.
bool IsNearlyWhite(const TRGB& c)
{
    double h = 0;
    double s = 0;
    double l = 0;
    RGB2HSL(c, h, s, l);
    // Both ends belong to the band, so a hue of exactly 0.01 or 0.04 is rejected.
    const auto within = [h](double low, double high) { return h >= low && h <= high; };
    return s < 0.3 && l > 0.7 && !within(0.01, 0.04) && !within(0.35, 0.5) && !within(0.57, 0.59);
}

// Histogram matching of one channel: the table that takes a target level to the reference's level.
TByteTable MatchingTable(const std::array<int64_t, 256>& target, int64_t targetPixels,
                         const std::array<int64_t, 256>& reference, int64_t referencePixels)
{
    // The reference's cumulative histogram scaled to 0..255. It never falls from one level to the
    // next, and referencePixels must not be zero.
    std::array<double, 256> refCdf{};
    int64_t running = 0;
    for (size_t i = 0; i < 256; ++i) {
        running += reference[i];
        refCdf[i] = (255.0 / static_cast<double>(referencePixels)) * static_cast<double>(running);
    }
    TByteTable inverse{};
    // Inverts the cumulative curve by searching for the level whose value lies nearest to i; the
    // strict comparison keeps the lowest level on a tie. If half the reference pixels are 10 and
    // half are 200, the curve is 0 below 10, 127.5 from 10 to 199 and 255 from 200, so i = 100
    // finds level 10 and i = 255 finds level 200.
    for (size_t i = 0; i < 256; ++i) {
        size_t best = 0;
        for (size_t j = 1; j < 256; ++j)
            if (std::abs(static_cast<double>(i) - refCdf[j]) < std::abs(static_cast<double>(i) - refCdf[best]))
                best = j;
        inverse[i] = static_cast<uint8_t>(best);
    }
    TByteTable table{};
    running = 0;
    // Each target level is first equalised by its own cumulative share and then sent through the
    // inverse. With the reference above and a target split evenly between 50 and 60, level 50
    // equalises to 127 and becomes 10, while level 60 lands at the top and becomes 200.
    for (size_t v = 0; v < 256; ++v) {
        running += target[v];
        const double equalised = static_cast<double>(running) * (255.0 / static_cast<double>(targetPixels));
        table[v] = inverse[TruncByte(equalised)];
    }
    return table;
}

// Matches channel Channel (index within the stored pixel of type T) of Target, whose samples reach a byte level
// by shifting right by Shift and come back by multiplying by Scale.
template <typename T>
void MatchChannel(TCVBitmap& target, size_t channel, int32_t shift, int32_t scale,
                  const std::array<int64_t, 256>& reference, int64_t referencePixels)
{
    std::array<int64_t, 256> histogram{};
    const auto samples = static_cast<size_t>(target.GetWidth()) * 3;
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const T*>(target.GetScanLine(y));
        // Starts at the wanted channel and steps over whole pixels, so the other two channels are
        // neither counted nor changed.
        for (size_t i = channel; i < samples; i += 3)
            ++histogram[static_cast<size_t>(row[i] >> shift)];
    }
    // The product is formed in 64 bits, since width times height of a large picture can exceed 32
    // bits.
    const int64_t pixels = int64_t{target.GetWidth()} * target.GetHeight();
    // The histogram must be complete before the table is built, and the table before the first
    // write, because the second pass overwrites the samples that were counted.
    const TByteTable table = MatchingTable(histogram, pixels, reference, referencePixels);
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        auto* row = reinterpret_cast<T*>(target.GetScanLine(y));
        // For words the shift is 8 and the scale 257, which spreads a byte over the full word
        // range: 255 becomes 65535 and 128 becomes 32896. The low byte of the old word does not
        // influence the result.
        for (size_t i = channel; i < samples; i += 3)
            row[i] = static_cast<T>(table[static_cast<size_t>(row[i] >> shift)] * scale);
    }
}

// A / B, or 0 where B is zero: weights that make a term vanish give no colour difference.
double DivideOrZero(double a, double b)
{
    return b != 0.0 ? a / b : 0.0;
}

// The running sums of a histogram's counts raised to Exponent, in single precision, and their total.
struct TPowerCumulative
{
    // Sums[i] covers levels 0 to i inclusive, so Sums[255] equals Total.
    std::array<float, 256> Sums{};
    float Total = 0;
};

// The exponent sets how strongly well-filled levels dominate: 1 keeps the counts, which makes
// Redistributed a plain histogram equalisation, while values between 0 and 1 narrow the gap
// between large and small counts.
TPowerCumulative PowerCumulative(const std::array<int64_t, 256>& histogram, float exponent)
{
    TPowerCumulative result;
    float running = 0;
    for (size_t i = 0; i < 256; ++i) {
        // The power is limited while still a double, because converting a double beyond the float
        // range is undefined behaviour.
        const float p = static_cast<float>(std::clamp(CVPower(static_cast<double>(histogram[i]), exponent),
                                                      static_cast<double>(std::numeric_limits<float>::lowest()),
                                                      static_cast<double>(std::numeric_limits<float>::max())));
        result.Total += p;
        running += p;
        result.Sums[i] = running;
    }
    return result;
}

// trunc(255 / total x sum), held within 0..255.
uint16_t Redistributed(const TPowerCumulative& table, uint16_t level)
{
    // The level indexes a table of 256 entries, so callers cap it at 255 first. A level whose
    // running sum is half the total becomes trunc(127.5) = 127.
    return TruncByte(255.0 / static_cast<double>(table.Total) * static_cast<double>(table.Sums[level]));
}

// The source byte of a channel-order letter, none for anything else.
std::optional<size_t> SourceOf(char letter)
{
    // std::toupper is undefined for negative values other than EOF, hence the cast for characters
    // above 127. The returned index is the byte position within a TRGB.
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'B':
        return 0;
    case 'G':
        return 1;
    case 'R':
        return 2;
    default:
        return std::nullopt;
    }
}

} // namespace

// The shared last step of the white balances, which differ only in how they find their
// coefficients; it can also be called directly with given ones.
void CVApplyCoefficients(TCVBitmap& Bitmap, const TCVChannelValues& Coefficients, const TCVProgressEvent& OnProgress,
                         TObject* Sender)
{
    if (!HasRGB24Pixels(Bitmap))
        return;
    // The 256 possible results per channel are worked out once, so each byte then costs only a
    // lookup. With a coefficient of 1.5, 100 becomes 150 and 200 is held at 255.
    std::array<TByteTable, 3> tables{};
    for (size_t k = 0; k < 3; ++k)
        for (size_t i = 0; i < 256; ++i)
            tables[k][i] = TruncByte(static_cast<double>(i) * Coefficients[k]);
    ForEachRow(Bitmap, OnProgress, Sender, [&](uint8_t* row, int32_t width) {
        for (size_t i = 0; i < static_cast<size_t>(width) * 3; ++i)
            row[i] = tables[i % 3][row[i]];
    });
}

void CVGetAverageValues(TCVBitmap& Bitmap, TCVChannelValues& Averages)
{
    // Set before the format check, so a caller gets zeros rather than stale values when the
    // picture is refused.
    Averages = {0, 0, 0};
    if (!HasRGB24Pixels(Bitmap))
        return;
    // Counts are kept per channel because a pixel can be zero in one channel and not in another.
    // Leaving zeros out changes the mean: bytes 0, 100 and 200 average 150, not 100.
    std::array<int64_t, 3> sums{};
    std::array<int64_t, 3> counts{};
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (size_t i = 0; i < static_cast<size_t>(Bitmap.GetWidth()) * 3; ++i)
            if (row[i] != 0) {
                sums[i % 3] += row[i];
                ++counts[i % 3];
            }
    }
    for (size_t k = 0; k < 3; ++k)
        Averages[k] = counts[k] > 0 ? static_cast<double>(sums[k]) / static_cast<double>(counts[k]) : 0.0;
}

void CVWhiteBalance_grayworld(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!HasRGB24Pixels(Bitmap))
        return;
    TCVChannelValues averages{};
    CVGetAverageValues(Bitmap, averages);
    const double largest = *std::max_element(averages.begin(), averages.end());
    // Averages of 100, 120 and 150 give coefficients 1.5, 1.25 and 1. None falls below 1, so no
    // channel is darkened, and a zero average takes the coefficient 1 from Ratios.
    CVApplyCoefficients(Bitmap, Ratios({largest, largest, largest}, averages), OnProgress, Sender);
}

void CVWhiteBalance_2(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!HasRGB24Pixels(Bitmap))
        return;
    // Filled blue, green, red, the index order that CVApplyCoefficients expects.
    TCVChannelValues sums{};
    int64_t count = 0;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const TRGB*>(Bitmap.GetScanLine(y));
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            if (IsNearlyWhite(row[x])) {
                sums[0] += row[x].b;
                sums[1] += row[x].g;
                sums[2] += row[x].r;
                ++count;
            }
    }
    // With no nearly white pixel these defaults yield coefficients of 1, so the pixels keep their
    // values while the progress reports still run. Otherwise a mean of 240 gives 255 / 240 =
    // 1.0625.
    TCVChannelValues averages{255.0, 255.0, 255.0};
    if (count > 0)
        for (size_t k = 0; k < 3; ++k)
            averages[k] = sums[k] / static_cast<double>(count);
    CVApplyCoefficients(Bitmap, Ratios({255.0, 255.0, 255.0}, averages), OnProgress, Sender);
}

void CVWhiteBalance_3(TCVBitmap& Bitmap, int32_t X, int32_t Y, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    // The point is checked before the pixel is read below; X and Y count from 0, so a value equal
    // to the width or height is already outside.
    if (!HasRGB24Pixels(Bitmap) || X < 0 || Y < 0 || X >= Bitmap.GetWidth() || Y >= Bitmap.GetHeight())
        return;
    const std::array<std::pair<uint8_t, uint8_t>, 3> ranges = ChannelRanges<uint8_t>(Bitmap);
    const TRGB white = Bitmap.GetPixels_cv24RGB(X, Y);
    TCVChannelValues whites{};
    TCVChannelValues maxima{};
    const std::array<uint8_t, 3> point{white.b, white.g, white.r};
    for (size_t k = 0; k < 3; ++k) {
        // The floor of 1 keeps a zero channel from reaching the zero rule in Ratios. With a
        // channel maximum of 200, a point value of 160 gives 1.25, whereas a point value of 0
        // gives 200, which sends every byte from 2 upwards to 255.
        whites[k] = std::max(1.0, static_cast<double>(point[k]));
        maxima[k] = static_cast<double>(ranges[k].second);
    }
    CVApplyCoefficients(Bitmap, Ratios(maxima, whites), OnProgress, Sender);
}

void CVAdjustGainOffset(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    // Both formats need this check, because the range scan has no meaning without samples.
    if (Bitmap.IsEmpty())
        return;
    if (Bitmap.GetPixelFormat() == cv24RGB)
        StretchChannels<uint8_t>(Bitmap, 255.0, OnProgress, Sender);
    else if (Bitmap.GetPixelFormat() == cv48RGB)
        StretchChannels<uint16_t>(Bitmap, 65535.0, OnProgress, Sender);
}

void CVAdjustColors(TCVBitmap& Reference, TCVBitmap& Target)
{
    if (!HasRGB24Pixels(Reference) || Target.IsEmpty())
        return;
    // The reference is counted in full before Target is touched, so the counts stay right even if
    // both arguments are the same picture.
    std::array<std::array<int64_t, 256>, 3> reference{}; // blue, green, red
    for (int32_t y = 0; y < Reference.GetHeight(); ++y) {
        const uint8_t* row = Reference.GetScanLine(y);
        for (size_t i = 0; i < static_cast<size_t>(Reference.GetWidth()) * 3; ++i)
            ++reference[i % 3][row[i]];
    }
    const int64_t referencePixels = int64_t{Reference.GetWidth()} * Reference.GetHeight();
    // Blue, green, red: bytes 0, 1, 2 of a cv24RGB pixel, words 2, 1, 0 of a cv48RGB pixel.
    for (size_t k = 0; k < 3; ++k) {
        if (Target.GetPixelFormat() == cv24RGB)
            MatchChannel<uint8_t>(Target, k, 0, 1, reference[k], referencePixels);
        else if (Target.GetPixelFormat() == cv48RGB)
            MatchChannel<uint16_t>(Target, 2 - k, 8, 257, reference[k], referencePixels);
    }
}

void CVChangeYCbCrCoefficients(TCVBitmap& Bitmap, double OldRed, double OldGreen, double OldBlue, double NewRed,
                               double NewGreen, double NewBlue)
{
    if (!HasRGB24Pixels(Bitmap))
        return;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        auto* row = reinterpret_cast<TRGB*>(Bitmap.GetScanLine(y));
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            const double r = row[x].r / 255.0;
            const double g = row[x].g / 255.0;
            const double b = row[x].b / 255.0;
            // The old weights split the pixel into luma and two colour differences; the new
            // weights then rebuild it from those three. If old and new weights agree and no
            // divisor is zero, the pixel comes back unchanged apart from rounding.
            const double luma = OldRed * r + OldGreen * g + OldBlue * b;
            const double cb = DivideOrZero(b - luma, 2 - 2 * OldBlue);
            const double cr = DivideOrZero(r - luma, 2 - 2 * OldRed);
            // For pure red with the red weight going from 0.25 to 0.5, luma is 0.25, cr is 0.75 /
            // 1.5 = 0.5 and the new red is 0.25 + 1 x 0.5 = 0.75, stored as 191.
            const double r2 = luma + (2 - 2 * NewRed) * cr;
            const double b2 = luma + (2 - 2 * NewBlue) * cb;
            // Green has no colour difference of its own; it is what remains of luma after the new
            // red and blue shares, so it must be computed after both.
            const double g2 = DivideOrZero(luma - NewRed * r2 - NewBlue * b2, NewGreen);
            row[x] = TRGB{RoundByte(b2 * 255), RoundByte(g2 * 255), RoundByte(r2 * 255)};
        }
    }
}

void CVColorize(TCVBitmap& Bitmap, int32_t Hue, int32_t Saturation, double Factor, const TCVProgressEvent& OnProgress,
                TObject* Sender)
{
    if (!HasRGB24Pixels(Bitmap))
        return;
    ForEachRow(Bitmap, OnProgress, Sender, [&](uint8_t* bytes, int32_t width) {
        auto* row = reinterpret_cast<TRGB*>(bytes);
        for (int32_t x = 0; x < width; ++x) {
            // The grey sum (at most 25,500) shifted by 8 bits lands on the HSV value scale 0..99.
            const int32_t grey =
                (row[x].r * gRedToGrayCoef + row[x].g * gGreenToGrayCoef + row[x].b * gBlueToGrayCoef) >> 8;
            // Limits the product before it is converted to an integer, since Factor may be huge. A
            // white pixel has grey 99, so a factor of 0.5 gives 49.5 and a value of 49.
            const double value = std::clamp(Factor * grey, -1.0, 100.0); // HSV2RGB clamps to 0..99
            HSV2RGB(row[x], Hue, Saturation, qm::TruncToInt32(value));
        }
    });
}

void CVAutoSBHist(TCVBitmap& Bitmap, float SaturationExponent, float BrightnessExponent,
                  const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!HasRGB24Pixels(Bitmap))
        return;
    // The first pass only counts; the second converts each pixel again and replaces its levels,
    // because a level's new value depends on the counts of the whole picture.
    std::array<int64_t, 256> saturations{};
    std::array<int64_t, 256> brightnesses{};
    uint16_t h = 0;
    uint16_t s = 0;
    uint16_t v = 0;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const TRGB*>(Bitmap.GetScanLine(y));
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            CVRGBtoHSB(row[x].r, row[x].g, row[x].b, h, s, v);
            // The levels arrive as 16-bit values, and the cap keeps them inside the 256 counters.
            // The second pass applies the same cap, so a pixel looks up the level it was counted
            // under.
            ++saturations[std::min<size_t>(s, 255)];
            ++brightnesses[std::min<size_t>(v, 255)];
        }
    }
    const TPowerCumulative saturation = PowerCumulative(saturations, SaturationExponent);
    const TPowerCumulative brightness = PowerCumulative(brightnesses, BrightnessExponent);
    TProgressRec progress = ProgressOf(OnProgress, Sender);
    const int32_t height = Bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<TRGB*>(Bitmap.GetScanLine(y));
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            CVRGBtoHSB(row[x].r, row[x].g, row[x].b, h, s, v);
            // Hue passes through as it was read; only saturation and brightness go through their
            // tables.
            CVHSBtoRGB(h, Redistributed(saturation, std::min<uint16_t>(s, 255)),
                       Redistributed(brightness, std::min<uint16_t>(v, 255)), row[x].r, row[x].g, row[x].b);
        }
        qm::ReportPictureRowDone(progress, y, height);
    }
}

void CVDisposeChannels(TCVBitmap& Bitmap, const std::string& Order, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!HasRGB24Pixels(Bitmap))
        return;
    // An empty entry means the byte is kept. Letters after the third are ignored. "RGB" fills blue
    // from red and red from blue, which swaps the two, while "BGR" leaves the picture as it is.
    std::array<std::optional<size_t>, 3> sources;
    for (size_t k = 0; k < 3 && k < Order.size(); ++k)
        sources[k] = SourceOf(Order[k]);
    TProgressRec progress = ProgressOf(OnProgress, Sender);
    const int32_t height = Bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (size_t x = 0; x < static_cast<size_t>(Bitmap.GetWidth()); ++x) {
            uint8_t* pixel = row + 3 * x;
            // The copy is needed because the bytes are overwritten one by one: with "RGB", the red
            // byte would otherwise receive the blue byte that had just been replaced by red.
            const std::array<uint8_t, 3> copy{pixel[0], pixel[1], pixel[2]};
            for (size_t k = 0; k < 3; ++k)
                if (sources[k])
                    pixel[k] = copy[*sources[k]];
        }
        qm::ReportPictureRowDone(progress, y, height);
    }
}
