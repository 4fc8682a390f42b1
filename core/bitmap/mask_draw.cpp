// Drawing the mask over a view: the zoomed copy of its visible part, the outline, the outer checkerboard and the
// inverted selection.
#include "core/bitmap/mask.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask_bits.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qm::mask_draw {

using namespace qm::mask;

namespace {

// Zoom factors and source offsets are 18.14 fixed point.
constexpr int kZoomShift = 14;
constexpr int64_t kZoomUnit = int64_t{1} << kZoomShift;

// Source pixels per destination pixel, in 18.14 fixed point.
int64_t ZoomFactor(int32_t source, int32_t destination)
{
    return qm::TruncToInt32(static_cast<double>(source) / destination * static_cast<double>(kZoomUnit));
}

} // namespace
} // namespace qm::mask_draw

bool TCVMask::TZoomBuffer::IsSet(int32_t c, int32_t r) const
{
    const uint8_t* row = Bits.get() + RowLen * (int64_t{Height} - r - 1);
    return BitsPerPixel == 8 ? row[c] != 0 : qm::mask::GetBit(row, c);
}

bool TCVMask::BuildZoomBuffer(int32_t dw, int32_t dh, int32_t xs, int32_t ys, int32_t dxs, int32_t dys)
{
    if (dw <= 0 || dh <= 0 || dxs <= 0 || dys <= 0 || !FBits)
        return false;
    const int64_t rowLen = CVBitmapRowLen(dw, FBitsPerPixel, 32);
    if (FZoom.Width != dw || FZoom.Height != dh || FZoom.BitsPerPixel != FBitsPerPixel) {
        FreeZoomBuffer();
        FZoom.Bits.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(dh), static_cast<size_t>(rowLen))));
        if (!FZoom.Bits)
            return false;
        FZoom.Width = dw;
        FZoom.Height = dh;
        FZoom.RowLen = rowLen;
        FZoom.BitsPerPixel = FBitsPerPixel;
    } else
        std::memset(FZoom.Bits.get(), 0, static_cast<size_t>(rowLen * dh));

    const int64_t mx = qm::mask_draw::ZoomFactor(dxs, dw);
    const int64_t my = qm::mask_draw::ZoomFactor(dys, dh);
    // Only the part that covers the box; the orders of the products and quotients are the ones the outline and
    // the checkerboard were tuned with.
    const int64_t r1 = std::max<int64_t>(qm::TruncToInt32(static_cast<double>(int64_t{Y1} - ys) * dh / dys), 0);
    const int64_t r2 =
        std::min<int64_t>(qm::TruncToInt32(static_cast<double>(dh) / dys * (int64_t{Y2} - ys + 1)), dh - 1);
    const int64_t c1 = std::max<int64_t>(qm::TruncToInt32(static_cast<double>(int64_t{X1} - xs) * dw / dxs), 0);
    const int64_t c2 =
        std::min<int64_t>(qm::TruncToInt32(static_cast<double>(dw) / dxs * (int64_t{X2} - xs + 1)), dw - 1);
    for (int64_t r = r1; r <= r2; ++r) {
        const int64_t sy = std::min<int64_t>(FHeight - 1, ys + ((r * my) >> qm::mask_draw::kZoomShift));
        const uint8_t* src = GetScanLine(static_cast<int32_t>(sy));
        if (src == nullptr)
            continue;
        uint8_t* dst = FZoom.Bits.get() + rowLen * (dh - r - 1);
        for (int64_t c = c1; c <= c2; ++c) {
            const int64_t sx = std::min<int64_t>(FWidth - 1, xs + ((c * mx) >> qm::mask_draw::kZoomShift));
            if (sx < 0)
                continue;
            if (FBitsPerPixel == 8)
                dst[c] = src[sx];
            else if (qm::mask::GetBit(src, sx))
                qm::mask::PutBit(dst, c, true);
        }
    }
    return true;
}

void TCVMask::DrawOuter(TBitmap& Bitmap, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                        int32_t ySrc, int32_t dxSrc, int32_t dySrc)
{
    if (dxDst < 1 || dyDst < 1 || IsEmpty() || Bitmap.GetPixelFormat() != pf24bit)
        return;
    // A destination that starts above or left of the bitmap loses its outside part, and the source the
    // matching part at the same zoom.
    auto clipStart = [](int32_t& dst, int32_t& dstSize, int32_t& src, int32_t& srcSize) {
        if (dst >= 0)
            return;
        const int64_t k = -int64_t{dst};
        const int32_t srcCut = qm::RoundToInt32(static_cast<double>(k) * srcSize / dstSize);
        dstSize = static_cast<int32_t>(std::max<int64_t>(dstSize - k, 0));
        src = static_cast<int32_t>(std::clamp<int64_t>(int64_t{src} + srcCut, INT32_MIN, INT32_MAX));
        srcSize = static_cast<int32_t>(std::clamp<int64_t>(int64_t{srcSize} - srcCut, INT32_MIN, INT32_MAX));
        dst = 0;
    };
    clipStart(yDst, dyDst, ySrc, dySrc);
    clipStart(xDst, dxDst, xSrc, dxSrc);
    if (!BuildZoomBuffer(dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc))
        return;
    const int64_t zx = qm::mask_draw::ZoomFactor(dxSrc, dxDst);
    const int64_t zy = qm::mask_draw::ZoomFactor(dySrc, dyDst);
    if (zx <= 0 || zy <= 0)
        return;
    // The visible picture, cut at the bitmap's right and bottom edges.
    const int64_t r1 = std::max<int64_t>((-int64_t{ySrc} * qm::mask_draw::kZoomUnit) / zy, 0);
    const int64_t r2 = std::min({((int64_t{FHeight} - ySrc) * qm::mask_draw::kZoomUnit) / zy + 1, int64_t{dyDst} - 1,
                                 int64_t{Bitmap.GetHeight()} - 1 - yDst});
    const int64_t c1 = std::max<int64_t>((-int64_t{xSrc} * qm::mask_draw::kZoomUnit) / zx, 0);
    const int64_t c2 = std::min({((int64_t{FWidth} - xSrc) * qm::mask_draw::kZoomUnit) / zx + 1, int64_t{dxDst} - 1,
                                 int64_t{Bitmap.GetWidth()} - 1 - xDst});
    for (int64_t r = r1; r <= r2; ++r) {
        uint8_t* row = Bitmap.ScanLine(static_cast<int32_t>(yDst + r));
        for (int64_t c = c1 + ((r + c1) & 1); c <= c2; c += 2) {
            if (FZoom.IsSet(static_cast<int32_t>(c), static_cast<int32_t>(r)))
                continue;
            uint8_t* pixel = row + 3 * (xDst + c);
            pixel[0] = 97;
            pixel[1] = 97;
            pixel[2] = 97;
        }
    }
}

void TCVMask::DrawOutline(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                          int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Phase, TColor Color1, TColor Color2)
{
    if (dxDst < 1 || dyDst < 1 || IsEmpty())
        return;
    if (!BuildZoomBuffer(dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc))
        return;
    const int64_t zx = qm::mask_draw::ZoomFactor(dxSrc, dxDst);
    const int64_t zy = qm::mask_draw::ZoomFactor(dySrc, dyDst);
    if (zx <= 0 || zy <= 0)
        return;
    // The buffer pixels around the box.
    const int64_t r1 = std::max<int64_t>(((int64_t{Y1} - ySrc) * qm::mask_draw::kZoomUnit) / zy, 0);
    const int64_t r2 = std::min<int64_t>(((int64_t{Y2} - ySrc + 1) * qm::mask_draw::kZoomUnit) / zy + 1, dyDst - 1);
    const int64_t c1 = std::max<int64_t>(((int64_t{X1} - xSrc) * qm::mask_draw::kZoomUnit) / zx, 0);
    const int64_t c2 = std::min<int64_t>(((int64_t{X2} - xSrc + 1) * qm::mask_draw::kZoomUnit) / zx + 1, dxDst - 1);
    // A selected pixel is drawn where the selection ends: at the view's first column or row only when the box
    // starts inside the view, at the last ones only when the box ends there (or the view shows the whole width or
    // height), and elsewhere where one of its eight neighbours is not selected.
    auto isEdge = [&](int64_t c, int64_t r) {
        if (c == 0)
            return xSrc <= X1;
        if (c == c2)
            return xSrc + ((c * zx) >> qm::mask_draw::kZoomShift) >= X2 || dxSrc == FWidth;
        if (r == 0)
            return ySrc <= Y1;
        if (r == r2)
            return ySrc + ((r * zy) >> qm::mask_draw::kZoomShift) >= Y2 || dySrc == FHeight;
        for (int64_t nr = std::max<int64_t>(r - 1, 0); nr <= std::min<int64_t>(r + 1, dyDst - 1); ++nr)
            for (int64_t nc = c - 1; nc <= c + 1; ++nc)
                if (!FZoom.IsSet(static_cast<int32_t>(nc), static_cast<int32_t>(nr)))
                    return true;
        return false;
    };
    TPen& pen = *Canvas.GetPen();
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    const TRGB colour1 = TColor2TRGB(Color1);
    const TRGB colour2 = TColor2TRGB(Color2);
    uint8_t* pixel = FPixelBitmap->ScanLine(0);
    for (int64_t r = r1; r <= r2; ++r)
        for (int64_t c = c1; c <= c2; ++c) {
            if (!FZoom.IsSet(static_cast<int32_t>(c), static_cast<int32_t>(r)) || !isEdge(c, r))
                continue;
            const int64_t x = xDst + c;
            const int64_t y = yDst + r;
            // Dashes of four pixels along x + y; Phase moves them.
            const TRGB& colour = ((x + y + Phase) & 7) < 4 ? colour2 : colour1;
            pixel[0] = colour.b;
            pixel[1] = colour.g;
            pixel[2] = colour.r;
            Canvas.Draw(qm::ClampToInt32(x), qm::ClampToInt32(y), *FPixelBitmap);
        }
}

void TCVMask::InvertCanvas(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                           int32_t ySrc, int32_t dxSrc, int32_t dySrc)
{
    if (IsEmpty() || !FBits || FBitsPerPixel != 1)
        return;
    // The bits as a bottom-up 1-bit DIB: selected pixels white, so that inverting with them flips the colours.
    TBitmapInfo info;
    info.bmiHeader.biWidth = FWidth;
    info.bmiHeader.biHeight = FHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 1;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiColors[0] = TRGBQuad{0, 0, 0, 0};
    info.bmiColors[1] = TRGBQuad{255, 255, 255, 0};
    // The DIB counts its rows from the bottom.
    const int64_t ySrcFromBottom = int64_t{FHeight} - ySrc - dySrc;
    StretchDIBits(Canvas, xDst, yDst, dxDst, dyDst, xSrc, qm::ClampToInt32(ySrcFromBottom), dxSrc, dySrc, FBits.get(),
                  info, DIB_RGB_COLORS, SRCINVERT);
}
