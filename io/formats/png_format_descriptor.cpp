// PNG as the I/O component loads and saves it: the component's background follows the file's background chunk,
// and an alpha channel is written as the file's alpha.
#include "io/formats/format_list.h"

#include "codecs/params/io_params.h"
#include "codecs/png/png.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "io/formats/alpha_masks.h"

#include <algorithm>
#include <memory>

namespace qm {

namespace {

void PNGRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    ReadPNGStream(Stream, *Bitmap, IOParams, Progress, Preview);
}

void PNGWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    const std::unique_ptr<TCVMask> mask = AlphaAsMask(*Bitmap);
    WritePNGStream(Stream, *Bitmap, IOParams, Progress, mask.get());
}

bool PNGTry(TStream* Stream, TIOFileTypeCode)
{
    return IsPNGStream(Stream);
}

// A file without a background chunk leaves the component's background as it was: the reader finds the current
// one in the parameters and keeps it.
void PNGBackgroundToParams(TCVFormatHost& Host)
{
    Host.Params().PNG_Background = TColor2TRGB(Host.GetReBackground());
}

void PNGBackground(TCVFormatHost& Host)
{
    Host.SetReBackground(TRGB2TColor(Host.Params().PNG_Background));
}

} // namespace

constinit const TCVFormatDescriptor kPNGFormat{
    .FileType = ioPNG,
    .CodecName = "png",
    .FullName = "Portable Network Graphics",
    .Extension = "PNG",
    .DialogPage = {ppPNG},
    .CanRead = true,
    .CanWrite = true,
    .Read = &PNGRead,
    .Write = &PNGWrite,
    .Try = &PNGTry,
    .TryMinSize = 8,
    .Routes = kRasterRoutes,
    .SaveExtensions = "png",
    .BeforeFileLoad = &PNGBackgroundToParams,
    .AfterLoad = &PNGBackground,
    .TypeText = [](const TIOParamsVals& Params) { return std::string(Params.PNG_Interlaced ? " Interlaced" : ""); },
};

} // namespace qm
