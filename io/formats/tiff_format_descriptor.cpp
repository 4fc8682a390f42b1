// TIFF pages as the I/O component loads and saves them: a load reads the page TIFF_ImageIndex names, its alpha
// sample as the picture's alpha channel, and returns the page count; a save writes the picture as a new
// one-page file with the parameters' TIFF settings.
#include "io/formats/format_list.h"

#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/base/buffered_streams.h"
#include "core/base/io_globals.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "io/formats/alpha_masks.h"
#include "io/formats/format_detection.h"
#include "io/formats/stream_header.h"

#include <array>
#include <memory>

namespace qm {

namespace {

constexpr std::array<const char*, 11> kTIFFCompressionWords = {
    " Uncompressed", " Huffman",      " Group 3 Fax", " Group 3 Fax 2D", " Group 4 Fax", " LZW", " Jpeg v.5",
    " Jpeg",         " PackBits RLE", " ZIP",         " Deflate"};

constexpr int32_t kTIFFStreamBuffer = 8192;

// One page read; the page count. Preview reads the parameters only.
int32_t ReadPage(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview,
                 bool RelativeOffsets)
{
    std::unique_ptr<TCVMask> mask;
    int32_t pages = 0;
    TIFFReadStream(Bitmap, Stream, pages, &Params, Progress, Preview, mask, RelativeOffsets, Preview, false);
    if (!Preview && Bitmap != nullptr)
        TakeMaskAsAlpha(*Bitmap, mask);
    return pages;
}

void TIFFWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    TIFFWriteStream(Stream, false, Bitmap, Params, Progress);
}

void TIFFRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    ReadPage(Stream, Bitmap, Params, Progress, Preview, true);
}

// Every load reads through a read-ahead buffer. With StreamHeaders a stream load starts with the "TIFF" header
// (another tag ends the load) and leaves the caller's stream right after the data it announces, whatever the
// buffer read ahead, so that framed blocks can follow one another in one stream.
std::optional<int32_t> ReadTIFFPage(TCVLoadStep& Step)
{
    TIOParamsVals& params = Step.Host.Params();
    if (!Step.StreamHeaders) {
        TCVBufferedReadStream buffered(Step.Stream, kTIFFStreamBuffer, cvgUseRelativeStreams);
        return ReadPage(&buffered, Step.Host.GetCVBitmap(), params, Step.Progress, false, true);
    }
    const int64_t callerStart = Step.Stream->GetPosition();
    int64_t dataLength = 0;
    int32_t pages = 0;
    {
        TCVBufferedReadStream buffered(Step.Stream, kTIFFStreamBuffer, cvgUseRelativeStreams);
        TCVStreamHeader header;
        if (!ReadStreamHeader(&buffered, header) || !header.TagIs("TIFF")) {
            SetAborted(Step.Progress);
            return std::nullopt;
        }
        dataLength = std::max(0, header.DataLength());
        pages = ReadPage(&buffered, Step.Host.GetCVBitmap(), params, Step.Progress, false, true);
    }
    Step.Stream->SetPosition(callerStart + kStreamHeaderSize + dataLength);
    return pages;
}

} // namespace

constinit const TCVFormatDescriptor kTIFFFormat{
    .FileType = ioTIFF,
    .CodecName = "tiff",
    .FullName = "TIFF Bitmap",
    .Extension = "TIF;TIFF;FAX;G3N;G3F;XIF",
    .DialogPage = {ppTIFF},
    .CanRead = true,
    .CanWrite = true,
    .Read = &TIFFRead,
    .Write = &TIFFWrite,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return IsTIFFStream(Stream); },
    .Routes = kRasterRoutes,
    .Pictures = TCVFilePictures::Pages,
    .SaveExtensions = "tif;tiff;fax;g3f;g3n",
    .StreamHeaderTag = "TIFF",
    .ReadStep = &ReadTIFFPage,
    .TypeText = [](const TIOParamsVals& Params) { return TypeWord(kTIFFCompressionWords, Params.TIFF_Compression); },
};

} // namespace qm
