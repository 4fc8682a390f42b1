// The class-library bitmap stretch: a DIB header over Source's rows, drawn onto Dest's canvas through DrawDib.
#include "render/stretch_tbitmap.h"

#include "platform/gfx/canvas.h"
#include "render/device_render.h"

#include <array>
#include <cstring>

namespace {

// A 24-bit copy of a bitmap whose rows a DIB header cannot describe as they are.
void CopyAs24Bit(TBitmap& source, TBitmap& copy)
{
    copy.SetPixelFormat(source.GetPixelFormat());
    copy.SetSize(source.GetWidth(), source.GetHeight());
    std::array<TRGBQuad, 256> colors{};
    const uint32_t count = source.GetColorTable(0, 256, colors.data());
    copy.SetColorTable(0, count, colors.data());
    const size_t rowBytes = static_cast<size_t>(
        (static_cast<int64_t>(source.GetWidth()) * TBitmapStorageBits(source.GetPixelFormat()) + 7) / 8);
    for (int32_t y = 0; y < source.GetHeight(); ++y)
        std::memcpy(copy.ScanLine(y), source.ScanLine(y), rowBytes);
    copy.SetPixelFormat(pf24bit);
}

} // namespace

void _CVBmpStretch(TBitmap& Source, TBitmap& Dest)
{
    Dest.SetPixelFormat(Source.GetPixelFormat());
    if (Source.GetWidth() <= 0 || Source.GetHeight() <= 0 || Dest.GetWidth() <= 0 || Dest.GetHeight() <= 0)
        return;
    TBitmap copy;
    const bool oneBit = Source.GetPixelFormat() == pf1bit;
    TBitmap* pixels = &Source;
    if (!oneBit && Source.GetPixelFormat() != pf24bit) {
        CopyAs24Bit(Source, copy);
        pixels = &copy;
    }
    TBitmapInfoHeader header;
    header.biWidth = pixels->GetWidth();
    // This platform's bitmaps store their top row first.
    header.biHeight = -pixels->GetHeight();
    header.biPlanes = 1;
    header.biBitCount = oneBit ? 1 : 24;
    header.biCompression = BI_RGB;
    const std::array<TRGBQuad, 2> colors = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};

    const HDRAWDIB handle = CVDrawDibOpen();
    CVDrawDibDraw(handle, *Dest.GetCanvas(), 0, 0, Dest.GetWidth(), Dest.GetHeight(), header, colors,
                  pixels->ScanLine(0), 0, 0, pixels->GetWidth(), pixels->GetHeight(), 0);
    CVDrawDibClose(handle);
}
