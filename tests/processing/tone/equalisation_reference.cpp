// The earlier automatic equalisation: three out-of-line grey calls a pixel and a whole work picture copied back.
#include "equalisation_reference.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/analysis/statistics.h"
#include "processing/component/rect_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace qm::test::reference {
namespace {

using TLevelTable = std::array<uint8_t, 256>;

// The library grey as a level: weights a program sets to sum past 100 would reach beyond 255.
uint8_t GreyLevel(const TRGB& c)
{
    return blimit64(LibraryGrey(c));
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

void HistAutoEqualize(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty())
        return;
    const TCVClippedRect rect = ClipToPicture(Bitmap, x1, y1, x2, y2);
    TCVBitmap work;
    if (rect.IsEmpty() || !work.Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), cv24RGB) || work.IsEmpty())
        return; // no memory for the results: the picture stays as it was
    const TEqualisedLevels levels = EqualisedLevels(Bitmap);
    const int32_t lastRow = Bitmap.GetHeight() - 1;
    std::array<std::vector<TRGB>, 3> rows;
    for (std::vector<TRGB>& row : rows)
        row.resize(static_cast<size_t>(Bitmap.GetWidth()));
    // The results go to the work picture, so every neighbourhood is read from unprocessed pixels.
    EachRowOfRect(work, rect, OnProgress, Sender, [&](uint8_t* out, int32_t y) {
        CopyRow(Bitmap, std::max(y - 1, 0), rows[0]);
        CopyRow(Bitmap, y, rows[1]);
        CopyRow(Bitmap, std::min(y + 1, lastRow), rows[2]);
        TRGB* const results = reinterpret_cast<TRGB*>(out);
        for (int32_t x = rect.X1; x < rect.X2; ++x)
            results[x] = EqualisedPixel(levels, rows[1][static_cast<size_t>(x)], MeanAround(rows, x));
    });
    work.CopyRectTo(Bitmap, rect.X1, rect.Y1, rect.X1, rect.Y1, rect.Width(), rect.Y2 - rect.Y1);
}

} // namespace qm::test::reference
