// Edge-adaptive sharpening: the unsharp mask applied in proportion to the nearness of an edge.
#include "processing/tone/auto_enhance.h"

#include "core/base/numeric.h"
#include "processing/component/operation_frame.h"
#include "processing/filters/blur.h"
#include "processing/filters/edges.h"
#include "processing/filters/neighbourhood_filters.h"

#include <algorithm>

namespace {

// The edge strength map: 255 far from any edge, falling towards 0 on one. False when the detector refused the
// picture or its arguments.
bool EdgeStrength(TCVBitmap& Bitmap, double Rate, TCVBitmap& Strength)
{
    TProgressRec silent;
    _CVEdgeDetect_ShenCastan(Bitmap, Strength, Rate, 0.9, 7, 0, true, silent);
    if (Strength.GetPixelFormat() != cv1g || Strength.GetWidth() != Bitmap.GetWidth() ||
        Strength.GetHeight() != Bitmap.GetHeight() || !Strength.ConvertToPixelFormat(cv8g))
        return false;
    _CVGBlur(Strength, 4.0);
    return true;
}

} // namespace

void CVAutoSharp(TCVBitmap& Bitmap, int32_t Intensity, double Rate, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty())
        return;
    TCVBitmap strength;
    TCVBitmap result;
    strength.SetLocation(cvMemory);
    result.SetLocation(cvMemory);
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    if (!EdgeStrength(Bitmap, Rate, strength) || !result.Allocate(width, height, cv24RGB))
        return;
    // Every mean reads the picture as it was; the results wait in their own picture until the end.
    qm::TUnsharpWindow window(Bitmap, 2);
    TProgressRec progress{OnProgress, Sender};
    for (int32_t y = 0; y < height; ++y) {
        window.LoadRow(y);
        const uint8_t* edge = strength.GetScanLine(y);
        uint8_t* out = result.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const int64_t amount = qm::RoundToInt32((255 - edge[x]) / 255.0 * Intensity);
            for (size_t c = 0; c < 3; ++c) {
                const int64_t v = window.Value(x, c);
                const double sharpened = static_cast<double>((v - window.Mean(x, c)) * amount) / 10.0;
                out[3 * static_cast<size_t>(x) + c] = qm::TruncToByte(sharpened + static_cast<double>(v));
            }
        }
        qm::ReportPictureRowDone(progress, y, height);
    }
    const auto rowBytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(result.GetScanLine(y), rowBytes, Bitmap.GetScanLine(y));
}
