// The processing component's edge detectors and deinterlacer. None of them consults the selection.
#include "core/bitmap/bitmap.h"
#include "platform/gfx/beep.h"
#include "processing/component/corvane_proc.h"
#include "processing/filters/edges.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each odd row, counted from the bottom, takes the values of the row below it: one field replaces the other.
void DiscardField(TCVBitmap& Bitmap)
{
    const auto bytes = static_cast<size_t>(Bitmap.GetRowLen());
    std::vector<uint8_t> row(bytes);
    for (int32_t n = Bitmap.GetHeight() - 1; n > 1; n -= 2) {
        std::memcpy(row.data(), Bitmap.GetRow(n), bytes);
        Bitmap.FreeRow(n);
        std::memcpy(Bitmap.GetRow(n - 1), row.data(), bytes);
        Bitmap.FreeRow(n - 1);
    }
}

// The mean grey difference between each even row and the odd row after it, over the whole picture's area.
double FieldDifference(TCVBitmap& Bitmap)
{
    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    if (w == 0 || h == 0)
        return 0.0;
    std::vector<int32_t> upper(static_cast<size_t>(w));
    int64_t sum = 0;
    for (int32_t i = 0; i < h - 2; i += 2) {
        const TRGB* const first = reinterpret_cast<const TRGB*>(Bitmap.GetRow(i));
        for (int32_t x = 0; x < w; ++x)
            upper[static_cast<size_t>(x)] = qm::LibraryGrey(first[x]);
        Bitmap.FreeRow(i);
        const TRGB* const second = reinterpret_cast<const TRGB*>(Bitmap.GetRow(i + 1));
        for (int32_t x = 0; x < w; ++x)
            sum += std::abs(upper[static_cast<size_t>(x)] - qm::LibraryGrey(second[x]));
        Bitmap.FreeRow(i + 1);
    }
    return static_cast<double>(sum) / (static_cast<double>(w) * h);
}

// Above this mean difference between the fields a frame counts as interlaced.
constexpr double kInterlacedDifference = 5.0;

} // namespace

bool TCorvaneProc::EdgeDetect_ShenCastan(double Ratio, double Smoothing, int32_t WinSize, int32_t Thinning,
                                         bool Hysteresis)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("EdgeDetect_ShenCastan", Ratio, Smoothing, WinSize, Thinning))
            return false;
        return RunOnWholePicture(kShenCastanFormats, "EdgeDetect", [=](TCVBitmap& Picture, TProgressRec& Progress) {
            _CVEdgeDetect_ShenCastan(Picture, Picture, Ratio, Smoothing, WinSize, Thinning, Hysteresis, Progress);
        });
    });
}

bool TCorvaneProc::EdgeDetect_Sobel()
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!MakeConsistentBitmap(TCVPixelFormatSet{}))
            return false;
        if (FAutoUndo)
            SaveUndoCaptioned("Sobel", cvuImage);
        if (!CVSobel(*Target(), OnProgress, this))
            FAborting = true;
        Update();
        return true;
    });
}

bool TCorvaneProc::Deinterlace(TCVDeinterlaceMode Mode)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!MakeConsistentBitmap(kDeinterlaceFormats))
            return false;
        if (FAutoUndo)
            SaveUndoCaptioned("Deinterlace", cvuImage);
        if (Mode == cvdDiscard)
            DiscardField(*Target());
        else if (FieldDifference(*Target()) > kInterlacedDifference)
            Deinterlace(cvdDiscard);
        else
            MessageBeep(0);
        Update();
        return true;
    });
}
