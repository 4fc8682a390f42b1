// The 3x3 convolution: three rows of unfiltered input kept aside, so results can be written straight back.
#include "processing/convolution.h"

#include "processing/operation_frame.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One output sample: |S| div d clamped to a byte. With d negative the quotient is never positive.
inline uint8_t FilterResult(int64_t sum, int64_t divisor)
{
    const int64_t q = std::llabs(sum) / divisor;
    return q <= 0 ? 0 : q >= 255 ? 255 : static_cast<uint8_t>(q);
}

// Unfiltered copies of the rows above, at and below the row being filtered. Each row is copied before it is
// written and passed down as the walk moves on, so results go straight back into the picture.
class TRowWindow
{
public:
    TRowWindow(TCVBitmap& Bitmap, int32_t y, int64_t RowBytes)
        : FBitmap(Bitmap), FRowBytes(static_cast<size_t>(RowBytes)), FLast(Bitmap.GetHeight() - 1)
    {
        Copy(FRows[0], std::max(y - 1, 0));
        Copy(FRows[1], y);
        Copy(FRows[2], std::min(y + 1, FLast));
    }

    // From row y to row y + 1.
    void Advance(int32_t y)
    {
        std::swap(FRows[0], FRows[1]);
        std::swap(FRows[1], FRows[2]);
        Copy(FRows[2], std::min(y + 2, FLast));
    }

    const uint8_t* Row(size_t i) const { return FRows[i].data(); }

private:
    void Copy(std::vector<uint8_t>& Dest, int32_t Row)
    {
        Dest.resize(FRowBytes);
        std::memcpy(Dest.data(), FBitmap.GetRow(Row), FRowBytes);
        FBitmap.FreeRow(Row);
    }

    TCVBitmap& FBitmap;
    size_t FRowBytes;
    int32_t FLast;
    std::array<std::vector<uint8_t>, 3> FRows;
};

// Convolves the area of a picture of Channels interleaved bytes a pixel.
template <int32_t Channels>
void Convolve(TCVBitmap& Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              TProgressRec* Progress)
{
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    const int32_t lastCol = std::min(x2, width) - 1;
    const int32_t lastRow = std::min(y2, height) - 1;
    if (x1 > lastCol || y1 > lastRow)
        return;
    const int64_t divisor = Filter.Divisor == 0 ? 1 : Filter.Divisor;
    int64_t w[9];
    for (size_t k = 0; k < 9; ++k)
        w[k] = Filter.Values[k / 3][k % 3];
    if (Progress != nullptr)
        qm::BeginRowProgress(*Progress, y1, lastRow);
    TRowWindow window(Bitmap, y1, int64_t{width} * Channels);
    for (int32_t y = y1; y <= lastRow; ++y) {
        if (y > y1)
            window.Advance(y - 1);
        const uint8_t* rows[3] = {window.Row(0), window.Row(1), window.Row(2)};
        uint8_t* out = Bitmap.GetRow(y);
        for (int32_t x = x1; x <= lastCol; ++x) {
            const size_t cols[3] = {static_cast<size_t>(std::max(x - 1, 0)) * Channels,
                                    static_cast<size_t>(x) * Channels,
                                    static_cast<size_t>(std::min(x + 1, width - 1)) * Channels};
            for (size_t c = 0; c < Channels; ++c) {
                int64_t sum = 0;
                for (size_t r = 0; r < 3; ++r)
                    for (size_t i = 0; i < 3; ++i)
                        sum += w[r * 3 + i] * rows[r][cols[i] + c];
                out[static_cast<size_t>(x) * Channels + c] = FilterResult(sum, divisor);
            }
        }
        Bitmap.FreeRow(y);
        if (Progress != nullptr)
            qm::ReportRowDone(*Progress, y, y1);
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
