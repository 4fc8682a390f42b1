// The processing component's colour reductions: each works on the whole picture.
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"

#include "processing/convert/black_white.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"

#include <new>

namespace {

// Below 3 colours the picture becomes black and white by the dither method; up to the limit it takes the
// quantiser's colours (handed to Palette when it has room); above the limit nothing changes.
void ReduceColours(TCVBitmap& Bitmap, int32_t NColors, std::span<TRGB> Palette, TCVDitherMethod Dither,
                   TProgressRec& Progress)
{
    if (NColors < 3) {
        if (Dither == cvThreshold)
            _ConvertToBWThreshold(Bitmap, -1, Progress); // the grey of the mean colour
        else
            _ConvertToBWOrdered(Bitmap, Progress);
    } else if (NColors <= kMaxReductionColours) {
        _ConvertToEx(Bitmap, NColors, Palette, Progress.OnProgress, Progress.Sender);
    }
}

} // namespace

void TCorvaneProc::ConvertTo(int32_t NColors, TCVDitherMethod Dither)
{
    AsOneCall([&] {
        RunOnWholePicture(
            kConvertToFormats, "ConvertTo " + IntToStr(NColors),
            [=](TCVBitmap& Bitmap, TProgressRec& Progress) { ReduceColours(Bitmap, NColors, {}, Dither, Progress); });
    });
}

void TCorvaneProc::ConvertToPalette(int32_t NColors, std::span<TRGB> Palette, TCVDitherMethod Dither)
{
    AsOneCall([&] {
        if (NColors == 0)
            return;
        RunOnWholePicture(kConvertToFormats, "ConvertToPalette", [=](TCVBitmap& Bitmap, TProgressRec& Progress) {
            ReduceColours(Bitmap, NColors, Palette, Dither, Progress);
            if (NColors < 3 && Palette.size() >= 2) {
                Palette[0] = TRGB{0, 0, 0};
                Palette[1] = TRGB{255, 255, 255};
            }
        });
    });
}

void TCorvaneProc::CalcImagePalette(std::span<TRGB> Palette, int32_t MaxColors)
{
    AsOneCall([&] {
        if (MakeConsistentBitmap(kConvertToFormats) && GetCVBitmap()->GetPixelFormat() == cv24RGB)
            TCVQuantizer quantizer(*GetCVBitmap(), Palette, MaxColors); // its construction fills the palette
    });
}

void TCorvaneProc::ConvertTo24Bit()
{
    AsOneCall([&] {
        // Only a one-bit picture expands; anything else is left as it is, without an undo entry.
        if (GetAttachedBitmap() != nullptr && GetAttachedBitmap()->GetPixelFormat() != pf1bit)
            return;
        if (GetAttachedBitmap() == nullptr && GetCVBitmap() != nullptr && GetCVBitmap()->GetPixelFormat() != cv1g)
            return;
        RunOnWholePicture(kConvertTo24BitFormats, "ConvertTo24Bit", [](TCVBitmap& Bitmap, TProgressRec& Progress) {
            TCVBitmap original;
            if (!original.AssignImage(Bitmap) || original.IsEmpty())
                throw std::bad_alloc();
            _Conv1to24Ex(original, Bitmap, Progress);
            if (Bitmap.GetPixelFormat() != cv24RGB)
                throw std::bad_alloc(); // no memory for the expanded picture
        });
    });
}
