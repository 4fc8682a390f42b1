// Thresholds and equalisation on cv24RGB pictures.
#include "processing/tone/thresholds.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/analysis/statistics.h"
#include "processing/component/rect_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using TLevelTable = std::array<uint8_t, 256>;

bool IsRGB24(TCVBitmap& Bitmap)
{
    return kThresholdFormats.Contains(Bitmap.GetPixelFormat()) && !Bitmap.IsEmpty();
}

// The red, green or blue level of a colour by number (0 red, 1 green, 2 blue).
uint8_t& Channel(TRGB& c, size_t k)
{
    return k == 0 ? c.r : k == 1 ? c.g : c.b;
}

uint8_t Level(const TRGB& c, size_t k)
{
    return k == 0 ? c.r : k == 1 ? c.g : c.b;
}

// Levels stretched from Low up and scaled by High, per channel; High already raised to at least 1.
std::array<TLevelTable, 3> EqualizeTables(TRGB Low, TRGB High)
{
    std::array<TLevelTable, 3> tables{};
    for (size_t k = 0; k < 3; ++k) {
        const int32_t low = Level(Low, k);
        const double d = low == 255 ? 1 : 255 - low;
        const double high = Level(High, k);
        for (int32_t i = 0; i < 256; ++i) {
            const uint8_t first = blimit64(qm::RoundToInt32((i - low) / d * 255));
            tables[k][static_cast<size_t>(i)] = blimit64(qm::RoundToInt32(first / high * 255));
        }
    }
    return tables;
}

// The library grey as a level: weights a program sets to sum past 100 would reach beyond 255.
uint8_t GreyLevel(const TRGB& c)
{
    return blimit64(qm::LibraryGrey(c));
}

// The output range of each grey level when the grey histogram of the whole picture is spread evenly: a level
// whose pixels fill several output levels gets Low < High.
struct TEqualisedLevels
{
    TLevelTable Low{};
    TLevelTable High{};
};

TEqualisedLevels EqualisedLevels(TCVBitmap& Bitmap)
{
    THistogram histogram;
    _GetHistogram(Bitmap, histogram, 0, 0, Bitmap.GetWidth(), Bitmap.GetHeight(), nullptr);
    const double share = static_cast<double>(Bitmap.GetWidth()) * Bitmap.GetHeight() / 256;
    TEqualisedLevels levels;
    int64_t out = 0;
    double acc = 0;
    for (size_t i = 0; i < 256; ++i) {
        levels.Low[i] = blimit64(out);
        acc += histogram[i].Gray;
        while (acc > share) {
            acc -= share;
            ++out;
        }
        levels.High[i] = blimit64(out);
    }
    return levels;
}

// One row of the picture, copied out through the row access so that file-backed rows are released at once.
void CopyRow(TCVBitmap& Bitmap, int32_t y, std::vector<TRGB>& Row)
{
    std::memcpy(Row.data(), Bitmap.GetRow(y), Row.size() * sizeof(TRGB));
    Bitmap.FreeRow(y);
}

// The 3 x 3 mean colour around column x of the middle row, columns clamped to the row.
TRGB MeanAround(const std::array<std::vector<TRGB>, 3>& Rows, int32_t x)
{
    const int32_t last = static_cast<int32_t>(Rows[1].size()) - 1;
    int32_t sums[3] = {0, 0, 0};
    for (const std::vector<TRGB>& row : Rows)
        for (const int32_t column : {std::max(x - 1, 0), x, std::min(x + 1, last)}) {
            const TRGB& c = row[static_cast<size_t>(column)];
            sums[0] += c.r;
            sums[1] += c.g;
            sums[2] += c.b;
        }
    return CreateRGB(static_cast<uint8_t>(sums[0] / 9), static_cast<uint8_t>(sums[1] / 9),
                     static_cast<uint8_t>(sums[2] / 9));
}

TRGB EqualisedPixel(const TEqualisedLevels& Levels, const TRGB& Pixel, const TRGB& Mean)
{
    const TLevelTable& low = Levels.Low;
    const TLevelTable& high = Levels.High;
    const uint8_t g = GreyLevel(Pixel);
    const uint8_t gm = GreyLevel(Mean);
    if (low[g] == high[g] || gm < low[g])
        return CreateRGB(low[Pixel.r], low[Pixel.g], low[Pixel.b]);
    if (gm > high[g])
        return CreateRGB(high[Pixel.r], high[Pixel.g], high[Pixel.b]);
    return Mean;
}

} // namespace

void _CastColorRange(TCVBitmap& Bitmap, TRGB Lower, TRGB Upper, TRGB NewColor, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const auto within = [](uint8_t v, uint8_t lower, uint8_t upper) { return v >= lower && v <= upper; };
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        if (within(p.r, Lower.r, Upper.r) && within(p.g, Lower.g, Upper.g) && within(p.b, Lower.b, Upper.b))
            p = NewColor;
    });
}

void _Threshold(TCVBitmap& Bitmap, TRGB LowLimit, TRGB HighLimit, TRGB LowValue, TRGB HighValue, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    // Black and white limits mean "no threshold", whatever the values would do to levels 0 and 255.
    if (!IsRGB24(Bitmap) || (EqualRGB(LowLimit, CreateRGB(0, 0, 0)) && EqualRGB(HighLimit, CreateRGB(255, 255, 255))))
        return;
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        for (size_t k = 0; k < 3; ++k) {
            uint8_t& v = Channel(p, k);
            if (v <= Level(LowLimit, k))
                v = Level(LowValue, k);
            if (v > Level(HighLimit, k))
                v = Level(HighValue, k);
        }
    });
}

void _Threshold2(TCVBitmap& Bitmap, int32_t First, int32_t Second, bool Red, bool Green, bool Blue, int32_t x1,
                 int32_t y1, int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const double fa = First == 0 ? 255 : 255.0 / First;
    const double fb = Second == 0 ? 255 : 255.0 / Second;
    TLevelTable table{};
    for (int32_t i = 0; i < 256; ++i) {
        int32_t v = blimit64(qm::TruncToInt32((255 - i) / fa + i));
        if (First < v)
            v = static_cast<uint8_t>(qm::TruncToInt32(v / fb)); // the curve keeps the low byte
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        if (Red)
            p.r = table[p.r];
        if (Green)
            p.g = table[p.g];
        if (Blue)
            p.b = table[p.b];
    });
}

void _HistEqualize(TCVBitmap& Bitmap, TRGB Low, TRGB High, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    for (size_t k = 0; k < 3; ++k)
        Channel(High, k) = std::max<uint8_t>(Level(High, k), 1);
    if (EqualRGB(Low, High))
        return;
    const std::array<TLevelTable, 3> tables = EqualizeTables(Low, High);
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        for (size_t k = 0; k < 3; ++k)
            Channel(p, k) = tables[k][Level(p, k)];
    });
}

void _HistAutoEqualize(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!IsRGB24(Bitmap))
        return;
    const qm::TCVClippedRect rect = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
    TCVBitmap work;
    if (rect.IsEmpty() || !work.Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), cv24RGB) || work.IsEmpty())
        return; // no memory for the results: the picture stays as it was
    const TEqualisedLevels levels = EqualisedLevels(Bitmap);
    const int32_t lastRow = Bitmap.GetHeight() - 1;
    std::array<std::vector<TRGB>, 3> rows;
    for (std::vector<TRGB>& row : rows)
        row.resize(static_cast<size_t>(Bitmap.GetWidth()));
    // The results go to the work picture, so every neighbourhood is read from unprocessed pixels.
    qm::EachRowOfRect(work, rect, OnProgress, Sender, [&](uint8_t* out, int32_t y) {
        CopyRow(Bitmap, std::max(y - 1, 0), rows[0]);
        CopyRow(Bitmap, y, rows[1]);
        CopyRow(Bitmap, std::min(y + 1, lastRow), rows[2]);
        TRGB* const results = reinterpret_cast<TRGB*>(out);
        for (int32_t x = rect.X1; x < rect.X2; ++x)
            results[x] = EqualisedPixel(levels, rows[1][static_cast<size_t>(x)], MeanAround(rows, x));
    });
    work.CopyRectTo(Bitmap, rect.X1, rect.Y1, rect.X1, rect.Y1, rect.Width(), rect.Y2 - rect.Y1);
}
