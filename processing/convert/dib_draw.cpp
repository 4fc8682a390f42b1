// A packed DIB drawn into a DIB-section bitmap through the DrawDib service.
#include "processing/convert/dib_draw.h"

#include "core/bitmap/dib_bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "platform/gfx/drawdib.h"

#include <cstdlib>

namespace {

// Draws the checked rows 1:1 over the whole of Dest; false when the service cannot draw the layout.
bool DrawThroughService(const qm::TCheckedDIB& Dib, TCVDibbitmap& Dest)
{
    TCanvas* canvas = Dest.GetMemoryDC();
    if (canvas == nullptr)
        return false;
    const int32_t width = Dest.GetWidth();
    const int32_t height = Dest.GetHeight();
    const HDRAWDIB handle = DrawDibOpen();
    const bool drawn = DrawDibDraw(handle, *canvas, 0, 0, width, height, Dib.Header, Dib.Colors, Dib.Data.data(), 0, 0,
                                   width, height, 0);
    DrawDibClose(handle);
    return drawn;
}

} // namespace

int32_t _CVCopyDIB2Bitmap2Ex(std::span<const uint8_t> Dib, TCVDibbitmap& Dest, std::span<const uint8_t> Bits)
{
    const std::span<const uint8_t>* bits = Bits.data() != nullptr ? &Bits : nullptr;
    const std::optional<qm::TCheckedDIB> checked = qm::CheckPackedDIB(Dib, bits);
    // Bit count 0 stands for embedded compressed data, which nothing here draws; it is also the value that says
    // "refused", so such a DIB must not leave Dest allocated.
    if (!checked || checked->Header.biBitCount == 0)
        return 0;
    const qm::TDIBInfoHeader& h = checked->Header;
    const auto rows = static_cast<uint32_t>(std::abs(h.biHeight));
    if (!Dest.AllocateBits(static_cast<uint32_t>(h.biWidth), rows, h.biBitCount == 1 ? 1 : 24))
        return 0;
    // 16- and 32-bit layouts and video codes are beyond the service here; the import converts them to 24 bits.
    if (!checked->Data.empty() && !DrawThroughService(*checked, Dest)) {
        if (bits != nullptr)
            _CopyDIB2BitmapEx(Dib, Dest, Bits);
        else
            _CopyDIB2BitmapEx(Dib, Dest);
    }
    return h.biBitCount;
}
