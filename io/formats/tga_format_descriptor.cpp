// Targa as the I/O component loads and saves it: the file's alpha becomes the picture's alpha channel, an alpha
// channel is saved as the file's alpha, and stream loads leave the view's resolution alone.
#include "io/formats/format_list.h"

#include "codecs/params/io_params.h"
#include "codecs/tga/tga.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "io/formats/alpha_masks.h"

#include <memory>

namespace qm {

namespace {

// A parameters-only read ignores the alpha; a load takes it as the picture's alpha channel.
void TGARead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    std::unique_ptr<TCVMask> mask;
    ReadTGAStream(Stream, *Bitmap, IOParams, Progress, Preview, mask, Preview);
    TakeMaskAsAlpha(*Bitmap, mask);
}

void TGAWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    const std::unique_ptr<TCVMask> mask = AlphaAsMask(*Bitmap);
    WriteTGAStream(Stream, *Bitmap, IOParams, Progress, mask.get());
}

} // namespace

constinit const TCVFormatDescriptor kTGAFormat{
    .FileType = ioTGA,
    .CodecName = "tga",
    .FullName = "Targa Bitmap",
    // "WIN" is among the save extensions; a file saved that way must load by its name too.
    .Extension = "TGA;TARGA;VDA;ICB;VST;PIX;WIN",
    .DialogPage = {ppTGA},
    .CanRead = true,
    .CanWrite = true,
    .Read = &TGARead,
    .Write = &TGAWrite,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return TryTGA(Stream); },
    .Routes = kRasterRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "tga;targa;vda;icb;vst;win",
    .DPI = {.ViewerFromStream = false},
    .TypeText =
        [](const TIOParamsVals& Params) {
            return std::string(Params.TGA_Compressed ? " Compressed" : " Uncompressed");
        },
};

} // namespace qm
