// Portable bitmaps, grey maps and pixmaps as the I/O component loads and saves them.
#include "io/formats/format_list.h"

#include "codecs/pnm/pnm.h"

namespace qm {

// Hands loads, saves and detection straight to the PNM codec. Both lambdas dereference Bitmap, so
// a picture is needed even when Preview is set, and Try ignores the type code. With both viewer
// DPI flags off, neither file nor stream loads change the view's resolution.
constinit const TCVFormatDescriptor kPXMFormat{
    .FileType = ioPXM,
    .CodecName = "pnm",
    .FullName = "Portable Pixmap, GrayMap, BitMap",
    .Extension = "PXM;PPM;PGM;PBM",
    .CanRead = true,
    .CanWrite = true,
    .Read = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
               bool Preview) { PXMReadStream(Stream, *Bitmap, Params, Progress, Preview); },
    .Write = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params,
                TProgressRec& Progress) { PXMWriteStream(Stream, *Bitmap, Params, Progress); },
    .Try = [](TStream* Stream, TIOFileTypeCode) { return TryPXM(Stream); },
    .Routes = kRasterRoutes,
    .SaveFormats = sf24Or1FileAnd48,
    .SaveExtensions = "pxm;pbm;pgm;ppm",
    .DPI = {.ViewerFromFile = false, .ViewerFromStream = false},
};

} // namespace qm
