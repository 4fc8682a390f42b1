// Icons and cursors as the I/O component loads and saves them: a picture's transparency becomes the alpha
// channel; a save writes the leading sizes of ICO_Sizes at the depths of ICO_BitCount.
#include "io/formats/format_list.h"

#include "codecs/ico/ico.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"

#include <memory>

namespace qm {

namespace {

using TIconReader = void (*)(TStream*, TCVBitmap&, TIOParamsVals&, bool, TProgressRec&, std::unique_ptr<TCVMask>&,
                             bool);

// A load reads the alpha mask into the alpha channel; a parameters-only read ignores it.
template <TIconReader Reader>
void ReadWithAlpha(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    std::unique_ptr<TCVMask> mask;
    Reader(Stream, *Bitmap, IOParams, Preview, Progress, mask, Preview);
    if (mask && !Preview)
        Bitmap->GetAlphaChannel()->CopyFromTCVMask(mask.get());
}

// The leading sizes of positive width, with as many depths.
void ICOWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    size_t count = 0;
    while (count < IOParams.ICO_Sizes.size() && IOParams.ICO_Sizes[count].cx > 0)
        ++count;
    ICOWriteStream(Stream, *Bitmap, IOParams, Progress, std::span(IOParams.ICO_Sizes).first(count),
                   std::span(IOParams.ICO_BitCount).first(count));
}

bool ICOTry(TStream* Stream, TIOFileTypeCode)
{
    return ICOTryStream(Stream);
}

bool CURTry(TStream* Stream, TIOFileTypeCode)
{
    return CURTryStream(Stream);
}

// The resolution goes to the viewer from file loads only.
constexpr TCVDPISteps kViewerFromFileOnly{.ViewerFromStream = false};

} // namespace

constinit const TCVFormatDescriptor kICOFormat{
    .FileType = ioICO,
    .CodecName = "ico",
    .FullName = "Windows Icon",
    .Extension = "ICO",
    .CanRead = true,
    .CanWrite = true,
    .Read = &ReadWithAlpha<&ICOReadStream>,
    .Write = &ICOWrite,
    .Try = &ICOTry,
    .Routes = kRasterRoutes,
    .Pictures = TCVFilePictures::Pages,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "ico",
    .DPI = kViewerFromFileOnly,
};

constinit const TCVFormatDescriptor kCURFormat{
    .FileType = ioCUR,
    .CodecName = "cur",
    .FullName = "Windows Cursor",
    .Extension = "CUR",
    .CanRead = true,
    .Read = &ReadWithAlpha<&CURReadStream>,
    .Try = &CURTry,
    .Routes = kReadOnlyRoutes,
    .Pictures = TCVFilePictures::Pages,
    .DPI = kViewerFromFileOnly,
};

} // namespace qm
