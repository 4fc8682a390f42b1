// The WBMP reader and writer: four multi-byte integers, then rows of bits with a set bit white.
#include "codecs/wbmp/wbmp.h"

#include <algorithm>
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

// The reader takes at most this many bytes of one integer.
constexpr int32_t kMaxIntegerBytes = 4;
// The largest side a file holds: the reader keeps the low byte of each size.
constexpr int32_t kLargestSide = 255;

// One multi-byte integer: 7 bits a byte, the most significant group first, the top bit saying another follows.
bool ReadMultiByte(TStream* Stream, uint32_t& Value, TProgressRec& Progress)
{
    Value = 0;
    for (int32_t i = 0; i < kMaxIntegerBytes; ++i) {
        uint8_t b = 0;
        if (!qm::ReadExact(Stream, &b, 1, Progress))
            return false;
        Value = (Value << 7) | (b & 0x7Fu);
        if ((b & 0x80) == 0)
            break;
    }
    return true;
}

// A size from 1 to 255 as its multi-byte bytes; the count of bytes.
int32_t MultiByte(uint32_t Value, uint8_t* Out)
{
    if (Value < 0x80) {
        Out[0] = static_cast<uint8_t>(Value);
        return 1;
    }
    Out[0] = static_cast<uint8_t>(0x80 | (Value >> 7));
    Out[1] = static_cast<uint8_t>(Value & 0x7F);
    return 2;
}

int64_t RowBytes(int32_t Width)
{
    return (static_cast<int64_t>(Width) + 7) / 8;
}

// A picture above 255 pixels on a side keeps its top-left part in a box of at most 255 x 255 with its
// proportions; a side never shrinks below one pixel.
void CutToLargestBox(TCVBitmap& Picture)
{
    const int64_t w = Picture.GetWidth();
    const int64_t h = Picture.GetHeight();
    if (w <= kLargestSide && h <= kLargestSide)
        return;
    int64_t newW = kLargestSide;
    int64_t newH = kLargestSide;
    if (h < w)
        newH = std::max<int64_t>(1, h * kLargestSide / w);
    else
        newW = std::max<int64_t>(1, w * kLargestSide / h);
    Picture.Resize(static_cast<int32_t>(newW), static_cast<int32_t>(newH), 0, 255, cvhLeft, cvvTop);
}

} // namespace

void WBMPReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    std::array<uint32_t, 4> header{}; // type, fixed header, width, height
    for (uint32_t& value : header)
        if (!ReadMultiByte(Stream, value, Progress))
            return;
    const int32_t width = static_cast<int32_t>(header[2] & 0xFF);
    const int32_t height = static_cast<int32_t>(header[3] & 0xFF);
    if ((header[0] & 0xFF) != 0 || (header[1] & 0xFF) != 0 || width == 0 || height == 0) {
        qm::SetAborted(Progress);
        return;
    }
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
    // At most 255 x 255 bits: no file size can make this allocation large.
    if (!Bitmap.Allocate(width, height, cv1g)) {
        qm::SetAborted(Progress);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        std::memset(Bitmap.GetScanLine(y), 0, static_cast<size_t>(Bitmap.GetRowLen()));
        qm::ReadOrZero(Stream, Bitmap.GetScanLine(y), RowBytes(width));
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
    if (picture != nullptr && (picture->GetWidth() > kLargestSide || picture->GetHeight() > kLargestSide)) {
        picture = source.Own();
        if (picture != nullptr)
            CutToLargestBox(*picture);
    }
    if (picture == nullptr || picture->GetWidth() < 1 || picture->GetHeight() < 1) {
        qm::SetAborted(Progress);
        return;
    }
    const int32_t width = picture->GetWidth();
    const int32_t height = picture->GetHeight();
    std::array<uint8_t, 6> header{}; // type 0, fixed header 0, then the sizes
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
