// The built-in codecs as the registry calls them.
#include "io/builtin_codecs.h"

#include "codecs/bmp.h"
#include "codecs/gif.h"
#include "codecs/gif_compose.h"
#include "codecs/jpeg.h"
#include "codecs/png.h"
#include "codecs/io_params.h"
#include "core/bitmap.h"
#include "core/mask.h"
#include "io/jpeg_metadata.h"

#include <algorithm>
#include <memory>

namespace qm {

namespace {

// A reader that hands back a selection mask: the mask becomes the picture's alpha channel.
void TakeMaskAsAlpha(TCVBitmap& Bitmap, std::unique_ptr<TCVMask>& Mask)
{
    if (Mask)
        Bitmap.GetAlphaChannel()->CopyFromTCVMask(Mask.get());
    // The pointer came in by reference, so this frees the caller's own mask, which must not be
    // used afterwards.
    Mask.reset();
}

// The alpha channel as an 8-bit mask of the picture's size, for writers that take their transparency that way.
std::unique_ptr<TCVMask> AlphaAsMask(TCVBitmap& Bitmap)
{
    // A picture without an alpha channel gives null, which PNGWrite passes on to its writer as the
    // mask.
    if (!Bitmap.GetHasAlphaChannel())
        return nullptr;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    auto mask = std::make_unique<TCVMask>();
    if (!mask->AllocateBits(Bitmap.GetWidth(), Bitmap.GetHeight(), 8))
        return nullptr;
    // Copies Width elements a row, so the two bitmaps may differ in row padding: for a picture 5
    // wide, 5 elements are taken from each row. The alpha channel must have at least the picture's
    // width and height.
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        std::copy_n(alpha.GetScanLine(y), Bitmap.GetWidth(), mask->GetScanLine(y));
    mask->SyncFull();
    return mask;
}

} // namespace

void BMPRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    std::unique_ptr<TCVMask> mask;
    // The last argument is the option negated, while BMPWrite passes it as it stands: with
    // BMP_HandleTransparency true the reader gets false and the writer true.
    BMPReadStream(Stream, *Bitmap, 0, IOParams, Progress, Preview, false, mask, !IOParams.BMP_HandleTransparency);
    TakeMaskAsAlpha(*Bitmap, mask);
}

void BMPWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    BMPWriteStream(Stream, *Bitmap, IOParams, Progress, IOParams.BMP_HandleTransparency);
}

void GIFRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    if (Preview) {
        // Both locals only satisfy the reader's signature. The frame count and any mask are
        // dropped on return, so unlike BMPRead this path does not turn a mask into alpha.
        std::unique_ptr<TCVMask> mask;
        int32_t frames = 0;
        ReadGIFStream(Stream, *Bitmap, frames, IOParams, Progress, true, mask, true);
        return;
    }
    CVComposeGIFFrames(Stream, *Bitmap, IOParams, Progress, {});
}

void GIFWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    WriteGIFStream(Stream, *Bitmap, IOParams, Progress);
}

void JPEGRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    ReadJPegStream(Stream, nullptr, *Bitmap, IOParams, Progress, Preview, false, true, false, true, true, -1,
                   IOParams.IsNativePixelFormat);
}

void JPEGWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    // Every save through the component writes the metadata as the parameters hold it now.
    PrepareJpegSaveMarkers(IOParams);
    WriteJPegStream(Stream, *Bitmap, IOParams, Progress);
}

bool JPEGTry(TStream* Stream, TIOFileTypeCode)
{
    // Zero counts as a match and only a negative result as none, so the number must not be used as
    // a truth value.
    return JpegTryStream(Stream) >= 0;
}

void PNGRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    ReadPNGStream(Stream, *Bitmap, IOParams, Progress, Preview);
}

void PNGWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    // The mask is a copy that lives until the function returns, so the raw pointer below stays
    // valid for the whole write.
    const std::unique_ptr<TCVMask> mask = AlphaAsMask(*Bitmap);
    WritePNGStream(Stream, *Bitmap, IOParams, Progress, mask.get());
}

bool PNGTry(TStream* Stream, TIOFileTypeCode)
{
    return IsPNGStream(Stream);
}

} // namespace qm
