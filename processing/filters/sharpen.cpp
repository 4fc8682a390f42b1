// Unsharp sharpening with a square neighbourhood that leaves out the pixel's own row and column.
#include "processing/filters/neighbourhood_filters.h"

#include "processing/component/operation_frame.h"
#include "processing/component/routine_area.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using TChannelSums = std::array<int64_t, 3>;

// Running sums over one row: Prefix[i] holds the sums of the entries before i.
void PrefixSums(const std::vector<TChannelSums>& Values, std::vector<TChannelSums>& Prefix)
{
    Prefix.assign(Values.size() + 1, TChannelSums{});
    for (size_t i = 0; i < Values.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            Prefix[i + 1][c] = Prefix[i][c] + Values[i][c];
}

} // namespace

namespace qm {

TUnsharpWindow::TUnsharpWindow(TCVBitmap& Bitmap, int32_t HalfWidth)
    : FBitmap(Bitmap), FHalfWidth(HalfWidth), FColumns(static_cast<size_t>(Bitmap.GetWidth())),
      FRow(static_cast<size_t>(Bitmap.GetWidth()))
{
}

void TUnsharpWindow::AddRow(int32_t r, int64_t Sign)
{
    const uint8_t* row = FBitmap.GetRow(r);
    for (size_t x = 0; x < FColumns.size(); ++x)
        for (size_t c = 0; c < 3; ++c)
            FColumns[x][c] += Sign * row[x * 3 + c];
    FBitmap.FreeRow(r);
}

void TUnsharpWindow::LoadRow(int32_t y)
{
    const int32_t first = std::max(0, y - FHalfWidth);
    const int32_t last = std::min(FBitmap.GetHeight() - 1, y + FHalfWidth);
    // Row after row the window slides: the rows it leaves are taken out of the column sums and the rows it
    // reaches added, so that a row costs the same whatever the neighbourhood. Any other step sums it afresh.
    if (FFirstRow <= FLastRow && first >= FFirstRow && first <= FLastRow + 1 && last >= FLastRow) {
        for (int32_t r = FFirstRow; r < first; ++r)
            AddRow(r, -1);
        for (int32_t r = std::max(FLastRow + 1, first); r <= last; ++r)
            AddRow(r, 1);
    } else {
        std::fill(FColumns.begin(), FColumns.end(), TChannelSums{});
        for (int32_t r = first; r <= last; ++r)
            AddRow(r, 1);
    }
    FFirstRow = first;
    FLastRow = last;
    const uint8_t* row = FBitmap.GetRow(y);
    for (size_t x = 0; x < FRow.size(); ++x)
        for (size_t c = 0; c < 3; ++c)
            FRow[x][c] = row[x * 3 + c];
    FBitmap.FreeRow(y);
    PrefixSums(FColumns, FColumnPrefix);
    PrefixSums(FRow, FRowPrefix);
}

int64_t TUnsharpWindow::Mean(int32_t x, size_t c) const
{
    const auto a = static_cast<size_t>(std::max(0, x - FHalfWidth));
    const auto b = static_cast<size_t>(std::min(static_cast<int32_t>(FColumns.size()) - 1, x + FHalfWidth));
    const int64_t count = static_cast<int64_t>(b - a) * (FLastRow - FFirstRow);
    if (count == 0)
        return 0;
    const auto xi = static_cast<size_t>(x);
    // The window less its row and its column; the centre was taken away twice.
    const int64_t sum = FColumnPrefix[b + 1][c] - FColumnPrefix[a][c] - (FRowPrefix[b + 1][c] - FRowPrefix[a][c]) -
                        FColumns[xi][c] + FRow[xi][c];
    return sum / count;
}

} // namespace qm

void _Sharpen(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Intensity,
              int32_t Neighbourhood, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    qm::TRoutineArea area{};
    if (Bitmap.GetPixelFormat() != cv24RGB || !qm::ClipRoutineArea(Bitmap, x1, y1, x2, y2, area))
        return;
    x1 = area.X1;
    y1 = area.Y1;
    const int32_t lastCol = area.LastCol;
    const int32_t lastRow = area.LastRow;
    // A window wider than the picture is clipped to it all the same; the bound keeps x + h in range.
    const int32_t h = std::clamp(Neighbourhood / 2, 0, std::max(Bitmap.GetWidth(), Bitmap.GetHeight()));
    const double k = Intensity / 10.0;
    const auto columns = static_cast<size_t>(lastCol - x1 + 1);
    std::vector<uint8_t> result(columns * 3 * static_cast<size_t>(lastRow - y1 + 1));
    qm::TUnsharpWindow window(Bitmap, h);
    TProgressRec progress{OnProgress, Sender};
    qm::BeginRowProgress(progress, y1, lastRow);
    for (int32_t y = y1; y <= lastRow; ++y) {
        window.LoadRow(y);
        uint8_t* out = result.data() + static_cast<size_t>(y - y1) * columns * 3;
        for (int32_t x = x1; x <= lastCol; ++x)
            for (size_t c = 0; c < 3; ++c) {
                const int64_t v = window.Value(x, c);
                out[static_cast<size_t>(x - x1) * 3 + c] =
                    qm::TruncToByte(static_cast<double>(v - window.Mean(x, c)) * k + static_cast<double>(v));
            }
        qm::ReportRowDone(progress, y, y1);
    }
    for (int32_t y = y1; y <= lastRow; ++y) {
        std::copy_n(result.data() + static_cast<size_t>(y - y1) * columns * 3, columns * 3,
                    Bitmap.GetRow(y) + static_cast<size_t>(x1) * 3);
        Bitmap.FreeRow(y);
    }
}
