// The WBMP reader and writer: four multi-byte integers, then rows of bits with a set bit white.
#include "codecs/wbmp/wbmp.h"

#include <array>
#include <cstring>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/picture_in_format.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"

namespace {

// A side takes at most this many bytes: five groups of 7 bits hold every size up to 2^31 - 1.
constexpr int32_t kMaxIntegerBytes = 5;
constexpr uint64_t kLargestSide = 0x7FFFFFFF;

// One multi-byte integer: 7 bits a byte, the most significant group first, the top bit saying another follows.
// False when the stream ends inside it or it runs past kMaxIntegerBytes.
bool ReadMultiByte(TStream* Stream, uint64_t& Value, TProgressRec& Progress)
{
    Value = 0;
    for (int32_t i = 0; i < kMaxIntegerBytes; ++i) {
        uint8_t b = 0;
        if (!qm::ReadExact(Stream, &b, 1, Progress))
            return false;
        Value = (Value << 7) | (b & 0x7Fu);
        if ((b & 0x80) == 0)
            return true;
    }
    qm::SetAborted(Progress);
    return false;
}

// A value as its multi-byte bytes, the fewest that hold it; the count of bytes.
int32_t MultiByte(uint32_t Value, uint8_t* Out)
{
    int32_t groups = 1;
    while (groups < kMaxIntegerBytes && (Value >> (7 * groups)) != 0)
        ++groups;
    for (int32_t i = 0; i < groups; ++i) {
        const auto group = static_cast<uint8_t>((Value >> (7 * (groups - 1 - i))) & 0x7F);
        Out[i] = static_cast<uint8_t>(i + 1 < groups ? 0x80 | group : group);
    }
    return groups;
}

int64_t RowBytes(int32_t Width)
{
    return (static_cast<int64_t>(Width) + 7) / 8;
}

} // namespace

void WBMPReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    std::array<uint64_t, 4> header{}; // type, fixed header, width, height
    for (uint64_t& value : header)
        if (!ReadMultiByte(Stream, value, Progress))
            return;
    if (header[0] != 0 || header[1] != 0 || header[2] == 0 || header[3] == 0 || header[2] > kLargestSide ||
        header[3] > kLargestSide) {
        qm::SetAborted(Progress);
        return;
    }
    const auto width = static_cast<int32_t>(header[2]);
    const auto height = static_cast<int32_t>(header[3]);
    Params.BitsPerSample = 1;
    Params.SamplesPerPixel = 1;
    Params.Width = Params.OriginalWidth = width;
    Params.Height = Params.OriginalHeight = height;
    Params.SetDpiX(gDefaultDPIX);
    Params.SetDpiY(gDefaultDPIY);
    Params.ColorMap.clear();
    if (Preview)
        return;
    Progress.PercentFactor = 100.0 / height;
    if (!qm::CheckCodecAllocation(Progress, {width, height, 1, qm::StreamBytesLeft(Stream), qm::kRawDataExpansion}) ||
        !Bitmap.Allocate(width, height, cv1g)) {
        qm::SetAborted(Progress);
        return;
    }
    qm::ClearBitmapRows(Bitmap);
    for (int32_t y = 0; y < height; ++y) {
        // A cut raster keeps the rows it holds, the rest black, and the load is reported as failed.
        if (qm::ReadOrZero(Stream, Bitmap.GetScanLine(y), RowBytes(width)) < RowBytes(width)) {
            qm::SetAborted(Progress);
            return;
        }
        // The file's bits past the last pixel of a row are no pixels.
        qm::ClearBitsPast(Bitmap.GetScanLine(y), width, RowBytes(width));
        if (qm::ReportProgress(Progress, y))
            return;
    }
}

void WBMPWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals&, TProgressRec& Progress)
{
    qm::TPictureInFormat source(Bitmap, cv1g);
    TCVBitmap* picture = source.Get();
    if (picture == nullptr || picture->GetWidth() < 1 || picture->GetHeight() < 1) {
        qm::SetAborted(Progress);
        return;
    }
    const int32_t width = picture->GetWidth();
    const int32_t height = picture->GetHeight();
    std::array<uint8_t, 2 + 2 * kMaxIntegerBytes> header{}; // type 0, fixed header 0, then the sizes
    int32_t length = 2;
    length += MultiByte(static_cast<uint32_t>(width), &header[static_cast<size_t>(length)]);
    length += MultiByte(static_cast<uint32_t>(height), &header[static_cast<size_t>(length)]);
    qm::TCodecWriter out(Stream, Progress);
    if (!out.Write(header.data(), length))
        return;
    Progress.PercentFactor = 100.0 / height;
    // Each row with the bits past its last pixel clear, whatever the picture holds there.
    std::vector<uint8_t> row(static_cast<size_t>(RowBytes(width)));
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), picture->GetScanLine(y), row.size());
        qm::ClearBitsPast(row.data(), width, static_cast<int64_t>(row.size()));
        if (!out.Write(row.data(), static_cast<int64_t>(row.size())))
            return;
        qm::ReportProgress(Progress, y);
    }
}
