// Merge, fill, marks and the pen marker.
#include "processing/effects/drawing_effects.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "processing/component/operation_frame.h"
#include "processing/component/routine_area.h"
#include "processing/resample/stretch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Walks the rows of an area, reporting by the rectangle rule after each.
template <typename RowFn>
void ForEachRow(const qm::TRoutineArea& Area, const TCVProgressEvent& OnProgress, TObject* Sender, RowFn Row)
{
    // BeginRowProgress has to come before the loop, since it gives the record the first and last
    // row that the later reports count by. LastRow is inclusive. A row is also reported when Row
    // returns early, as it does for the unmarked rows of _PaintMark.
    TProgressRec progress{OnProgress, Sender};
    qm::BeginRowProgress(progress, Area.Y1, Area.LastRow);
    for (int32_t y = Area.Y1; y <= Area.LastRow; ++y) {
        Row(y);
        qm::ReportRowDone(progress, y, Area.Y1);
    }
}

void PutRGB(uint8_t* Pixel, TRGB Color)
{
    // A cv24RGB pixel is stored blue first, so the bytes are written one by one in that order.
    Pixel[0] = Color.b;
    Pixel[1] = Color.g;
    Pixel[2] = Color.r;
}

} // namespace

void _Merge(TCVBitmap& Dest, TCVBitmap& Source, int32_t Percent, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            const TCVProgressEvent& OnProgress, TObject* Sender)
{
    qm::TRoutineArea area{};
    if (Dest.GetPixelFormat() != cv24RGB || Source.IsEmpty() || !qm::ClipRoutineArea(Dest, x1, y1, x2, y2, area))
        return;
    // The stretch copies in the source's format, and the blend reads three bytes a pixel.
    TCVBitmap converted;
    TCVBitmap* source = &Source;
    if (Source.GetPixelFormat() != cv24RGB) {
        // The conversion works on a copy, which leaves the caller's Source in its own format. The
        // copy is declared outside this block because source still points to it when the stretch
        // runs.
        converted.Assign(&Source);
        if (!converted.ConvertToPixelFormat(cv24RGB))
            return;
        source = &converted;
    }
    TCVBitmap stretched;
    // LastCol and LastRow are inclusive, hence the + 1: columns 10 to 19 make a width of 10.
    if (!stretched.Allocate(area.LastCol - area.X1 + 1, area.LastRow - area.Y1 + 1, cv24RGB))
        return;
    _CVBmpStretchEx(*source, stretched);
    // Percent is the share Dest keeps. With 30, a dest byte of 200 and a source byte of 100 give
    // 60 + 70 = 130. A Percent beyond 0 .. 100 makes one weight negative, and blimit then limits
    // the sum: 150 with 200 and 20 gives 300 - 10 = 290, stored as 255.
    const double wd = Percent / 100.0;
    const double ws = (100 - static_cast<double>(Percent)) / 100.0;
    ForEachRow(area, OnProgress, Sender, [&](int32_t y) {
        uint8_t* out = Dest.GetRow(y) + static_cast<size_t>(area.X1) * 3;
        // The stretched copy starts at the area's corner, so its rows count from 0 while Dest's
        // count from Y1.
        const uint8_t* in = stretched.GetRow(y - area.Y1);
        const size_t bytes = static_cast<size_t>(area.LastCol - area.X1 + 1) * 3;
        for (size_t i = 0; i < bytes; ++i)
            out[i] = blimit(qm::RoundToInt32(out[i] * wd + in[i] * ws));
    });
}

void _Fill(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRGB Color,
           const TCVProgressEvent& OnProgress, TObject* Sender)
{
    qm::TRoutineArea area{};
    if (!qm::ClipRoutineArea(Bitmap, x1, y1, x2, y2, area))
        return;
    if (Bitmap.GetPixelFormat() == cv24RGB) {
        ForEachRow(area, OnProgress, Sender, [&](int32_t y) {
            uint8_t* row = Bitmap.GetRow(y);
            for (int32_t x = area.X1; x <= area.LastCol; ++x)
                PutRGB(row + static_cast<size_t>(x) * 3, Color);
        });
    } else if (Bitmap.GetPixelFormat() == cv1g) {
        // Only red decides the bit, so pure green clears it just as black does.
        for (int32_t y = area.Y1; y <= area.LastRow; ++y)
            for (int32_t x = area.X1; x <= area.LastCol; ++x)
                Bitmap.SetPixels_cv1g(x, y, Color.r != 0);
    }
}

void _PaintMark(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Step, TRGB Color,
                const TCVProgressEvent& OnProgress, TObject* Sender)
{
    qm::TRoutineArea area{};
    if (Bitmap.GetPixelFormat() != cv24RGB || Step < 0 || !qm::ClipRoutineArea(Bitmap, x1, y1, x2, y2, area))
        return;
    // Step counts the pixels left out between two marks: 2 gives period 3 and marks columns X1, X1
    // + 3, X1 + 6. Step 0 marks every pixel. The sum is taken in 64 bits because the largest Step
    // plus 1 would overflow 32, and the test above keeps -1 from making the period 0.
    const int64_t period = int64_t{Step} + 1;
    ForEachRow(area, OnProgress, Sender, [&](int32_t y) {
        if ((int64_t{y} - area.Y1) % period != 0)
            return;
        uint8_t* row = Bitmap.GetRow(y);
        // x is 64 bits wide so that adding a large period past the last column ends the loop
        // instead of overflowing.
        for (int64_t x = area.X1; x <= area.LastCol; x += period)
            PutRGB(row + static_cast<size_t>(x) * 3, Color);
    });
}

namespace qm {

void PlotPenMarker(TCVBitmap& Bitmap, int32_t x, int32_t y, int32_t Size, TRGB Paint, TRGB Reference, int32_t Tolerance)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty())
        return;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    TCVBitmap* const alpha = Bitmap.GetHasAlphaChannel() ? Bitmap.GetAlphaChannel() : nullptr;
    const auto plot = [&](int32_t px, int32_t py) {
        // Points beyond the border are moved onto it, not dropped, so a pen near the edge also
        // paints along the edge pixels.
        px = std::clamp(px, 0, width - 1);
        py = std::clamp(py, 0, height - 1);
        uint8_t* pixel = Bitmap.GetRow(py) + static_cast<size_t>(px) * 3;
        // The largest channel difference counts: against a reference of 100, 100, 100 the pixel
        // 105, 92, 111 is 11 away and stays as it is at Tolerance 10. A negative Tolerance paints
        // nothing.
        const int32_t distance = std::max(
            {std::abs(pixel[2] - Reference.r), std::abs(pixel[1] - Reference.g), std::abs(pixel[0] - Reference.b)});
        if (distance > Tolerance)
            return;
        PutRGB(pixel, Paint);
        if (alpha != nullptr)
            alpha->SetPixels_cv8(px, py, 255);
    };
    plot(x, y);
    constexpr double twoPi = 2 * std::numbers::pi;
    // Size / 2 drops the remainder: Size 5 draws radii 1 and 2, and Size 1 or less only the
    // centre.
    for (int32_t c = 1; c <= Size / 2; ++c) {
        // About two points per pixel of circumference keep the rounded points close together:
        // radius 3 gives round(18.85) = 19, doubled to 38. Points may fall on the same pixel,
        // which does no harm, as a second hit can only write the same colour again.
        const int64_t n = qm::RoundToInt64(c * twoPi) * 2;
        for (int64_t k = 0; k < n; ++k) {
            const double angle = static_cast<double>(k) * twoPi / static_cast<double>(n);
            plot(qm::RoundToInt32(std::cos(angle) * c + x), qm::RoundToInt32(std::sin(angle) * c + y));
        }
    }
}

} // namespace qm
