// Pictures on canvases and printers: DIBs with gamma, the print path in strips, composing, the DrawDib wrappers.
#include "render/device_render.h"

#include "core/base/numeric.h"
#include "core/base/print_log.h"
#include "core/bitmap/dib_bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "processing/resample/resample.h"
#include "processing/resample/stretch.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

namespace {

// The resolution of the DIBs the print path makes.
constexpr int32_t kPrintDpi = 200;

// Callers form coordinates in 64 bits and ask here before narrowing them, so a sum past the range
// is noticed instead of wrapping.
bool FitsInt32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Where a packed DIB's parts lie: the header, the colour table it declares (biClrUsed entries, or 2^bits when
// that is 0, for 8 bits or fewer) right behind it, then the rows. Empty when the block does not hold them all.
struct TPackedDIB
{
    TBitmapInfoHeader Header;
    std::array<TRGBQuad, 256> Colors{};
    size_t ColorCount = 0;
    // Points into the caller's block, unlike the colours, which are copied; the result must not
    // outlive that block.
    const uint8_t* Bits = nullptr;
};

std::optional<TPackedDIB> ParsePackedDIB(std::span<const uint8_t> dib)
{
    const std::optional<qm::TDIBInfoHeader> header = qm::ReadDIBInfoHeader(dib);
    // A negative height marks rows stored top-down and is accepted, except for the smallest
    // int32_t, whose positive counterpart does not fit the type.
    if (!header || header->biWidth <= 0 || header->biHeight == 0 ||
        header->biHeight == std::numeric_limits<int32_t>::min())
        return std::nullopt;
    TPackedDIB out;
    out.Header = *header;
    const int32_t bits = header->biBitCount;
    if (bits <= 8 && bits > 0) {
        const uint32_t full = 1u << bits;
        // A declared count above the full table is cut, which also keeps the copy below within the
        // 256 entries: 300 declared at 8 bits gives 256.
        out.ColorCount = header->biClrUsed == 0 ? full : std::min(header->biClrUsed, full);
    }
    const int64_t tableEnd = static_cast<int64_t>(header->biSize) + 4 * static_cast<int64_t>(out.ColorCount);
    // Rows are padded to 32 bits: a width of 5 at 24 bits is 120 bits and takes 16 bytes. A bit
    // count of 0 gives a length of 0, refused below.
    const int64_t rowLen = ((static_cast<int64_t>(header->biWidth) * bits + 31) >> 5) * 4;
    const int64_t rows = header->biHeight > 0 ? header->biHeight : -static_cast<int64_t>(header->biHeight);
    // The order of the tests matters: the first excludes a division by zero, the second a negative
    // remainder. Dividing the space left by the row length avoids a product of rows and length
    // that could overflow.
    if (rowLen <= 0 || tableEnd > static_cast<int64_t>(dib.size()) ||
        rows > (static_cast<int64_t>(dib.size()) - tableEnd) / rowLen)
        return std::nullopt;
    for (size_t i = 0; i < out.ColorCount; ++i) {
        const uint8_t* q = dib.data() + header->biSize + 4 * i;
        // The entry's fourth byte is not taken over but set to 0.
        out.Colors[i] = TRGBQuad{q[0], q[1], q[2], 0};
    }
    out.Bits = dib.data() + tableEnd;
    return out;
}

// The gamma table of the strip path: T[i] = clamp(round(power(i / 255, 1 / Gamma) * 255), 0, 255).
std::array<uint8_t, 256> GammaTable(double gamma)
{
    std::array<uint8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i) {
        // For a gamma of 2, entry 64 gives about 127.75 and so 128, while 0 and 255 stay as they
        // are. Gamma must not be 0, which RenderInStrips sees to before it gets here.
        const double v = CVPower(i / 255.0, 1.0 / gamma) * 255.0;
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(qm::RoundToInt32(v), 0, 255));
    }
    return table;
}

void ApplyGamma(TCVBitmap& bitmap, double gamma)
{
    const std::array<uint8_t, 256> table = GammaTable(gamma);
    // Counts three bytes per pixel, so the bitmap must be 24-bit. All three channels share the
    // table, and the padding at the end of a row is left alone.
    const int64_t bytes = static_cast<int64_t>(bitmap.GetWidth()) * 3;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.GetScanLine(y);
        for (int64_t i = 0; i < bytes; ++i)
            row[i] = table[row[i]];
    }
}

// The whole picture as one DIB stretched by the canvas. False when the DIB could not be made.
bool RenderAsDIB(TCVBitmap& bitmap, TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height, double gamma)
{
    CVPrintLogWrite("TCVBitmap.RenderToCanvas: filter=none, gamma=1, gamma=0");
    // The four zeros ask for the whole picture; the draw below counts on that, as it takes the
    // bitmap's full width and height as its source.
    qm::TDIBBlock dib = _CopyBitmaptoDIBEx(bitmap, 0, 0, 0, 0, kPrintDpi, kPrintDpi);
    if (dib.Bytes().empty())
        return false;
    // Both 1 and 0 mean no correction; DrawToCanvas passes 0. The gamma is applied to the DIB, so
    // the bitmap itself keeps its values.
    if (gamma != 1 && gamma != 0)
        CVDIBGamma(dib.Bytes(), gamma);
    CVPrintLogWrite("TCVBitmap.RenderToCanvas: calling _DIBDrawTo");
    _DIBDrawTo(canvas, dib.Bytes(), 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), x, y, width, height);
    return true;
}

// The picture resized to width x height in the temporary's format, by the filter.
std::unique_ptr<TCVBitmap> ResizeForPrint(TCVBitmap& bitmap, int32_t width, int32_t height, TResampleFilter filter)
{
    const TCVPixelFormat format = bitmap.GetPixelFormat();
    TCVPixelFormat into = format;
    // A 1-bit picture stays 1-bit for a projection filter and becomes 24-bit for the others. This
    // also decides whether RenderInStrips can apply a gamma, which needs 24 bits.
    if (format == cv1g)
        into = IsProjectionFilter(filter) ? cv1g : cv24RGB;
    auto resized = std::make_unique<TCVBitmap>(width, height, into);
    if (resized->IsEmpty())
        return nullptr;
    // The filter takes effect for 1-bit and 24-bit pictures; the remaining formats go through a
    // plain stretch that is not given it.
    if (format == cv1g) {
        CVPrintLogWrite("TCVBitmap.RenderToCanvas: _Resample1BitEx");
        _Resample1bitEx(bitmap, *resized, filter);
    } else if (format == cv24RGB) {
        CVPrintLogWrite("TCVBitmap.RenderToCanvas: _ResampleEx");
        _ResampleEx(bitmap, *resized, filter);
    } else {
        CVPrintLogWrite("TCVBitmap.RenderToCanvas: _CVBmpStretchEx");
        _CVBmpStretchEx(bitmap, *resized);
    }
    return resized;
}

// The print path: the picture resized with the filter, gamma-corrected, and sent to the canvas in strips. False
// when the resized picture cannot be had (the log then ends at the allocation) or a strip's DIB could not be made.
bool RenderInStrips(TCVBitmap& bitmap, TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                    TResampleFilter filter, double gamma)
{
    // The row length is reckoned at 24 bits and the target width whatever the picture's format, so
    // a strip's height does not depend on the format.
    const int64_t rowLen = CVBitmapRowLen(width, 24, bitmap.GetBitAlignment());
    int32_t strip = qm::PrintStripHeight(rowLen, height, bitmap.GetMinFileSize());
    CVPrintLogWrite("TCVBitmap.RenderToCanvas: stripHeight=" + std::to_string(strip));
    CVPrintLogWrite("TCVBitmap.RenderToCanvas: allocating " + std::to_string(width) + "x" + std::to_string(height));
    const std::unique_ptr<TCVBitmap> resized = ResizeForPrint(bitmap, width, height, filter);
    if (!resized)
        return false;
    canvas.SetCopyMode(cmSrcCopy);
    // The format test guards ApplyGamma's three bytes per pixel, and gamma > 0 keeps 0 out of the
    // division in GammaTable.
    if (resized->GetPixelFormat() == cv24RGB && gamma != 1 && gamma > 0) {
        CVPrintLogWrite("TCVBitmap.RenderToCanvas: gamma");
        ApplyGamma(*resized, gamma);
    }
    // Held in 64 bits because y plus the rows done may pass the int32_t range. Strips starting
    // beyond it are skipped without counting as failures.
    int64_t yd = y;
    bool whole = true;
    for (int32_t row = 0; row < height;) {
        CVPrintLogWrite("TCVBitmap.RenderToCanvas: PrintPict y=" + std::to_string(row));
        if (FitsInt32(yd))
            whole =
                PrintPict(canvas, x, static_cast<int32_t>(yd), *resized, 0, row, resized->GetWidth(), strip) && whole;
        row += strip;
        yd += strip;
        // The rest is taken after row has moved on: a height of 250 with strips of 100 gives 100,
        // 100 and 50. The strip is then 0, but row has reached height and the loop ends.
        // PrintStripHeight's minimum of 1 ensures progress.
        strip = std::min(height - row, strip);
    }
    return whole;
}

} // namespace

namespace qm {

int32_t PrintStripHeight(int64_t RowLen, int32_t Height, int64_t MinFileSize)
{
    // Without a usable row length there is nothing to divide by, so the whole height becomes one
    // strip.
    if (RowLen <= 0)
        return std::max(1, Height);
    // A strip may fill a quarter of MinFileSize: with 4,000,000 and rows of 3,000 bytes that is
    // 333 rows, or 250 if the picture is no higher. A threshold below one row still gives 1.
    const int64_t byThreshold = (MinFileSize / 4) / RowLen;
    int64_t strip = std::max<int64_t>(1, std::min<int64_t>(Height, byThreshold));
    // Lowering one row at a time until the strip fits stops at the largest height that fits, or at one row.
    if (strip > 1 && strip * RowLen > kMaxPrintStripBytes)
        strip = std::max<int64_t>(1, kMaxPrintStripBytes / RowLen);
    return static_cast<int32_t>(strip);
}

} // namespace qm

void _DIBDrawTo(TCanvas& Canvas, std::span<const uint8_t> Dib, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc,
                int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst)
{
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them. It is set
    // before the block is checked, so the canvas keeps this mode even when nothing is drawn.
    SetStretchBltMode(Canvas, COLORONCOLOR);
    const std::optional<TPackedDIB> dib = ParsePackedDIB(Dib);
    // A block whose parts do not fit draws nothing, and the caller is not told.
    if (!dib)
        return;
    StretchDIBits(Canvas, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, dib->Bits, dib->Header,
                  std::span<const TRGBQuad>(dib->Colors.data(), dib->ColorCount), DIB_RGB_COLORS, SRCCOPY);
}

bool PrintPict(TCanvas& Canvas, int32_t xDst, int32_t yDst, TCVBitmap& Bitmap, int32_t xSrc, int32_t ySrc,
               int32_t width, int32_t height)
{
    CVPrintLogWrite("PrintPict: calling _CopyBitmaptoDIBEx");
    const int64_t x2 = static_cast<int64_t>(xSrc) + width;
    const int64_t y2 = static_cast<int64_t>(ySrc) + height;
    qm::TDIBBlock dib;
    // When a corner does not fit, the block stays empty, no header is read from it and the result
    // is false.
    if (FitsInt32(x2) && FitsInt32(y2))
        dib = _CopyBitmaptoDIBEx(Bitmap, xSrc, ySrc, static_cast<int32_t>(x2), static_cast<int32_t>(y2), kPrintDpi,
                                 kPrintDpi);
    CVPrintLogWrite("PrintPict: calling _DIBDrawTo");
    const std::optional<qm::TDIBInfoHeader> header = qm::ReadDIBInfoHeader(dib.Bytes());
    if (header) {
        const int32_t w = header->biWidth;
        const int32_t h = header->biHeight;
        // Source and target have the DIB's own size, so nothing is scaled here; RenderInStrips has
        // already resized the picture.
        _DIBDrawTo(Canvas, dib.Bytes(), 0, 0, w, h, xDst, yDst, w, h);
    }
    CVPrintLogWrite("PrintPict: calling GlobalFree");
    // True says that a DIB was made, not that the canvas accepted it.
    return header.has_value();
}

bool TCVBitmap::RenderToCanvas(TCanvas& Canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                               TResampleFilter Filter, double Gamma)
{
    CVPrintLogWrite("TCVBitmap.RenderToCanvas: begin");
    // Negative sizes draw nothing, as empty ones do.
    if (GetWidth() <= 0 || GetHeight() <= 0 || width <= 0 || height <= 0)
        return true;
    // Without a filter the canvas does the stretching from one DIB; with one, the picture is
    // resized here first and sent in strips.
    const bool drawn = Filter == rfNone ? RenderAsDIB(*this, Canvas, x, y, width, height, Gamma)
                                        : RenderInStrips(*this, Canvas, x, y, width, height, Filter, Gamma);
    // A failed run leaves no end line, so the log shows where it stopped.
    if (drawn)
        CVPrintLogWrite("TCVBitmap.RenderToCanvas: end");
    return drawn;
}

void TCVBitmap::DrawToCanvas(TCanvas& Canvas, int32_t x, int32_t y)
{
    RenderToCanvas(Canvas, x, y, GetWidth(), GetHeight(), rfNone, 0);
}

void TCVBitmap::RenderToCanvasWithAlpha(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                        int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                                        TResampleFilter Filter, TCVRenderOperation RenderOperation)
{
    // The far corners are checked because the copy below adds the same numbers in 32 bits.
    if (dxDst <= 0 || dyDst <= 0 || !FitsInt32(static_cast<int64_t>(xDst) + dxDst) ||
        !FitsInt32(static_cast<int64_t>(yDst) + dyDst))
        return;
    TCVDibbitmap area;
    if (!area.AllocateBits(static_cast<uint32_t>(dxDst), static_cast<uint32_t>(dyDst), 24))
        return;
    // What the canvas already shows is fetched first, as the picture is composed over it.
    area.GetMemoryDC()->CopyRect(Rect(0, 0, dxDst, dyDst), Canvas, Rect(xDst, yDst, xDst + dxDst, yDst + dyDst));
    {
        // The DIB section's rows, bottom-up and 32-bit aligned, are a cv24RGB picture's memory as they are.
        TCVBitmap view;
        // The view works directly in the area's memory, so the composed pixels need no copying
        // back. It ends with the inner scope, while the area lives on for the final draw.
        view.EncapsulateMemory(area.GetDibBits(), dxDst, dyDst, cv24RGB, false);
        RenderToTCVBitmapEx(view, 0, 0, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, Transparency, Filter, RenderOperation);
    }
    StretchDIBits(Canvas, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, area.GetDibBits(), area.GetDibInfo(),
                  DIB_RGB_COLORS, SRCCOPY);
}

bool DrawDibDrawEmu(HDRAWDIB Handle, TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                    const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t xSrc,
                    int32_t ySrc, int32_t dxSrc, int32_t dySrc, uint32_t Flags)
{
    // Decided before Handle is overwritten, so that the close at the end concerns a handle opened
    // here and never the caller's.
    const bool ownHandle = Handle == 0 && Header.biBitCount == 24;
    if (ownHandle)
        Handle = CVDrawDibOpen();
    bool drawn = false;
    // When opening fails, or no handle was given for a picture that is not 24-bit, the picture
    // goes through StretchDIBits. Flags has no effect on that way, and a result of 0 counts as not
    // drawn.
    if (Handle != 0)
        drawn = CVDrawDibDraw(Handle, Canvas, xDst, yDst, dxDst, dyDst, Header, Colors, Bits, xSrc, ySrc, dxSrc, dySrc,
                              Flags);
    else
        drawn = StretchDIBits(Canvas, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, Bits, Header, Colors,
                              DIB_RGB_COLORS, SRCCOPY) != 0;
    if (ownHandle)
        CVDrawDibClose(Handle);
    return drawn;
}

int32_t DrawDib(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t xSrc,
                int32_t ySrc, int32_t dxSrc, int32_t dySrc)
{
    // HALFTONE averages pixels when shrinking, unlike the mode _DIBDrawTo sets, and it stays set
    // on the canvas afterwards.
    SetStretchBltMode(Canvas, HALFTONE);
    return StretchDIBits(Canvas, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, Bits, Header, Colors,
                         DIB_RGB_COLORS, SRCCOPY);
}

HDRAWDIB CVDrawDibOpen()
{
    return DrawDibOpen();
}

bool CVDrawDibClose(HDRAWDIB Handle)
{
    return DrawDibClose(Handle);
}

uint32_t CVDrawDibRealize(HDRAWDIB Handle, TCanvas& Canvas, bool Background)
{
    return DrawDibRealize(Handle, Canvas, Background);
}

// Adds no checks of its own; DrawDibDrawEmu calls it once it has a handle other than 0.
bool CVDrawDibDraw(HDRAWDIB Handle, TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                   const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t xSrc,
                   int32_t ySrc, int32_t dxSrc, int32_t dySrc, uint32_t Flags)
{
    return DrawDibDraw(Handle, Canvas, xDst, yDst, dxDst, dyDst, Header, Colors, Bits, xSrc, ySrc, dxSrc, dySrc, Flags);
}
