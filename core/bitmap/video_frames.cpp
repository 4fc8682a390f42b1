// YUV video frames converted into cv24RGB pictures: the colour formula and one walker each for packed and
// planar layouts.
#include "core/bitmap/video_frames.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"

namespace {

using qm::TYUVLayout;

uint8_t RoundedChannel(double value)
{
    return blimit(qm::RoundToInt32(value));
}

// Packed layouts: one group of bytes gives a few pixels.
using TGroupDecoder = void (*)(const uint8_t* group, TRGB* pixels);

struct TPackedLayout
{
    int32_t Pixels;
    int32_t Bytes;
    TGroupDecoder Decode;
};

void DecodeIYU1(const uint8_t* g, TRGB* p)
{
    // U, Y0, Y1, V, Y2, Y3
    YUV2RGB(g[1], g[0], g[3], p[0]);
    YUV2RGB(g[2], g[0], g[3], p[1]);
    YUV2RGB(g[4], g[0], g[3], p[2]);
    YUV2RGB(g[5], g[0], g[3], p[3]);
}

void DecodeIYU2(const uint8_t* g, TRGB* p)
{
    // U, Y, V
    YUV2RGB(g[1], g[0], g[2], p[0]);
}

void DecodeUYVY(const uint8_t* g, TRGB* p)
{
    // U, Y0, V, Y1
    YUV2RGB(g[1], g[0], g[2], p[0]);
    YUV2RGB(g[3], g[0], g[2], p[1]);
}

void DecodeYUY2(const uint8_t* g, TRGB* p)
{
    // Y0, U, Y1, V
    YUV2RGB(g[0], g[1], g[3], p[0]);
    YUV2RGB(g[2], g[1], g[3], p[1]);
}

void DecodeYVYU(const uint8_t* g, TRGB* p)
{
    // Y0, V, Y1, U
    YUV2RGB(g[0], g[3], g[1], p[0]);
    YUV2RGB(g[2], g[3], g[1], p[1]);
}

void DecodeY41P(const uint8_t* g, TRGB* p)
{
    // U0, Y0, V0, Y1, U4, Y2, V4, Y3, Y4, Y5, Y6, Y7
    YUV2RGB(g[1], g[0], g[2], p[0]);
    YUV2RGB(g[3], g[0], g[2], p[1]);
    YUV2RGB(g[5], g[0], g[2], p[2]);
    YUV2RGB(g[7], g[0], g[2], p[3]);
    for (int32_t i = 0; i < 4; ++i)
        YUV2RGB(g[8 + i], g[4], g[6], p[4 + i]);
}

void DecodeY211(const uint8_t* g, TRGB* p)
{
    // Y0, U, Y2, V: each luma sample covers two pixels.
    YUV2RGB(g[0], g[1], g[3], p[0]);
    p[1] = p[0];
    YUV2RGB(g[2], g[1], g[3], p[2]);
    p[3] = p[2];
}

// CLJR samples are 5-bit luma and 6-bit chroma. Luma repeats its top bits into the low ones so that the
// largest code reaches 255; chroma is shifted only, so that the middle code 32 is exactly neutral (128).
int32_t CLJRLuma(uint32_t word, int32_t shift)
{
    const uint32_t y = (word >> shift) & 0x1F;
    return static_cast<int32_t>((y << 3) | (y >> 2));
}

int32_t CLJRChroma(uint32_t word, int32_t shift)
{
    return static_cast<int32_t>(((word >> shift) & 0x3F) << 2);
}

void DecodeCLJR(const uint8_t* g, TRGB* p)
{
    // One little-endian word: bits 0..5 V, 6..11 U, then four 5-bit luma samples from bit 12.
    const uint32_t w = g[0] | (g[1] << 8) | (g[2] << 16) | (static_cast<uint32_t>(g[3]) << 24);
    const int32_t v = CLJRChroma(w, 0);
    const int32_t u = CLJRChroma(w, 6);
    for (int32_t i = 0; i < 4; ++i)
        YUV2RGB(CLJRLuma(w, 12 + 5 * i), u, v, p[i]);
}

constexpr TPackedLayout PackedLayout(TYUVLayout layout)
{
    switch (layout) {
    case qm::yuvIYU1:
        return {4, 6, DecodeIYU1};
    case qm::yuvIYU2:
        return {1, 3, DecodeIYU2};
    case qm::yuvUYVY:
        return {2, 4, DecodeUYVY};
    case qm::yuvYUY2:
        return {2, 4, DecodeYUY2};
    case qm::yuvYVYU:
        return {2, 4, DecodeYVYU};
    case qm::yuvY41P:
        return {8, 12, DecodeY41P};
    case qm::yuvY211:
        return {4, 4, DecodeY211};
    case qm::yuvCLJR:
        return {4, 4, DecodeCLJR};
    default:
        return {0, 0, nullptr};
    }
}

// Planar layouts: a Y plane, then two chroma planes each sampled once per Factor x Factor pixels.
struct TPlanarLayout
{
    int32_t Factor;
    bool VFirst;
};

constexpr TPlanarLayout PlanarLayout(TYUVLayout layout)
{
    switch (layout) {
    case qm::yuvYVU9:
        return {4, true};
    case qm::yuvYV12:
        return {2, true};
    case qm::yuvI420:
        return {2, false};
    default:
        return {0, false};
    }
}

int32_t PictureRow(int32_t frameRow, int32_t height, bool topDown)
{
    return topDown ? frameRow : height - 1 - frameRow;
}

TRGB* RowPixels(const qm::TRGBRowSink& row, int32_t frameRow, int32_t height, bool topDown)
{
    return reinterpret_cast<TRGB*>(row(PictureRow(frameRow, height, topDown)));
}

void ConvertPacked(const TPackedLayout& layout, const uint8_t* frame, int32_t width, int32_t height, bool topDown,
                   const qm::TRGBRowSink& row)
{
    const int32_t groups = width / layout.Pixels;
    for (int32_t y = 0; y < height; ++y) {
        TRGB* pixels = RowPixels(row, y, height, topDown);
        for (int32_t g = 0; g < groups; ++g) {
            layout.Decode(frame, pixels);
            frame += layout.Bytes;
            pixels += layout.Pixels;
        }
    }
}

void ConvertPlanar(const TPlanarLayout& layout, const uint8_t* frame, int32_t width, int32_t height, bool topDown,
                   const qm::TRGBRowSink& row)
{
    const int32_t f = layout.Factor;
    const int64_t chromaWidth = width / f;
    const int64_t planeSize = static_cast<int64_t>(width) * height;
    const int64_t chromaSize = chromaWidth * (height / f);
    const uint8_t* first = frame + planeSize;
    const uint8_t* vPlane = layout.VFirst ? first : first + chromaSize;
    const uint8_t* uPlane = layout.VFirst ? first + chromaSize : first;
    const uint8_t* luma = frame;
    for (int32_t y = 0; y < height; ++y) {
        // The chroma row follows the frame's own row count, so frame rows 0 .. f-1 share chroma row 0.
        const int64_t chromaRow = (y / f) * chromaWidth;
        TRGB* pixels = RowPixels(row, y, height, topDown);
        for (int32_t x = 0; x < width; ++x)
            YUV2RGB(luma[x], uPlane[chromaRow + x / f], vPlane[chromaRow + x / f], pixels[x]);
        luma += width;
    }
}

bool IsPlanar(TYUVLayout layout)
{
    return PlanarLayout(layout).Factor != 0;
}

} // namespace

void YUV2RGB(int32_t y, int32_t u, int32_t v, TRGB& rgb)
{
    const double c = (y - 16) * 1.164;
    const double d = u - 128;
    const double e = v - 128;
    rgb.b = RoundedChannel(c + 2.018 * d);
    rgb.g = RoundedChannel(c - 0.813 * e - 0.391 * d);
    rgb.r = RoundedChannel(c + 1.596 * e);
}

namespace qm {

std::optional<int64_t> YUVFrameSize(TYUVLayout Layout, int32_t Width, int32_t Height)
{
    if (Width <= 0 || Height <= 0)
        return std::nullopt;
    const int64_t w = Width;
    const int64_t h = Height;
    if (IsPlanar(Layout)) {
        const int32_t f = PlanarLayout(Layout).Factor;
        // A chroma row or column that only part of the picture would need does not exist in the plane.
        if (Width % f != 0 || Height % f != 0)
            return std::nullopt;
        return w * h + 2 * (w / f) * (h / f);
    }
    const TPackedLayout packed = PackedLayout(Layout);
    if (packed.Decode == nullptr || Width % packed.Pixels != 0)
        return std::nullopt;
    // Sizes from a header may pass 64 bits: no frame of that size can be given.
    int64_t size = 0;
    if (__builtin_mul_overflow(w / packed.Pixels * packed.Bytes, h, &size))
        return std::nullopt;
    return size;
}

bool ConvertYUVFrame(TYUVLayout Layout, std::span<const uint8_t> Frame, int32_t Width, int32_t Height, bool TopDown,
                     const TRGBRowSink& Row)
{
    const std::optional<int64_t> size = YUVFrameSize(Layout, Width, Height);
    if (!size || static_cast<uint64_t>(*size) > Frame.size())
        return false;
    if (IsPlanar(Layout))
        ConvertPlanar(PlanarLayout(Layout), Frame.data(), Width, Height, TopDown, Row);
    else
        ConvertPacked(PackedLayout(Layout), Frame.data(), Width, Height, TopDown, Row);
    return true;
}

bool CopyYUVFrameToBitmap(TYUVLayout Layout, std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    const int32_t width = Bitmap.GetWidth();
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.GetRowLen() < static_cast<int64_t>(width) * 3)
        return false;
    return ConvertYUVFrame(Layout, Frame, width, Bitmap.GetHeight(), TopDown,
                           [&Bitmap](int32_t row) { return Bitmap.GetScanLine(row); });
}

} // namespace qm

bool _CopyIYU1ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvIYU1, Frame, Bitmap, TopDown);
}

bool _CopyIYU2ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvIYU2, Frame, Bitmap, TopDown);
}

bool _CopyUYVYToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvUYVY, Frame, Bitmap, TopDown);
}

bool _CopyYUY2ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvYUY2, Frame, Bitmap, TopDown);
}

bool _CopyYVYUToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvYVYU, Frame, Bitmap, TopDown);
}

bool _CopyY41PToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvY41P, Frame, Bitmap, TopDown);
}

bool _CopyY211ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvY211, Frame, Bitmap, TopDown);
}

bool _CopyCLJRToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvCLJR, Frame, Bitmap, TopDown);
}

bool _CopyYVU9ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvYVU9, Frame, Bitmap, TopDown);
}

bool _CopyYV12ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvYV12, Frame, Bitmap, TopDown);
}

bool _CopyI420ToBitmap(std::span<const uint8_t> Frame, TCVBaseBitmap& Bitmap, bool TopDown)
{
    return qm::CopyYUVFrameToBitmap(qm::yuvI420, Frame, Bitmap, TopDown);
}
