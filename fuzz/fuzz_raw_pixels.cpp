// Fuzzes the headerless pixel reader over arbitrary bytes into a few prepared layouts, and the writer with what
// it read: the bytes written read back to the same pixels.
//
// Input: byte 0 chooses the layout: bits 0-2 the pixel format (cv1g, cv8g, cv16g, cv32f, cv24RGB, cv48RGB,
// cvCMYK, and cv32RGB, which is refused), bit 3 planar, bit 4 blue first, bits 5-6 the row alignment in bits
// (8, 16, 32 or 24); byte 1: width 1 to 64 (bits 0-5) and height 1 to 4 (bits 6-7); byte 2: header bytes to
// skip; the rest is the data.
#include <array>
#include <cstdint>
#include <cstring>

#include "codecs/params/io_params.h"
#include "codecs/raw_pixels/raw_pixels.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

constexpr std::array<TCVPixelFormat, 8> kFormats = {cv1g, cv8g, cv16g, cv32f, cv24RGB, cv48RGB, cvCMYK, cv32RGB};
constexpr std::array<int32_t, 4> kAlignments = {8, 16, 32, 24};

void Prepare(TIOParamsVals& Params, uint8_t Layout, uint8_t Skip)
{
    Params.BMPRAW_Planes = (Layout & 8) != 0 ? plPlanar : plInterleaved;
    Params.BMPRAW_ChannelOrder = (Layout & 16) != 0 ? coBGR : coRGB;
    Params.BMPRAW_RowAlign = kAlignments[(Layout >> 5) & 3];
    Params.BMPRAW_HeaderSize = Skip;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 3))
        return 0;
    const TCVPixelFormat format = kFormats[data[0] & 7];
    const int32_t width = (data[1] & 63) + 1;
    const int32_t height = (data[1] >> 6) + 1;
    TCVBitmap picture(width, height, format);
    for (int32_t y = 0; y < height; ++y)
        std::memset(picture.GetScanLine(y), 0, static_cast<size_t>(picture.GetRowLen()));
    TIOParamsVals params(nullptr);
    Prepare(params, data[0], data[2]);
    TCVMemStream stream(data + 3, static_cast<int32_t>(size - 3));
    qm::fuzz::TFlaggedProgress progress;
    CVRealRAWReadStream(&stream, picture, params, progress);
    Require(picture.GetWidth() == width && picture.GetHeight() == height && picture.GetPixelFormat() == format);
    if (progress.Aborting)
        return 0;

    TMemoryStream written;
    CVRealRAWWriteStream(&written, picture, params, progress);
    Require(!progress.Aborting);
    TCVBitmap back(width, height, format);
    params.BMPRAW_HeaderSize = 0;
    written.SetPosition(0);
    CVRealRAWReadStream(&written, back, params, progress);
    Require(!progress.Aborting);
    const size_t pixelBytes = static_cast<size_t>((int64_t{width} * CVPixelFormatBitCount[format] + 7) / 8);
    for (int32_t y = 0; y < height; ++y)
        Require(std::memcmp(back.GetScanLine(y), picture.GetScanLine(y), pixelBytes) == 0);
    return 0;
}
