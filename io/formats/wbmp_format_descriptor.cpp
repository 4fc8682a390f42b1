// Wireless bitmaps as the I/O component loads and saves them: never found by detection, loaded by name or code.
#include "io/formats/format_list.h"

#include "codecs/wbmp/wbmp.h"

namespace qm {

constinit const TCVFormatDescriptor kWBMPFormat{
    .FileType = ioWBMP,
    .CodecName = "wbmp",
    .FullName = "Wireless Bitmap",
    .Extension = "WBMP",
    .CanRead = true,
    .CanWrite = true,
    .Read = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
               bool Preview) { WBMPReadStream(Stream, *Bitmap, Params, Progress, Preview); },
    .Write = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params,
                TProgressRec& Progress) { WBMPWriteStream(Stream, *Bitmap, Params, Progress); },
    .Routes = kRasterRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "wbmp",
    .DPI = {.Check = true, .Adjust = false, .ViewerFromFile = false, .ViewerFromStream = false},
};

} // namespace qm
