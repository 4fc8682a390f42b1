// What the neighbourhood filter tests share: a scattered test picture, its bytes, and the format and storage
// places the 8-bit grey and 24-bit colour filters are run in.
#pragma once

#include "core/bitmap/bitmap.h"
#include "core/bitmap_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm::test {

inline int32_t ChannelsOf(TCVPixelFormat f)
{
    return f == cv24RGB ? 3 : 1;
}

// Byte c of pixel (x, y): no two neighbours alike, every level reached.
inline uint8_t Scattered(int32_t x, int32_t y, int32_t c)
{
    return static_cast<uint8_t>((x * 73 + y * 151 + c * 29 + x * y * 7) % 256);
}

// Byte c of pixel (x, y) of a cv8g or cv24RGB picture becomes Value(x, y, c).
template <typename F>
void PaintBytes(TCVBitmap& b, F Value)
{
    const int32_t channels = ChannelsOf(b.GetPixelFormat());
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            for (int32_t c = 0; c < channels; ++c)
                b.GetScanLine(y)[x * channels + c] = static_cast<uint8_t>(Value(x, y, c));
}

// The pixel bytes of every row, without the row padding.
inline std::vector<uint8_t> Bytes(TCVBitmap& b)
{
    std::vector<uint8_t> out;
    const auto rowBytes = static_cast<size_t>(b.GetWidth()) * static_cast<size_t>(b.GetBitCount()) / 8;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        out.insert(out.end(), b.GetScanLine(y), b.GetScanLine(y) + rowBytes);
    return out;
}

// A format and the place its picture is stored in.
struct TPlacedFormat
{
    TCVPixelFormat Format;
    TPlace Place;
};

// Colour pictures in memory, in a file and in fragments; grey ones in memory and in a file.
inline const TPlacedFormat kFilterPlaces[] = {{cv24RGB, TPlace::Memory},
                                              {cv24RGB, TPlace::File},
                                              {cv24RGB, TPlace::Fragments},
                                              {cv8g, TPlace::Memory},
                                              {cv8g, TPlace::File}};

inline std::string PlacedFormatName(const testing::TestParamInfo<TPlacedFormat>& Info)
{
    return FormatName(Info.param.Format) + PlaceName(Info.param.Place);
}

// A test over one placed format, with temporary files in a scratch folder.
class PlacedFormatTest : public BitmapTest, public testing::WithParamInterface<TPlacedFormat>
{
};

} // namespace qm::test
