// The Sobel gradient magnitude of a picture of any format.
#include "core/bitmap/bitmap.h"
#include "processing/component/operation_frame.h"
#include "processing/component/rect_rows.h"
#include "processing/filters/edges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

bool CVSobel(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    if (Bitmap.IsEmpty())
        return true;
    TCVBitmap grey;
    if (!grey.Allocate(w, h, cv8g) || !grey.CopyAndConvertFormat(Bitmap))
        return false;
    // The gradient is made apart and takes the picture's place at the end.
    const int32_t channels = Bitmap.GetLocation() == cvTBitmap ? 3 : 1;
    TCVBitmap result;
    if (!result.Allocate(w, h, channels == 3 ? cv24RGB : cv8g))
        return false;
    result.Fill(0);
    // The grey rows in memory, so that three of them can be read at once wherever the copy is held.
    std::vector<uint8_t> g(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        std::memcpy(&g[static_cast<size_t>(y) * w], grey.GetRow(y), static_cast<size_t>(w));
        grey.FreeRow(y);
    }
    const auto at = [&](int32_t y, int32_t x) { return static_cast<int32_t>(g[static_cast<size_t>(y) * w + x]); };
    TProgressRec progress = qm::ProgressPair(OnProgress, Sender);
    for (int32_t y = 1; y < h - 1; ++y) {
        uint8_t* const row = result.GetRow(y);
        for (int32_t x = 1; x < w - 1; ++x) {
            const int32_t fx = at(y - 1, x + 1) + 2 * at(y, x + 1) + at(y + 1, x + 1) - at(y - 1, x - 1) -
                               2 * at(y, x - 1) - at(y + 1, x - 1);
            const int32_t fy = at(y + 1, x - 1) + 2 * at(y + 1, x) + at(y + 1, x + 1) - at(y - 1, x - 1) -
                               2 * at(y - 1, x) - at(y - 1, x + 1);
            const auto v = static_cast<uint8_t>(
                std::min(static_cast<int32_t>(std::sqrt(static_cast<double>(fx * fx + fy * fy)) / 4), 255));
            std::memset(row + static_cast<size_t>(x) * channels, v, static_cast<size_t>(channels));
        }
        qm::ReportPictureRowDone(progress, y, h);
    }
    if (!Bitmap.MoveImageFrom(result))
        return false;
    Bitmap.RemoveAlphaChannel(false, 0); // the gradient has no transparency
    return true;
}
