// JPEG as the I/O component loads and saves it: a load keeps the markers, fills IPTC and XMP, gathers the ICC
// profile (and drops it once applied) and keeps grey and CMYK when IsNativePixelFormat is set; a save brings
// JPEG_MarkerList up to date (resolution, IPTC, EXIF, XMP) and writes it with the picture.
#include "io/formats/format_list.h"

#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/buffered_streams.h"
#include "core/bitmap/bitmap.h"
#include "io/files/jpeg_metadata.h"
#include "io/formats/stream_header.h"

#include <algorithm>
#include <array>

namespace qm {

namespace {

void JPEGRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    ReadJPegStream(Stream, nullptr, *Bitmap, IOParams, Progress,
                   {.Preview = Preview,
                    .LoadMetadata = true,
                    .DropAppliedICC = true,
                    .ReadICC = true,
                    .NativePixelFormat = IOParams.IsNativePixelFormat});
}

void JPEGWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    // Every save through the component writes the metadata as the parameters hold it now.
    PrepareJpegSaveMarkers(IOParams);
    WriteJPegStream(Stream, *Bitmap, IOParams, Progress);
}

// A JPEG start (FF D8 FF) within the first 150 bytes.
bool JPEGTry(TStream* Stream, TIOFileTypeCode)
{
    return JpegTryStream(Stream) >= 0;
}

constexpr int32_t kJpegFileBuffer = 8192;

// A stream that starts with a "JFIF" stream header holds its data after it, and the load ends after that data;
// any other stream is read from where it stands. Loads look for the header whatever StreamHeaders says.
std::optional<int32_t> ReadJpegAfterHeader(TCVLoadStep& Step)
{
    // A file is read through a read-ahead buffer for the stream header and the profile's marker walk, which ask for
    // a few bytes at a time; the decoder's large reads pass it straight into the decoder's own buffer.
    std::optional<TCVBufferedReadStream> buffered;
    if (Step.FromFile)
        buffered.emplace(Step.Stream, kJpegFileBuffer, true);
    TStream* stream = buffered ? &*buffered : Step.Stream;
    const int64_t start = stream->GetPosition();
    TCVStreamHeader header;
    const bool tagged = ReadStreamHeader(stream, header) && header.TagIs("JFIF");
    if (!tagged)
        stream->SetPosition(start);
    TIOParamsVals& params = Step.Host.Params();
    JPEGRead(stream, Step.Host.GetCVBitmap(), params, Step.Progress, false);
    if (tagged)
        stream->SetPosition(start + kStreamHeaderSize + std::max(0, header.DataLength()));
    return 0;
}

constexpr std::array<const char*, 5> kColourSpaceWords = {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"};

} // namespace

constinit const TCVFormatDescriptor kJPEGFormat{
    .FileType = ioJPEG,
    .CodecName = "jpeg",
    .FullName = "JPEG Bitmap",
    .Extension = "JPG;JPEG;JPE;JIF",
    .DialogPage = {ppJPEG},
    .CanRead = true,
    .CanWrite = true,
    .Read = &JPEGRead,
    .Write = &JPEGWrite,
    .Try = &JPEGTry,
    .Routes = kRasterRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "jpg;jpeg;jpe;jif",
    .StreamHeaderTag = "JFIF",
    .ReadStep = &ReadJpegAfterHeader,
    .TypeText = [](const TIOParamsVals& Params) { return TypeWord(kColourSpaceWords, Params.JPEG_ColorSpace); },
};

} // namespace qm
