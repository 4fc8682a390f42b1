// Camera RAW files as the I/O component loads them: recognised last in the detection order by identification
// itself, read only. The file type's text names the camera.
#include "io/formats/format_list.h"

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/strings.h"

namespace qm {

namespace {

void ReadRAW(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    // A parameters-only read may come without a picture; the reader always has one to work on.
    TCVBitmap scratch;
    CVReadCameraRAWStream(Stream, Bitmap != nullptr ? *Bitmap : scratch, Params, Progress, Preview);
}

// An external plug-in that registered the "RAW" extension reads camera files in place of the built-in reader.
std::optional<int32_t> ReadCameraRAW(TCVLoadStep& Step)
{
    const TIOFileTypeCode owner = CVExtToFileFormat("RAW");
    if (owner != ioRAW && owner != ioUnknown) {
        Step.Host.LoadFromStreamFormat(Step.Stream, owner);
        return 0;
    }
    ReadRAW(Step.Stream, Step.Host.GetCVBitmap(), Step.Host.Params(), Step.Progress, false);
    return 0;
}

} // namespace

constinit const TCVFormatDescriptor kRAWFormat{
    .FileType = ioRAW,
    .CodecName = "camera_raw",
    .FullName = "Camera RAW",
    .Extension = "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2",
    .CanRead = true,
    .Read = &ReadRAW,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVRAWTryStream(Stream); },
    .Routes = kReadOnlyRoutes,
    .ReadStep = &ReadCameraRAW,
    .RaisesToCaller = true,
    // The camera's name ends in a blank when it has no secondary model.
    .TypeText = [](const TIOParamsVals& Params) { return " (" + TrimRight(Params.RAW_Camera) + ")"; },
};

} // namespace qm
