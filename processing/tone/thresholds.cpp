// Thresholds and equalisation on cv24RGB pictures.
#include "processing/tone/thresholds.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/component/rect_rows.h"

#include <algorithm>
#include <array>

namespace {

using TLevelTable = std::array<uint8_t, 256>;

bool HasThresholdFormat(TCVBitmap& Bitmap)
{
    return kThresholdFormats.Contains(Bitmap.GetPixelFormat()) && !Bitmap.IsEmpty();
}

// Levels stretched from Low up and scaled by High, per channel; High already raised to at least 1.
std::array<TLevelTable, 3> EqualizeTables(TRGB Low, TRGB High)
{
    std::array<TLevelTable, 3> tables{};
    for (size_t k = 0; k < 3; ++k) {
        const int32_t low = RGBChannel(Low, k);
        const double d = low == 255 ? 1 : 255 - low;
        const double high = RGBChannel(High, k);
        for (int32_t i = 0; i < 256; ++i) {
            const uint8_t first = blimit64(qm::RoundToInt32((i - low) / d * 255));
            tables[k][static_cast<size_t>(i)] = blimit64(qm::RoundToInt32(first / high * 255));
        }
    }
    return tables;
}

} // namespace

void _CastColorRange(TCVBitmap& Bitmap, TRGB Lower, TRGB Upper, TRGB NewColor, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!HasThresholdFormat(Bitmap))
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
    if (!HasThresholdFormat(Bitmap) ||
        (EqualRGB(LowLimit, CreateRGB(0, 0, 0)) && EqualRGB(HighLimit, CreateRGB(255, 255, 255))))
        return;
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        for (size_t k = 0; k < 3; ++k) {
            uint8_t& v = RGBChannel(p, k);
            if (v <= RGBChannel(LowLimit, k))
                v = RGBChannel(LowValue, k);
            if (v > RGBChannel(HighLimit, k))
                v = RGBChannel(HighValue, k);
        }
    });
}

void _Threshold2(TCVBitmap& Bitmap, int32_t First, int32_t Second, bool Red, bool Green, bool Blue, int32_t x1,
                 int32_t y1, int32_t x2, int32_t y2, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!HasThresholdFormat(Bitmap))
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
    if (!HasThresholdFormat(Bitmap))
        return;
    for (size_t k = 0; k < 3; ++k)
        RGBChannel(High, k) = std::max<uint8_t>(RGBChannel(High, k), 1);
    if (EqualRGB(Low, High))
        return;
    const std::array<TLevelTable, 3> tables = EqualizeTables(Low, High);
    qm::EachRGBOfRect(Bitmap, qm::ClipToPicture(Bitmap, x1, y1, x2, y2), OnProgress, Sender, [&](TRGB& p) {
        for (size_t k = 0; k < 3; ++k)
            RGBChannel(p, k) = tables[k][RGBChannel(p, k)];
    });
}
