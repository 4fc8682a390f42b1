// Colour and alpha casts: a colour or an alpha value painted over the magic wand's region around a seed, and
// alpha values set over a colour box.
#include "processing/tone/colour_balance.h"

#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "core/bitmap/mask.h"
#include "processing/analysis/magic_wand.h"
#include "processing/component/operation_frame.h"

#include <algorithm>
#include <functional>
#include <new>

namespace {

// The wand region around (X, Y) as an 8-bit mask of the picture's size; false when it is empty. No memory for
// the mask or the region raises std::bad_alloc: the cast is not made, which its caller must learn.
bool RegionMask(TCVBitmap& bitmap, int32_t x, int32_t y, int32_t tolerance, TCVMask& mask)
{
    if (!mask.AllocateBits(bitmap.GetWidth(), bitmap.GetHeight(), 8))
        throw std::bad_alloc();
    qm::MarkWandRegion(bitmap, x, y, false, tolerance, mask, 255);
    return !mask.IsEmpty();
}

// Calls Paint(x, y) at every pixel the mask selects, rows of its box from the top, reporting after each row y of
// the box Y1..Y2: trunc((y - Y1) x (100 / (Y2 - Y1 + 1))).
void PaintRegion(const TCVMask& mask, const TCVProgressEvent& onProgress, TObject* sender,
                 const std::function<void(int32_t, int32_t)>& paint)
{
    const double step = 100.0 / (mask.Y2 - mask.Y1 + 1);
    for (int32_t row = mask.Y1; row <= mask.Y2; ++row) {
        const uint8_t* bits = mask.GetScanLine(row);
        for (int32_t column = mask.X1; column <= mask.X2; ++column)
            if (bits[column] != 0)
                paint(column, row);
        if (onProgress)
            onProgress(sender, qm::ProgressPercent(row - mask.Y1, step));
    }
}

// The alpha channel, created when absent, with its full flag recomputed after the writes of Write.
void WriteAlpha(TCVBitmap& bitmap, const std::function<void(TCVBitmap& alpha)>& write)
{
    TCVBitmap* alpha = qm::AlphaChannelOf(bitmap);
    if (alpha == nullptr)
        return;
    write(*alpha);
    alpha->SyncFull();
}

bool Between(uint8_t v, uint8_t low, uint8_t high)
{
    return v >= low && v <= high;
}

} // namespace

void CVCastColor(TCVBitmap& Bitmap, int32_t X, int32_t Y, TRGB Color, int32_t Tolerance,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    TCVMask mask;
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty() || !RegionMask(Bitmap, X, Y, Tolerance, mask))
        return;
    PaintRegion(mask, OnProgress, Sender, [&](int32_t x, int32_t y) { Bitmap.SetPixels_cv24RGB(x, y, Color); });
}

void CVCastAlpha(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t Tolerance, uint8_t Alpha,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    TCVMask mask;
    if (Bitmap.IsEmpty() || !RegionMask(Bitmap, X, Y, Tolerance, mask))
        return;
    WriteAlpha(Bitmap, [&](TCVBitmap& alpha) {
        PaintRegion(mask, OnProgress, Sender, [&](int32_t x, int32_t y) { alpha.SetPixels_cv8(x, y, Alpha); });
    });
}

void _SetTransparentColors(TCVBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TRGB Lower, TRGB Upper,
                           uint8_t Alpha, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.IsEmpty())
        return;
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Bitmap.GetWidth());
    Y2 = std::min(Y2, Bitmap.GetHeight());
    const bool setBits = Lower.r > 0;
    const auto takes = [&](int32_t x, int32_t y) {
        if (format == cv1g)
            return Bitmap.GetPixels_cv1g(x, y) == setBits;
        const TRGB c = Bitmap.GetPixels_cv24RGB(x, y);
        return Between(c.r, Lower.r, Upper.r) && Between(c.g, Lower.g, Upper.g) && Between(c.b, Lower.b, Upper.b);
    };
    WriteAlpha(Bitmap, [&](TCVBitmap& alpha) {
        if ((format != cv24RGB && format != cv1g) || X1 >= X2 || Y1 >= Y2)
            return;
        TProgressRec progress;
        progress.OnProgress = OnProgress;
        progress.Sender = Sender;
        qm::BeginRowProgress(progress, Y1, Y2 - 1);
        for (int32_t y = Y1; y < Y2; ++y) {
            for (int32_t x = X1; x < X2; ++x)
                if (takes(x, y))
                    alpha.SetPixels_cv8(x, y, Alpha);
            qm::ReportRowDone(progress, y, Y1);
        }
    });
}
