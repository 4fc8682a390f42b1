// The 3x3 convolution: three rows of unfiltered input kept aside, so results can be written straight back.
#include "processing/filters/convolution.h"

#include "processing/component/operation_frame.h"
#include "processing/component/routine_area.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

// |S| div d clamped to a byte, for every sum the filter can produce: a table where the sums are few, else the
// division. With d negative the quotient is never positive.
class TResultMap
{
public:
    TResultMap(int64_t Divisor, int64_t MaxAbsSum) : FDivisor(Divisor)
    {
        if (Divisor > 0 && MaxAbsSum <= kTableLimit) {
            FTable.resize(static_cast<size_t>(MaxAbsSum) + 1);
            for (size_t s = 0; s < FTable.size(); ++s)
                FTable[s] = Divide(static_cast<int64_t>(s));
        }
    }

    uint8_t operator()(int64_t Sum) const
    {
        const int64_t magnitude = Sum < 0 ? -Sum : Sum;
        return FTable.empty() ? Divide(magnitude) : FTable[static_cast<size_t>(magnitude)];
    }

private:
    static constexpr int64_t kTableLimit = int64_t{1} << 20;

    uint8_t Divide(int64_t Magnitude) const
    {
        const int64_t q = Magnitude / FDivisor;
        return q <= 0 ? 0 : q >= 255 ? 255 : static_cast<uint8_t>(q);
    }

    int64_t FDivisor;
    std::vector<uint8_t> FTable;
};

// Unfiltered copies of the rows above, at and below the row being filtered. Each row is copied before it is
// written and passed down as the walk moves on, so results go straight back into the picture.
class TRowWindow
{
public:
    using TCopy = std::function<void(std::vector<uint8_t>&, int32_t)>;

    TRowWindow(int32_t y, int32_t Height, TCopy Copy) : FLast(Height - 1), FCopy(std::move(Copy))
    {
        FCopy(FRows[0], std::max(y - 1, 0));
        FCopy(FRows[1], y);
        FCopy(FRows[2], std::min(y + 1, FLast));
    }

    // From row y to row y + 1.
    void Advance(int32_t y)
    {
        std::swap(FRows[0], FRows[1]);
        std::swap(FRows[1], FRows[2]);
        FCopy(FRows[2], std::min(y + 2, FLast));
    }

    const uint8_t* Row(size_t i) const { return FRows[i].data(); }

private:
    int32_t FLast;
    TCopy FCopy;
    std::array<std::vector<uint8_t>, 3> FRows;
};

// Filters one row's area from the unfiltered rows above, at and below it. Each row is laid out with one repeated
// edge pixel either side, so every weight is one pass over the area's bytes; Sum is wide enough for the weights.
template <typename Sum>
void FilterRow(const int64_t (&Weights)[9], const uint8_t* const (&Rows)[3], size_t Channels, size_t Bytes,
               std::vector<Sum>& Sums, const TResultMap& Result, uint8_t* Out)
{
    std::fill_n(Sums.begin(), Bytes, Sum{0});
    for (size_t r = 0; r < 3; ++r)
        for (size_t i = 0; i < 3; ++i) {
            const auto w = static_cast<Sum>(Weights[r * 3 + i]);
            if (w == 0)
                continue;
            const uint8_t* in = Rows[r] + i * Channels;
            for (size_t k = 0; k < Bytes; ++k)
                Sums[k] += w * static_cast<Sum>(in[k]);
        }
    for (size_t k = 0; k < Bytes; ++k)
        Out[k] = Result(Sums[k]);
}

// Convolves the area of a picture of Channels interleaved bytes a pixel.
template <int32_t Channels>
void Convolve(TCVBitmap& Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              TProgressRec* Progress)
{
    qm::TRoutineArea area{};
    if (!qm::ClipRoutineArea(Bitmap, x1, y1, x2, y2, area))
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    // Plain names rather than a structured binding: the row-copy lambda below captures them.
    const int32_t first = area.X1;
    const int32_t top = area.Y1;
    const int32_t lastCol = area.LastCol;
    const int32_t lastRow = area.LastRow;
    int64_t w[9];
    int64_t maxAbsSum = 0;
    for (size_t k = 0; k < 9; ++k) {
        w[k] = Filter.Values[k / 3][k % 3];
        maxAbsSum += (w[k] < 0 ? -w[k] : w[k]) * 255;
    }
    const TResultMap result(Filter.Divisor == 0 ? 1 : Filter.Divisor, maxAbsSum);
    // 32-bit sums give the same results wherever no sum can pass their range.
    const bool narrow = maxAbsSum <= std::numeric_limits<int32_t>::max();
    if (Progress != nullptr)
        qm::BeginRowProgress(*Progress, top, lastRow);

    constexpr auto channels = static_cast<size_t>(Channels);
    const auto bytes = static_cast<size_t>(lastCol - first + 1) * channels;
    // The area's columns with their left and right neighbours, the picture's edge pixel standing in beyond it.
    const auto copyArea = [&](std::vector<uint8_t>& Dest, int32_t Row) {
        const uint8_t* row = Bitmap.GetRow(Row);
        Dest.resize(bytes + 2 * channels);
        std::copy_n(row + static_cast<size_t>(std::max(first - 1, 0)) * channels, channels, Dest.data());
        std::copy_n(row + static_cast<size_t>(first) * channels, bytes, Dest.data() + channels);
        std::copy_n(row + static_cast<size_t>(std::min(lastCol + 1, width - 1)) * channels, channels,
                    Dest.data() + channels + bytes);
        Bitmap.FreeRow(Row);
    };
    TRowWindow window(top, height, copyArea);
    std::vector<int32_t> sums32(narrow ? bytes : 0);
    std::vector<int64_t> sums64(narrow ? 0 : bytes);
    for (int32_t y = top; y <= lastRow; ++y) {
        if (y > top)
            window.Advance(y - 1);
        const uint8_t* const rows[3] = {window.Row(0), window.Row(1), window.Row(2)};
        uint8_t* out = Bitmap.GetRow(y) + static_cast<size_t>(first) * channels;
        if (narrow)
            FilterRow(w, rows, channels, bytes, sums32, result, out);
        else
            FilterRow(w, rows, channels, bytes, sums64, result, out);
        Bitmap.FreeRow(y);
        if (Progress != nullptr)
            qm::ReportRowDone(*Progress, y, top);
    }
}

} // namespace

void _ApplyFilter(TCVBitmap& Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  TProgressRec& Progress)
{
    if (Bitmap.GetPixelFormat() == cv24RGB && !Bitmap.IsEmpty())
        Convolve<3>(Bitmap, Filter, x1, y1, x2, y2, &Progress);
}

void _ApplyFilter8(TCVBitmap& Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (Bitmap.GetPixelFormat() == cv8g && !Bitmap.IsEmpty())
        Convolve<1>(Bitmap, Filter, x1, y1, x2, y2, nullptr);
}
