// Old-style JPEG pages (compression 6): the JPEG reader decodes them from a memory stream put together from the
// page's interchange block and strips, with private parameters so that the page's own stay as the TIFF says.
#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_internal.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qm::tiff {

namespace {

// Appends Count bytes at Offset (from StreamBase), cut to the stream; nothing for an offset outside it.
void AppendAt(const TTIFFEnv& Env, int64_t Offset, int64_t Count, std::vector<uint8_t>& Out)
{
    const int64_t position = Env.StreamBase + Offset;
    const int64_t size = Env.Stream->GetSize();
    if (Offset < 0 || Count <= 0 || position >= size)
        return;
    Count = std::min(Count, size - position);
    const size_t start = Out.size();
    Out.resize(start + static_cast<size_t>(Count));
    if (!TIFFReadAt(Env, Offset, Out.data() + start, Count))
        Out.resize(start);
}

// The first marker segment of strip 0 (its scan header), which the later strips lack.
std::vector<uint8_t> FirstSegment(const TTIFFEnv& Env, const TTIFFVars& V)
{
    std::vector<uint8_t> head;
    AppendAt(Env, V.StripOffsets[0], 4, head);
    std::vector<uint8_t> segment;
    if (head.size() == 4)
        AppendAt(Env, V.StripOffsets[0], (int64_t{head[2]} << 8 | head[3]) + 2, segment);
    return segment;
}

constexpr size_t kNoFrame = SIZE_MAX;

// Where the frame header (SOFn) of the JPEG data starts, when it comes before the first scan; kNoFrame otherwise.
size_t FindFrameHeader(const std::vector<uint8_t>& Jpeg)
{
    size_t at = 0;
    while (at + 4 <= Jpeg.size() && Jpeg[at] == 0xFF) {
        const uint8_t code = Jpeg[at + 1];
        if (code == 0xFF) // a fill byte before the code
            ++at;
        else if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            at += 2;
        else if (code == 0xDA || code == 0xD9)
            return kNoFrame;
        else if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
            return at + 9 <= Jpeg.size() ? at : kNoFrame;
        else
            at += 2 + static_cast<size_t>(Jpeg[at + 2] << 8 | Jpeg[at + 3]);
    }
    return kNoFrame;
}

int32_t FrameWidth(const std::vector<uint8_t>& Jpeg)
{
    const size_t at = FindFrameHeader(Jpeg);
    return at == kNoFrame ? 0 : Jpeg[at + 7] << 8 | Jpeg[at + 8];
}

// The frame header given no more than Rows rows: each strip decodes as a picture of its strip's height, not one
// of the whole page that the decoder would allocate and fill again for every strip.
void LimitFrameHeight(std::vector<uint8_t>& Jpeg, int32_t Rows)
{
    const size_t at = FindFrameHeader(Jpeg);
    if (at == kNoFrame || (Jpeg[at + 5] << 8 | Jpeg[at + 6]) <= Rows)
        return;
    Jpeg[at + 5] = static_cast<uint8_t>(Rows >> 8);
    Jpeg[at + 6] = static_cast<uint8_t>(Rows);
}

// Strip by strip: each strip's data behind the interchange block (and, after the first, behind strip 0's scan
// header) decodes as a picture of its own whose first rows are the strip's.
void ReadStrips(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress)
{
    const qm::TCodecAllocation request{V.ImageWidth, V.ImageLength, 24, Env.Stream->GetSize(),
                                       qm::kPackedDataExpansion};
    if (!qm::CheckCodecAllocation(Progress, request))
        return;
    if (!Bitmap.Allocate(V.ImageWidth, V.ImageLength, cv24RGB)) {
        qm::SetAborted(Progress);
        return;
    }
    TIOParamsVals own(nullptr);
    const std::vector<uint8_t> scanHeader = FirstSegment(Env, V);
    std::vector<uint8_t> header;
    if (V.JPEGInterchangeLength > 0)
        AppendAt(Env, V.JPEGInterchangeFormat, V.JPEGInterchangeLength, header);
    const size_t strips = V.StripOffsets.size();
    // Every strip repeats the header and decodes rows as wide as its frame: a page whose headers add up to many
    // times its file, or whose strips would decode many times its pixels, is not one to decode.
    const int64_t used =
        std::min<int64_t>(static_cast<int64_t>(strips), (int64_t{V.ImageLength} + V.RowsPerStrip - 1) / V.RowsPerStrip);
    const int64_t decoded = used * V.RowsPerStrip * std::max(FrameWidth(header), 1);
    if (used * static_cast<int64_t>(header.size() + scanHeader.size()) > 64 * Env.Stream->GetSize() + 65536 ||
        decoded > 4 * int64_t{V.ImageWidth} * V.ImageLength) {
        qm::SetAborted(Progress);
        return;
    }
    TProgressRec quiet;
    quiet.AbortFlag = Progress.AbortFlag;
    std::vector<uint8_t> data;
    for (size_t s = 0; s < strips; ++s) {
        const int64_t first = int64_t{V.RowsPerStrip} * static_cast<int64_t>(s);
        if (first >= V.ImageLength)
            break;
        data = header;
        if (s > 0)
            data.insert(data.end(), scanHeader.begin(), scanHeader.end());
        AppendAt(Env, V.StripOffsets[s], s < V.StripByteCounts.size() ? V.StripByteCounts[s] : 0, data);
        LimitFrameHeight(data, V.RowsPerStrip);
        TCVMemStream strip(data.data(), static_cast<int32_t>(data.size()));
        TCVBitmap piece;
        const int32_t rows = ReadJPegStream(
            &strip, nullptr, piece, own, strips < 2 ? Progress : quiet,
            {.DropAppliedICC = true, .MaxLines = V.RowsPerStrip, .NativePixelFormat = own.IsNativePixelFormat});
        // A strip decoded more than half way counts as read: the decoder completes the rest with its own fill.
        if (rows > V.RowsPerStrip / 2 && qm::IsAborted(Progress))
            Progress.AbortFlag->store(false);
        if (qm::IsAborted(Progress))
            return;
        // Only the rows the picture has: the last strip may reach past its end.
        const auto count =
            static_cast<int32_t>(std::min<int64_t>({V.RowsPerStrip, V.ImageLength - first, piece.GetHeight()}));
        const int64_t bytes = int64_t{std::min(piece.GetWidth(), V.ImageWidth)} * 3;
        if (piece.GetPixelFormat() == cv24RGB)
            for (int32_t r = 0; r < count; ++r)
                std::memcpy(Bitmap.GetScanLine(static_cast<int32_t>(first + r)), piece.GetScanLine(r),
                            static_cast<size_t>(bytes));
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender,
                                static_cast<int32_t>(std::trunc(static_cast<double>(s) / strips * 100)));
    }
}

// One JPEG stream from the interchange block (or the first strip) up to its end marker, decoded at its own size.
void ReadOneStream(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress)
{
    const bool fromBlock = V.JPEGInterchangeFormat != 0 || V.StripOffsets.empty();
    const int64_t offset = fromBlock ? V.JPEGInterchangeFormat : V.StripOffsets[0];
    const int64_t position = Env.StreamBase + offset;
    if (offset < 0 || position >= Env.Stream->GetSize()) {
        qm::SetAborted(Progress);
        return;
    }
    Env.Stream->SetPosition(position);
    const int64_t length = CVGetJpegLength(Env.Stream);
    if (length < 0 || length > qm::StreamBytesLeft(Env.Stream)) {
        qm::SetAborted(Progress);
        return;
    }
    std::vector<uint8_t> data;
    AppendAt(Env, offset, length, data);
    TCVMemStream jpeg(data.data(), static_cast<int32_t>(data.size()));
    TIOParamsVals own(nullptr);
    ReadJPegStream(&jpeg, nullptr, Bitmap, own, Progress,
                   {.DropAppliedICC = true, .ReadICC = true, .NativePixelFormat = own.IsNativePixelFormat});
    // The page is as large as the picture its stream holds, whatever its tags said.
    if (!Bitmap.IsEmpty()) {
        V.Params->Width = Bitmap.GetWidth();
        V.Params->Height = Bitmap.GetHeight();
    }
}

} // namespace

void TIFFReadOldJPEG(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress)
{
    if (!V.StripByteCounts.empty() && !V.StripOffsets.empty() && V.ImageWidth > 0 && V.ImageLength > 0)
        ReadStrips(Env, V, Bitmap, Progress);
    else
        ReadOneStream(Env, V, Bitmap, Progress);
}

} // namespace qm::tiff
