// Tone adjustments on cv24RGB and cv48RGB pictures: colour-model shifts, contrast variants, grey, channel offsets,
// gamma, brightness with contrast and saturation, saturation, the intensity tent and pivoted contrast.
#include "processing/tone/tone.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/hsv.h"
#include "processing/component/rect_rows.h"
#include "processing/convert/channels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using TLevelTable = std::array<uint8_t, 256>;

bool IsRGB24(TCVBitmap& Bitmap)
{
    return Bitmap.GetPixelFormat() == cv24RGB && !Bitmap.IsEmpty();
}

template <typename LevelOf>
TLevelTable MakeTable(LevelOf levelOf)
{
    TLevelTable table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = levelOf(i);
    return table;
}

TLevelTable IdentityTable()
{
    return MakeTable([](int32_t i) { return static_cast<uint8_t>(i); });
}

void MapThrough(TRGB& p, const TLevelTable& red, const TLevelTable& green, const TLevelTable& blue)
{
    p.r = red[p.r];
    p.g = green[p.g];
    p.b = blue[p.b];
}

// The chosen channels of every pixel of the whole picture through one table, by the whole-picture rule.
void MapChosenChannels(TCVBitmap& Bitmap, const TLevelTable& table, bool Red, bool Green, bool Blue,
                       const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const TLevelTable identity = IdentityTable();
    const TLevelTable& red = Red ? table : identity;
    const TLevelTable& green = Green ? table : identity;
    const TLevelTable& blue = Blue ? table : identity;
    qm::EachRGBOfPicture(Bitmap, OnProgress, Sender, [&](TRGB& p) { MapThrough(p, red, green, blue); });
}

// Walks every row of the whole picture, reporting trunc(r x Step) after row r (counted from 0) when a listener is
// set: the progress of the routines that take no rectangle and compute their own step.
template <typename Visit>
void EachRowStepped(TCVBitmap& Bitmap, double Step, const TCVProgressEvent& OnProgress, TObject* Sender, Visit visit)
{
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        visit(Bitmap.GetRow(y));
        Bitmap.FreeRow(y);
        if (OnProgress)
            OnProgress(Sender, qm::ProgressPercent(y, Step));
    }
}

// Gamma ------------------------------------------------------------------------------------------------------------

// Round((i / Max) ^ (1 / Gamma) x Max) for i = 0..Max, clamped to 0..Max (a non-number gives 0).
template <typename T>
std::vector<T> GammaTable(double Gamma, int32_t Max)
{
    std::vector<T> table(static_cast<size_t>(Max) + 1);
    const double exponent = 1 / Gamma;
    for (int32_t i = 0; i <= Max; ++i)
        table[static_cast<size_t>(i)] =
            static_cast<T>(std::clamp(qm::RoundToInt32(CVPower(i / static_cast<double>(Max), exponent) * Max), 0, Max));
    return table;
}

template <typename Pixel, typename T>
void GammaPixel(Pixel& p, const std::vector<T>& table, TCVChannels Channels)
{
    if (Channels.Contains(cvcRed))
        p.r = table[p.r];
    if (Channels.Contains(cvcGreen))
        p.g = table[p.g];
    if (Channels.Contains(cvcBlue))
        p.b = table[p.b];
}

// Gamma correction of the chosen channels of every pixel of a picture in Format, through a table of T levels.
// An empty picture has no rows to divide the progress by: it is left as it is.
template <typename Pixel, typename T>
void GammaCorrect(TCVBitmap& Bitmap, TCVPixelFormat Format, double Gamma, TCVChannels Channels,
                  const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != Format || Bitmap.IsEmpty())
        return;
    const std::vector<T> table = GammaTable<T>(Gamma, std::numeric_limits<T>::max());
    const int32_t width = Bitmap.GetWidth();
    EachRowStepped(Bitmap, 100.0 / Bitmap.GetHeight(), OnProgress, Sender, [&](uint8_t* row) {
        Pixel* const pixels = reinterpret_cast<Pixel*>(row);
        for (int32_t x = 0; x < width; ++x)
            GammaPixel(pixels[x], table, Channels);
    });
}

// Contrast ---------------------------------------------------------------------------------------------------------

// The 16.16 contrast factor. Held to the 32-bit range: from 2^31 on, every level off the pivot already lands
// more than 32,000 levels away, so the clamped tables are the same.
int64_t ContrastFactor(int32_t Contrast)
{
    const double c = Contrast;
    const double f = Contrast >= 0 ? (c / 10 + 1) * 65536 : (1 - std::sqrt(-c) / 10) * 65536;
    return qm::TruncToInt32(f);
}

TLevelTable ContrastTable(int64_t Factor, int32_t Pivot)
{
    // 64-bit product: a 32-bit one overflows for large contrasts and far pivots. Division truncates toward zero.
    return MakeTable([&](int32_t i) { return blimit64((int64_t{i} - Pivot) * Factor / 65536 + Pivot); });
}

// Brightness, contrast and saturation --------------------------------------------------------------------------------

// The contrast table about level 170 and the brightness on top of it.
TLevelTable BrightnessContrastTable(int32_t Brightness, int32_t Contrast)
{
    if (Contrast == 100)
        Contrast = 99;
    // The negative side keeps its historic rounded constant, so old settings give the same pictures.
    const double k = Contrast > 0 ? 1 / std::cos(Contrast * 0.015707963267948967) : std::cos(Contrast * 0.015708);
    const TLevelTable contrast = MakeTable([k](int32_t i) { return blimit64(qm::RoundToInt32((i - 170) * k + 170)); });
    return MakeTable([&](int32_t j) { return contrast[blimit64((int64_t{Brightness} * (j - 1) + 256) / 256)]; });
}

struct TSaturationTables
{
    std::array<int32_t, 256> W{};
    std::array<int32_t, 766> Base{};
};

TSaturationTables SaturationTables(int32_t Saturation)
{
    // A negative factor has no meaning as a saturation: it counts as 0 (grey).
    const int64_t s = std::max(Saturation, 0);
    TSaturationTables t;
    for (int32_t i = 0; i < 256; ++i)
        t.W[static_cast<size_t>(i)] = static_cast<uint16_t>(((int64_t{i} + 1) * s) >> 8); // kept as a 16-bit word
    for (int32_t sum = 0; sum <= 765; ++sum)
        t.Base[static_cast<size_t>(sum)] = sum / 3 - t.W[static_cast<size_t>(sum / 3)];
    return t;
}

// The intensity tent ---------------------------------------------------------------------------------------------

struct TTent
{
    std::array<int32_t, 256> Level{};
    std::array<int32_t, 256> Offset{};
};

void TentStep(TTent& t, int32_t i, double acc)
{
    const auto at = static_cast<size_t>(i);
    t.Level[at] = qm::TruncToInt32(t.Level[at] + acc);
    t.Offset[at] = qm::TruncToInt32(acc);
}

TTent BuildTent(int32_t lo, int32_t hi, int32_t Amount)
{
    TTent t;
    for (int32_t i = 0; i < 256; ++i)
        t.Level[static_cast<size_t>(i)] = i;
    const int32_t mid = qm::TruncToInt32(lo + (hi - lo) / 2.0);
    const double step = Amount / static_cast<double>(mid - lo);
    double acc = 0;
    for (int32_t i = lo; i <= mid; ++i) {
        acc += step;
        TentStep(t, i, acc);
    }
    for (int32_t i = mid + 1; i <= hi; ++i) {
        acc -= step;
        TentStep(t, i, acc);
    }
    for (int32_t& level : t.Level)
        level = Amount < 0 ? std::max(level, 0) : std::min(level, 255);
    return t;
}

bool TentDoesNothing(int32_t lo, int32_t hi, int32_t Amount)
{
    return lo == 255 || hi == 0 || lo >= hi || Amount == 0 || int64_t{hi} - lo <= 1;
}

} // namespace

// Colour-model shifts ----------------------------------------------------------------------------------------------

void _HSLvar(TCVBitmap& Bitmap, int32_t Hue, int32_t Saturation, int32_t Luminosity, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const double dh = Hue / 360.0;
    const double ds = Saturation / 100.0;
    const double dl = Luminosity / 100.0;
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        double h = 0;
        double s = 0;
        double l = 0;
        RGB2HSL(p, h, s, l);
        HSL2RGB(p, h + dh, s + ds, l + dl);
    });
}

void _HSVvar(TCVBitmap& Bitmap, int32_t Hue, int32_t Saturation, int32_t Value, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    // The hue turns modulo 360 anyway; the others are clamped to 0..99, so sums beyond 32 bits only clamp.
    const int32_t dh = Hue % 360;
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        int32_t h = 0;
        int32_t s = 0;
        int32_t v = 0;
        RGB2HSV(p, h, s, v);
        HSV2RGB(p, h + dh, qm::ClampToInt32(int64_t{s} + Saturation), qm::ClampToInt32(int64_t{v} + Value));
    });
}

// Contrast, grey and offsets over a rectangle -----------------------------------------------------------------------

void _ContrastRGB(TCVBitmap& Bitmap, int32_t Contrast, int32_t RedPivot, int32_t GreenPivot, int32_t BluePivot,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const int64_t factor = ContrastFactor(Contrast);
    const TLevelTable red = ContrastTable(factor, RedPivot);
    const TLevelTable green = ContrastTable(factor, GreenPivot);
    const TLevelTable blue = ContrastTable(factor, BluePivot);
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender,
                      [&](TRGB& p) { MapThrough(p, red, green, blue); });
}

void _ConvertToGray(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [](TRGB& p) {
        // Weights a program sets to sum past 100 would give levels beyond a byte.
        const uint8_t g = blimit64(qm::LibraryGrey(p));
        p = CreateRGB(g, g, g);
    });
}

void _IntensityRGBall(TCVBitmap& Bitmap, int32_t Red, int32_t Green, int32_t Blue, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const auto offsetTable = [](int32_t offset) {
        return MakeTable([offset](int32_t i) { return blimit64(int64_t{i} + offset); });
    };
    const TLevelTable red = offsetTable(Red);
    const TLevelTable green = offsetTable(Green);
    const TLevelTable blue = offsetTable(Blue);
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender,
                      [&](TRGB& p) { MapThrough(p, red, green, blue); });
}

// Gamma ------------------------------------------------------------------------------------------------------------

void _CVGammaCorrect_RGB8(TCVBitmap& Bitmap, double Gamma, TCVChannels Channels, const TCVProgressEvent& OnProgress,
                          TObject* Sender)
{
    GammaCorrect<TRGB, uint8_t>(Bitmap, cv24RGB, Gamma, Channels, OnProgress, Sender);
}

void _CVGammaCorrect_RGB48(TCVBitmap& Bitmap, double Gamma, TCVChannels Channels, const TCVProgressEvent& OnProgress,
                           TObject* Sender)
{
    GammaCorrect<TRGB48, uint16_t>(Bitmap, cv48RGB, Gamma, Channels, OnProgress, Sender);
}

// Whole-picture level changes ----------------------------------------------------------------------------------------

void CVAdjustBrightnessContrastSaturation(TCVBitmap& Bitmap, int32_t Brightness, int32_t Contrast, int32_t Saturation,
                                          const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const TLevelTable lut = BrightnessContrastTable(Brightness, Contrast);
    const TSaturationTables sat = SaturationTables(Saturation);
    qm::EachRGBOfPicture(Bitmap, OnProgress, Sender, [&](TRGB& p) {
        const int32_t base = sat.Base[static_cast<size_t>(p.r + p.g + p.b)];
        const auto channel = [&](uint8_t c) { return lut[blimit64(base + sat.W[c])]; };
        p = CreateRGB(channel(p.r), channel(p.g), channel(p.b));
    });
}

namespace {

uint16_t HSBBrightness(const TRGB& p)
{
    uint16_t h = 0;
    uint16_t s = 0;
    uint16_t b = 0;
    CVRGBtoHSB(p.r, p.g, p.b, h, s, b);
    return b;
}

// The cumulative sums of the brightness histogram's counts raised to Exponent, in single precision; the last is
// the total.
std::array<float, 256> CumulativePowers(TCVBitmap& Bitmap, float Exponent)
{
    std::array<int64_t, 256> counts{};
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const TRGB* const pixels = reinterpret_cast<const TRGB*>(Bitmap.GetRow(y));
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            ++counts[std::min<size_t>(HSBBrightness(pixels[x]), 255)];
        Bitmap.FreeRow(y);
    }
    std::array<float, 256> cumulative{};
    float sum = 0;
    for (size_t i = 0; i < 256; ++i) {
        sum += qm::ToSingle(CVPower(static_cast<double>(counts[i]), Exponent));
        cumulative[i] = sum;
    }
    return cumulative;
}

} // namespace

void CVContrast2(TCVBitmap& Bitmap, float Exponent, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const std::array<float, 256> cumulative = CumulativePowers(Bitmap, Exponent);
    const double total = cumulative[255];
    qm::EachRGBOfPicture(Bitmap, OnProgress, Sender, [&](TRGB& p) {
        uint16_t h = 0;
        uint16_t s = 0;
        uint16_t b = 0;
        CVRGBtoHSB(p.r, p.g, p.b, h, s, b);
        // An infinite or zero total gives no number: such a level counts as 0 rather than an undefined one.
        const double level = 255 / total * cumulative[std::min<size_t>(b, 255)];
        const auto stretched = static_cast<uint16_t>(std::clamp(qm::TruncToInt32(level), 0, 255));
        CVHSBtoRGB(h, s, stretched, p.r, p.g, p.b);
    });
}

void CVAdjustSaturation(TCVBitmap& Bitmap, int32_t Percentage, TProgressRec& Progress)
{
    if (!IsRGB24(Bitmap))
        return;
    const double s = Percentage / 100.0;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        TRGB* const pixels = reinterpret_cast<TRGB*>(Bitmap.GetRow(y));
        for (int32_t x = 0; x < width; ++x) {
            TRGB& p = pixels[x];
            const double r = p.r;
            const double g = p.g;
            const double b = p.b;
            const double luma = 0.3 * r + 0.59 * g + 0.11 * b;
            const double dr = 0.7 * r - 0.59 * g - 0.11 * b;
            const double dg = -0.3 * r + 0.41 * g - 0.11 * b;
            const double db = -0.3 * r - 0.59 * g + 0.89 * b;
            p = CreateRGB(blimit64(qm::RoundToInt32(dr * s + luma)), blimit64(qm::RoundToInt32(luma + s * dg)),
                          blimit64(qm::RoundToInt32(luma + s * db)));
        }
        Bitmap.FreeRow(y);
        if (Progress.OnProgress) {
            const int32_t percent = qm::ProgressPercent(static_cast<double>(y) / height * Progress.PercentFactor, 100);
            Progress.OnProgress(Progress.Sender, qm::ClampToInt32(int64_t{Progress.Passes} + percent));
        }
    }
}

namespace qm {

void IntensityTent(TCVBitmap& Bitmap, int32_t Lowest, int32_t Highest, int32_t Amount, bool Luminosity, bool Red,
                   bool Green, bool Blue, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap) || TentDoesNothing(Lowest, Highest, Amount))
        return;
    // The tent is written at the levels it spans: levels outside 0..255 do not exist, and a range that narrows
    // to a degenerate one on clamping does nothing either.
    const int32_t lo = std::clamp(Lowest, 0, 255);
    const int32_t hi = std::clamp(Highest, 0, 255);
    if (hi - lo <= 1)
        return;
    const TTent tent = BuildTent(lo, hi, Amount);
    const auto shifted = [&](bool chosen, uint8_t c, int32_t offset) {
        return chosen ? blimit64(int64_t{c} + offset) : c;
    };
    const auto mapped = [&](bool chosen, uint8_t c) { return chosen ? blimit64(tent.Level[c]) : c; };
    EachRGBOfPicture(Bitmap, OnProgress, Sender, [&](TRGB& p) {
        if (Luminosity) {
            const int32_t offset = tent.Offset[static_cast<size_t>((p.r + p.g + p.b) / 3)];
            p = CreateRGB(shifted(Red, p.r, offset), shifted(Green, p.g, offset), shifted(Blue, p.b, offset));
        } else {
            p = CreateRGB(mapped(Red, p.r), mapped(Green, p.g), mapped(Blue, p.b));
        }
    });
}

void PivotedContrast(TCVBitmap& Bitmap, int32_t Amount, int32_t Midpoint, bool Red, bool Green, bool Blue,
                     const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap) || Amount == 0)
        return;
    const double t = std::clamp(Amount, -255, 255) + 100;
    const double f = t < 100 ? 1 / (5 - t / 25) : (t - 100) / 50 + 1;
    const int32_t pivot = std::clamp(Midpoint, -100, 100) + 100;
    const TLevelTable table = MakeTable([&](int32_t i) { return blimit64(TruncToInt32((i - pivot) * f + pivot)); });
    MapChosenChannels(Bitmap, table, Red, Green, Blue, OnProgress, Sender);
}

} // namespace qm
