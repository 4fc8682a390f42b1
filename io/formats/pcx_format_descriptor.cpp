// PCX and DCX as the I/O component loads and saves them. PCX streams may carry the "PCX2" stream header (or its
// older "PCX" form); DCX loads read page ImageIndex, and saves write a one-page DCX by insertion.
#include "io/formats/format_list.h"

#include "codecs/common/codec_io.h"
#include "codecs/params/io_params.h"
#include "codecs/pcx/pcx.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "io/formats/stream_header.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qm {

namespace {

// The older PCX stream header ("PCX" and a zero), then the file's manufacturer byte and a version of at most 5.
constexpr std::array<TCVSignature, 2> kPCXSignatures = {{
    {4, 4, [](const uint8_t* head) { return std::memcmp(head, "PCX", 3) == 0 && head[3] == 0; }},
    {128, 128, [](const uint8_t* head) { return head[0] == 0x0A && head[1] <= 5; }},
}};

// Without a stream header the data run to the stream's end.
void PCXRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    ReadPcxStream(Stream, *Bitmap, IOParams, StreamBytesLeft(Stream), Progress, Preview);
}

void PCXWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    WritePcxStream(Stream, *Bitmap, IOParams, Progress);
}

// With StreamHeaders a stream load starts with "PCX2" and the data length (the position then goes past those
// data), or the older "PCX" tag whose data begin 4 bytes in and run to the end; any other start ends the load.
std::optional<int32_t> ReadPCXAfterHeader(TCVLoadStep& Step)
{
    TCVFormatHost& host = Step.Host;
    if (!Step.StreamHeaders) {
        PCXRead(Step.Stream, host.GetCVBitmap(), host.Params(), Step.Progress, false);
        return 0;
    }
    const int64_t start = Step.Stream->GetPosition();
    TCVStreamHeader header;
    if (!ReadStreamHeader(Step.Stream, header) || std::memcmp(header.Bytes.data(), "PCX", 3) != 0) {
        SetAborted(Step.Progress);
        return std::nullopt;
    }
    if (!header.TagIs("PCX2")) {
        Step.Stream->SetPosition(start + 4);
        PCXRead(Step.Stream, host.GetCVBitmap(), host.Params(), Step.Progress, false);
        return 0;
    }
    // A negative length, or one past the stream's end, is held to the bytes there are: the position after the
    // load never leaves the stream.
    const int64_t length = std::clamp<int64_t>(header.DataLength(), 0, StreamBytesLeft(Step.Stream));
    ReadPcxStream(Step.Stream, *host.GetCVBitmap(), host.Params(), length, Step.Progress, false);
    Step.Stream->SetPosition(start + kStreamHeaderSize + length);
    return 0;
}

void DCXRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    CVDCXReadStream(Stream, *Bitmap, IOParams, Progress, Preview);
}

// A save replaces whatever the stream held by a one-page DCX.
void DCXWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    Stream->SetSize(0);
    const int32_t index = IOParams.DCX_ImageIndex;
    IOParams.DCX_ImageIndex = 0;
    CVDCXInsertStream(Stream, *Bitmap, IOParams, Progress);
    IOParams.DCX_ImageIndex = index;
}

} // namespace

constinit const TCVFormatDescriptor kPCXFormat{
    .FileType = ioPCX,
    .CodecName = "pcx",
    .FullName = "PaintBrush",
    .Extension = "PCX",
    .DialogPage = {ppPCX},
    .CanRead = true,
    .CanWrite = true,
    .Read = &PCXRead,
    .Write = &PCXWrite,
    .Signatures = kPCXSignatures,
    .Routes = kRasterRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "pcx",
    .StreamHeaderTag = "PCX2",
    .PatchHeaderOnlyOnSuccess = true,
    .ReadStep = &ReadPCXAfterHeader,
    .TypeText =
        [](const TIOParamsVals& Params) {
            return std::string(Params.PCX_Compression == ioPCX_UNCOMPRESSED ? " Uncompressed" : "");
        },
};

constinit const TCVFormatDescriptor kDCXFormat{
    .FileType = ioDCX,
    .CodecName = "dcx",
    .FullName = "Multipage PCX",
    .Extension = "DCX",
    .CanRead = true,
    .CanWrite = true,
    .Read = &DCXRead,
    .Write = &DCXWrite,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVDCXTryStream(Stream); },
    .Routes = kRasterRoutes,
    .Pictures = TCVFilePictures::Pages,
    .SaveExtensions = "dcx",
};

} // namespace qm
