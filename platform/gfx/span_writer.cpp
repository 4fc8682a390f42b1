#include "platform/gfx/span_writer.h"

#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// C x A / 255, rounded as Qt's raster engine rounds its blends.
uint8_t Scale(uint32_t c, uint32_t a)
{
    const uint32_t t = c * a;
    return static_cast<uint8_t>((t + (t >> 8) + 0x80) >> 8);
}

// The three colour bytes of a stored 32-bit pixel each scaled as Scale does, two at a time.
uint32_t ScalePacked(uint32_t pixel, uint32_t a)
{
    uint32_t rb = (pixel & 0xFF00FF) * a;
    rb = ((rb + ((rb >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    uint32_t g = ((pixel >> 8) & 0xFF) * a;
    g = (g + (g >> 8) + 0x80) & 0xFF00;
    return rb | g;
}

} // namespace

namespace qm {

TSpanWriter::TSpanWriter(const TPixelSurface& Surface, uint32_t Argb) : FSurface(Surface), FAlpha(Argb >> 24)
{
    const uint8_t channels[3] = {static_cast<uint8_t>(Argb), static_cast<uint8_t>(Argb >> 8),
                                 static_cast<uint8_t>(Argb >> 16)};
    for (int i = 0; i < 3; ++i)
        FPremultiplied[i] = Scale(channels[i], FAlpha);
    for (size_t i = 0; i < kBlock; ++i)
        FPremultipliedBlock[i] = FPremultiplied[i % 3];
    for (uint32_t v = 0; v < 256; ++v)
        FKept[v] = Scale(v, 255 - FAlpha);
}

void TSpanWriter::Fill(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom) const
{
    Left = std::max<int64_t>(Left, 0);
    Top = std::max<int64_t>(Top, 0);
    Right = std::min<int64_t>(Right, FSurface.Width);
    Bottom = std::min<int64_t>(Bottom, FSurface.Height);
    if (Left >= Right || Top >= Bottom || FAlpha == 0)
        return;
    for (int64_t y = Top; y < Bottom; ++y)
        Row(FSurface.Row(static_cast<int32_t>(y)), static_cast<int32_t>(Left), static_cast<int32_t>(Right));
}

// Blue, green, red of the colour over the pixel P.
void TSpanWriter::Over(const uint8_t* p, uint8_t* out) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(FPremultiplied[i] + FKept[p[i]]);
}

// The colour over Bytes bytes of 24-bit pixels. The kept part is computed rather than looked up, over blocks of
// 16 pixels whose colour bytes repeat, so that the compiler blends many bytes at once; the sums are Over's.
void TSpanWriter::Over24(uint8_t* p, size_t bytes) const
{
    // A local copy: rows written through P could otherwise be the member for all the compiler knows.
    uint8_t colour[kBlock];
    std::memcpy(colour, FPremultipliedBlock, kBlock);
    const uint32_t keep = 255 - FAlpha;
    size_t done = 0;
    for (; done + kBlock <= bytes; done += kBlock)
        for (size_t i = 0; i < kBlock; ++i)
            p[done + i] = static_cast<uint8_t>(colour[i] + Scale(p[done + i], keep));
    for (size_t i = 0; done + i < bytes; ++i)
        p[done + i] = static_cast<uint8_t>(colour[i] + Scale(p[done + i], keep));
}

void TSpanWriter::Row(uint8_t* row, int32_t left, int32_t right) const
{
    switch (FSurface.Format) {
    case pf32bit:
    case pfDevice: {
        uint32_t* const first = reinterpret_cast<uint32_t*>(row) + left;
        uint32_t* const last = reinterpret_cast<uint32_t*>(row) + right;
        // Stored 32-bit pixels keep their fourth byte 0, which the sum below leaves so.
        const uint32_t colour = Packed(), keep = 255 - FAlpha;
        if (keep == 0)
            std::fill(first, last, colour);
        else
            for (uint32_t* p = first; p != last; ++p)
                *p = colour + ScalePacked(*p, keep);
        return;
    }
    case pf24bit: {
        uint8_t* const first = row + 3 * static_cast<ptrdiff_t>(left);
        uint8_t* const last = row + 3 * static_cast<ptrdiff_t>(right);
        const size_t total = static_cast<size_t>(last - first);
        if (FAlpha == 255) { // nothing of the pixel below is kept: the colour's block laid along the row
            size_t done = 0;
            for (; done + kBlock <= total; done += kBlock)
                std::memcpy(first + done, FPremultipliedBlock, kBlock);
            std::memcpy(first + done, FPremultipliedBlock, total - done);
            return;
        }
        Over24(first, total);
        return;
    }
    default:
        // As a painter over a decoded scratch stores back only the pixels whose colour changed, so an
        // indexed pixel already showing the colour keeps its index.
        for (int32_t x = left; x < right; ++x) {
            TRGBQuad was = qm::DecodeTBitmapPixel(row, x, FSurface.Format, FSurface.Colors.data());
            was.rgbReserved = 0;
            const uint8_t in[3] = {was.rgbBlue, was.rgbGreen, was.rgbRed};
            uint8_t out[3];
            Over(in, out);
            const TRGBQuad now{out[0], out[1], out[2], 0};
            if (!(was == now))
                qm::EncodeTBitmapPixel(row, x, FSurface.Format, FSurface.Colors.data(), FSurface.ColorCount, now);
        }
        return;
    }
}

// The colour at its opacity as a stored 32-bit pixel.
uint32_t TSpanWriter::Packed() const
{
    const uint8_t bytes[4] = {FPremultiplied[0], FPremultiplied[1], FPremultiplied[2], 0};
    uint32_t v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

} // namespace qm
