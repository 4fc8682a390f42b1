// Unsharp sharpening with a square neighbourhood that leaves out the pixel's own row and column.
#include "processing/neighbourhood_filters.h"

#include "processing/operation_frame.h"
#include "processing/routine_area.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using TChannelSums = std::array<int64_t, 3>;

// Running sums over one row: Prefix[i] holds the sums of the entries before i.
void PrefixSums(const std::vector<TChannelSums>& Values, std::vector<TChannelSums>& Prefix)
{
    // One entry longer than Values, so the sum over entries a to b inclusive is Prefix[b + 1] -
    // Prefix[a], with no special case for a = 0. The assign also clears what the row before left
    // in the reused buffer.
    Prefix.assign(Values.size() + 1, TChannelSums{});
    for (size_t i = 0; i < Values.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            Prefix[i + 1][c] = Prefix[i][c] + Values[i][c];
}

} // namespace

// Moves each channel value v away from the mean of its window by Intensity tenths of the
// difference: with v = 120, a mean of 100 and Intensity 5, the result is 120 + 20 x 0.5 = 130.
void _Sharpen(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Intensity,
              int32_t Neighbourhood, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    qm::TRoutineArea area{};
    if (Bitmap.GetPixelFormat() != cv24RGB || !qm::ClipRoutineArea(Bitmap, x1, y1, x2, y2, area))
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    x1 = area.X1;
    y1 = area.Y1;
    const int32_t lastCol = area.LastCol;
    const int32_t lastRow = area.LastRow;
    // A window wider than the picture is clipped to it all the same; the bound keeps x + h in range.
    const int32_t h = std::clamp(Neighbourhood / 2, 0, std::max(width, height));
    const double k = Intensity / 10.0;
    const auto columns = static_cast<size_t>(lastCol - x1 + 1);
    // Results wait here until the last row is done, because the windows of later rows still read
    // the unsharpened values of earlier ones.
    std::vector<uint8_t> result(columns * 3 * static_cast<size_t>(lastRow - y1 + 1));
    // These span the full picture width, not just the area's columns, since a window near the
    // area's border reaches past it.
    std::vector<TChannelSums> columnSums(static_cast<size_t>(width));
    std::vector<TChannelSums> rowValues(static_cast<size_t>(width));
    std::vector<TChannelSums> columnPrefix;
    std::vector<TChannelSums> rowPrefix;
    TProgressRec progress{OnProgress, Sender};
    qm::BeginRowProgress(progress, y1, lastRow);
    for (int32_t y = y1; y <= lastRow; ++y) {
        const int32_t e = std::max(0, y - h);
        const int32_t f = std::min(height - 1, y + h);
        // Rebuilt for every row; the prefix sums then make the cost of a pixel independent of the
        // window's size.
        std::fill(columnSums.begin(), columnSums.end(), TChannelSums{});
        for (int32_t r = e; r <= f; ++r) {
            const uint8_t* row = Bitmap.GetRow(r);
            for (size_t x = 0; x < columnSums.size(); ++x)
                for (size_t c = 0; c < 3; ++c)
                    columnSums[x][c] += row[x * 3 + c];
            if (r == y)
                for (size_t x = 0; x < rowValues.size(); ++x)
                    for (size_t c = 0; c < 3; ++c)
                        rowValues[x][c] = row[x * 3 + c];
            Bitmap.FreeRow(r);
        }
        PrefixSums(columnSums, columnPrefix);
        PrefixSums(rowValues, rowPrefix);
        uint8_t* out = result.data() + static_cast<size_t>(y - y1) * columns * 3;
        for (int32_t x = x1; x <= lastCol; ++x) {
            const auto a = static_cast<size_t>(std::max(0, x - h));
            const auto b = static_cast<size_t>(std::min(width - 1, x + h));
            // Both factors are one less than the window's sides, which leaves out the pixel's row
            // and column: 2 x 2 = 4 for a full 3 x 3 window, 1 x 1 = 1 at a picture corner.
            const int64_t count = int64_t(b - a) * (f - e);
            const auto xi = static_cast<size_t>(x);
            for (size_t c = 0; c < 3; ++c) {
                // The window less its row y and its column x; the centre was taken away twice.
                const int64_t sum = columnPrefix[b + 1][c] - columnPrefix[a][c] - (rowPrefix[b + 1][c] - rowPrefix[a][c]) -
                                    columnSums[xi][c] + rowValues[xi][c];
                // The count is 0 when h is 0 or the picture is a single row or column; the test
                // keeps the division defined.
                const int64_t mean = count == 0 ? 0 : sum / count;
                const int64_t v = rowValues[xi][c];
                out[(xi - static_cast<size_t>(x1)) * 3 + c] = qm::TruncToByte(static_cast<double>(v - mean) * k + static_cast<double>(v));
            }
        }
        qm::ReportRowDone(progress, y, y1);
    }
    for (int32_t y = y1; y <= lastRow; ++y) {
        std::copy_n(result.data() + static_cast<size_t>(y - y1) * columns * 3, columns * 3,
                    Bitmap.GetRow(y) + static_cast<size_t>(x1) * 3);
        Bitmap.FreeRow(y);
    }
}
