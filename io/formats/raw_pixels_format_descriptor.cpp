// Headerless pixel data: loaded and saved by explicit code only, never detected; its whole layout, resolution
// included, comes from the parameters, and a load reads into the picture the caller prepared.
#include "io/formats/format_list.h"

#include "codecs/raw_pixels/raw_pixels.h"

namespace qm {

constinit const TCVFormatDescriptor kBMPRAWFormat{
    .FileType = ioBMPRAW,
    .CodecName = "raw_pixels",
    .Registered = false,
    .CanRead = true,
    .CanWrite = true,
    .Read = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
               bool) { CVRealRAWReadStream(Stream, *Bitmap, Params, Progress); },
    .Write = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params,
                TProgressRec& Progress) { CVRealRAWWriteStream(Stream, *Bitmap, Params, Progress); },
    .Routes = {.LoadsFile = true,
               .LoadsStream = false,
               .LoadsStreamByCode = true,
               .SavesStream = false,
               .ReadsParams = false},
    .DPI = {false, false, false, false},
    .KeepsPicture = [](TCVFormatHost&) { return true; },
};

} // namespace qm
