// YUV video frames (packed and planar FOURCC layouts) converted into cv24RGB pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/base/defs.h"

class TCVBaseBitmap;

// The colour of one luma/chroma sample triple (BT.601 studio range), each channel rounded half to even and
// clamped to 0..255.
void YUV2RGB(int32_t y, int32_t u, int32_t v, TRGB& rgb);

// Each routine converts one frame into Bitmap, which must already be a cv24RGB picture of the frame's width
// and height. TopDown true puts the frame's first row into picture row 0, false into the last row. The frame
// must hold every byte the layout needs for that size, and the width (planar layouts: also the height) must
// be a multiple of the layout's group; otherwise nothing is written and the result is false.
bool _CopyIYU1ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyIYU2ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyUYVYToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyYUY2ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyYVYUToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyY41PToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyY211ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyCLJRToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyYVU9ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyYV12ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);
bool _CopyI420ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);

namespace qm {

enum TYUVLayout : uint8_t
{
    yuvIYU1,
    yuvIYU2,
    yuvUYVY,
    yuvYUY2,
    yuvYVYU,
    yuvY41P,
    yuvY211,
    yuvCLJR,
    yuvYVU9,
    yuvYV12,
    yuvI420,
};

// Bytes a frame of Width x Height needs in the layout; empty when the size does not fit the layout's groups
// (or is not positive, or the bytes would pass 64 bits).
std::optional<int64_t> YUVFrameSize(TYUVLayout Layout, int32_t Width, int32_t Height);

// The address of picture row Row (0 at the top), at least 3 x Width bytes long.
using TRGBRowSink = std::function<uint8_t*(int32_t Row)>;

// Converts a frame into Height rows of Width pixels, checking the size as the routines above do.
bool ConvertYUVFrame(TYUVLayout Layout, std::span<const uint8_t> Frame, int32_t Width, int32_t Height, bool TopDown,
                     const TRGBRowSink& Row);

// Converts a frame into a cv24RGB bitmap of its size, as the routines above do, by layout.
bool CopyYUVFrameToBitmap(TYUVLayout Layout, std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown);

} // namespace qm
