// Stretched copies into a cv24RGB bitmap with its alpha: resampled temporaries, or clamped 16.14 pixel tables.
#include "core/base/numeric.h"
#include "core/base/pixel_bytes.h"
#include "core/bitmap/bitmap.h"
#include "processing/resample/resample.h"
#include "processing/resample/resample_linear.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// 1.0 in the fixed-point scale of the zoom factors: 14 fraction bits, so it must stay in step with
// the shift by 14 in SourceTable.
constexpr int64_t kZoomOne = 16384;

// True when the rectangle is not empty and lies wholly in the picture. The 64-bit parameters keep
// x + w and y + h from overflowing for any 32-bit rectangle.
bool Inside(TCVBitmap& bitmap, int64_t x, int64_t y, int64_t w, int64_t h)
{
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= bitmap.GetWidth() && y + h <= bitmap.GetHeight();
}

// Source positions (origin + d * zoom / 16384, d from First - DestOrigin on) for Count destination positions,
// each kept inside [0, Limit): a rectangle inside the picture reads exactly its own pixels.
std::vector<int32_t> SourceTable(int64_t first, int64_t count, int64_t destOrigin, int64_t sourceOrigin, int64_t zoom,
                                 int64_t limit)
{
    std::vector<int32_t> table(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        // The product is taken in 64 bits before the shift. Reducing 4 columns to 2 gives zoom
        // 32768, so d = 1 reads origin + 2. Stretching -4 columns to 8 gives zoom -8192, so d = 1
        // scales to -8192, which the shift floors to -1 where a division would give 0.
        const int64_t scaled = (first + i - destOrigin) * zoom;
        // Arithmetic shift: floor for the negative steps of a reversed source rectangle.
        const int64_t position = sourceOrigin + (scaled >> 14);
        // Limit must be at least 1, or clamp's bounds would be reversed. Callers index rows and
        // pixels with the result without checking it again.
        table[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<int64_t>(position, 0, limit - 1));
    }
    return table;
}

// The rectangle (x, y, w, h) of a picture in its format (palette included); parts outside the picture repeat its
// nearest edge pixel. Null when the copy cannot be had.
std::unique_ptr<TCVBitmap> CopyRect(TCVBitmap& source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto copy = std::make_unique<TCVBitmap>(w, h, source.GetPixelFormat());
    if (copy->IsEmpty())
        return nullptr;
    // The pixels are copied below as raw values, so the copy needs the same palette to show the
    // same colours.
    source.CopyPaletteTo(copy.get());
    if (Inside(source, x, y, w, h)) {
        source.CopyRectTo(*copy, x, y, 0, 0, w, h);
        return copy;
    }
    // At zoom 1 the table is just x + c, clamped. With x = -2 and w = 5 in a picture 10 wide, the
    // columns read are 0, 0, 0, 1, 2.
    const std::vector<int32_t> cols = SourceTable(0, w, 0, x, kZoomOne, source.GetWidth());
    const std::vector<int32_t> rows = SourceTable(0, h, 0, y, kZoomOne, source.GetHeight());
    const int32_t bits = source.GetBitCount();
    // This is 0 for a 1-bit picture, whose pixels are therefore moved one bit at a time instead of
    // by memcpy.
    const int64_t bytes = bits / 8;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* from = source.GetScanLine(rows[static_cast<size_t>(r)]);
        uint8_t* to = copy->GetScanLine(r);
        for (int32_t c = 0; c < w; ++c) {
            const int64_t sx = cols[static_cast<size_t>(c)];
            if (bits == 1)
                qm::PutBit(to, c, qm::GetBit(from, sx));
            else
                std::memcpy(to + c * bytes, from + sx * bytes, static_cast<size_t>(bytes));
        }
    }
    return copy;
}

// The filtered path: the source rectangle resampled to the destination size, then drawn 1:1 by the plain path.
void StretchFiltered(TCVBitmap& source, TCVBitmap& dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                     int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter filter,
                     int32_t transparency)
{
    // These sizes become bitmap sizes, so all must be positive. A reversed source rectangle draws
    // nothing here; only the plain path mirrors it.
    if (dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0)
        return;
    const bool inside = Inside(source, xSrc, ySrc, dxSrc, dySrc);
    std::unique_ptr<TCVBitmap> resampled;
    if (dxDst <= dxSrc && source.GetPixelFormat() == cv1g && !source.GetHasAlphaChannel()) {
        // Reducing a 1-bit picture: the box reduction keeps thin lines visible as grey.
        resampled = std::make_unique<TCVBitmap>(dxDst, dyDst, cv24RGB);
        if (resampled->IsEmpty())
            return;
        if (inside) {
            // The reduction takes inclusive corners, hence the - 1: xSrc = 10 with dxSrc = 4
            // covers columns 10 to 13.
            _SubResample1bitFilteredEx(source, xSrc, ySrc, xSrc + dxSrc - 1, ySrc + dySrc - 1, *resampled);
        } else {
            const std::unique_ptr<TCVBitmap> visible = CopyRect(source, xSrc, ySrc, dxSrc, dySrc);
            if (!visible)
                return;
            _SubResample1bitFilteredEx(*visible, 0, 0, dxSrc - 1, dySrc - 1, *resampled);
        }
    } else {
        // Working on a copy also means that the conversion to cv24RGB below leaves the caller's
        // picture in its own format.
        const std::unique_ptr<TCVBitmap> visible = CopyRect(source, xSrc, ySrc, dxSrc, dySrc);
        if (!visible)
            return;
        const TCVPixelFormat format = visible->GetPixelFormat();
        // The resamplers write cv24RGB from cv24RGB only: other formats are converted first.
        if (format != cv1g && format != cv24RGB && !visible->SetPixelFormat(cv24RGB))
            return;
        resampled =
            std::make_unique<TCVBitmap>(dxDst, dyDst, format == cv1g && IsProjectionFilter(filter) ? cv1g : cv24RGB);
        if (resampled->IsEmpty())
            return;
        if (format == cv1g)
            _Resample1bitEx(*visible, *resampled, filter);
        else
            _ResampleEx(*visible, *resampled, filter);
        // The alpha goes through the same rectangle, size and filter as the colours, so both stay
        // aligned. If it cannot be resampled, nothing is drawn.
        if (source.GetHasAlphaChannel()) {
            TCVBitmap& alpha = *source.GetAlphaChannel();
            const std::unique_ptr<TCVBitmap> visibleAlpha = CopyRect(alpha, xSrc, ySrc, dxSrc, dySrc);
            TCVBitmap* resampledAlpha = resampled->GetAlphaChannel();
            if (!visibleAlpha || resampledAlpha == nullptr || resampledAlpha->IsEmpty())
                return;
            _Resamplecv8g(*visibleAlpha, *resampledAlpha, filter);
            // The final StretchRectTo reads this flag to decide whether the resampled alpha
            // counts, so it has to follow the source's.
            resampledAlpha->SetFull(alpha.GetFull());
        }
    }
    // rfNone ends the recursion: this call takes the plain path at zoom 1. Transparency is applied
    // only here.
    resampled->StretchRectTo(dest, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, rfNone, transparency);
}

// Writes one destination pixel of the plain path from source pixel (sx, sy).
void WritePixel(TCVBitmap& source, const uint8_t* from, int32_t sx, int32_t sy, uint8_t* to)
{
    switch (source.GetPixelFormat()) {
    case cv1g:
        // A set bit becomes white and a clear one black, without consulting the palette.
        std::memset(to, qm::GetBit(from, sx) ? 255 : 0, 3);
        break;
    case cv24RGB:
        std::memcpy(to, from + 3 * static_cast<int64_t>(sx), 3);
        break;
    default: {
        // GetPixels does the conversion for the remaining formats; the bytes are then stored in
        // the blue, green, red order of a cv24RGB row.
        const TRGB c = source.GetPixels(sx, sy);
        to[0] = c.b;
        to[1] = c.g;
        to[2] = c.r;
        break;
    }
    }
}

} // namespace

// A filter matters only when the size changes: StretchFiltered then resamples and calls back with
// rfNone. Otherwise each destination pixel takes one source pixel through two lookup tables, first
// for the alpha, then for the colours.
void TCVBitmap::StretchRectTo(TCVBitmap& Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                              int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter Filter, int32_t Transparency)
{
    // Dest's rows are written three bytes a pixel.
    if (IsEmpty() || Dest.IsEmpty() || Dest.GetPixelFormat() != cv24RGB)
        return;
    if (Filter != rfNone && (dxDst != dxSrc || dyDst != dySrc)) {
        StretchFiltered(*this, Dest, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, Filter, Transparency);
        return;
    }
    // Guards the divisions below. A negative destination size passes this test but ends at x1 > x2
    // or y1 > y2.
    if (dxDst == 0 || dyDst == 0)
        return;
    // Truncation keeps the zoom from overshooting: 100 columns stretched to 300 give 5461, and the
    // last one, d = 299, reads 1632839 >> 14 = 99.
    const auto zx = static_cast<int64_t>(static_cast<double>(dxSrc) / dxDst * kZoomOne);
    const auto zy = static_cast<int64_t>(static_cast<double>(dySrc) / dyDst * kZoomOne);
    const int64_t x1 = std::max<int64_t>(xDst, 0);
    const int64_t x2 = std::min<int64_t>(static_cast<int64_t>(xDst) + dxDst - 1, Dest.GetWidth() - 1);
    const int64_t y1 = std::max<int64_t>(yDst, 0);
    const int64_t y2 = std::min<int64_t>(static_cast<int64_t>(yDst) + dyDst - 1, Dest.GetHeight() - 1);
    if (x1 > x2 || y1 > y2)
        return;
    TCVBitmap* sourceAlpha = GetHasAlphaChannel() ? GetAlphaChannel() : nullptr;
    const bool alphaTakesPart = sourceAlpha != nullptr && !sourceAlpha->GetFull() && !sourceAlpha->IsEmpty();
    // The tables start at the clipped x1 and y1 but measure from the unclipped xDst and yDst, so
    // cutting off the left part does not shift the picture: with xDst = -10 the first visible
    // column uses d = 10.
    const std::vector<int32_t> cols = SourceTable(x1, x2 - x1 + 1, xDst, xSrc, zx, GetWidth());
    const std::vector<int32_t> rows = SourceTable(y1, y2 - y1 + 1, yDst, ySrc, zy, GetHeight());

    const auto limit = static_cast<uint8_t>(std::clamp(Transparency, 0, 255));
    TCVBitmap* destAlpha = Dest.GetAlphaChannel();
    if (destAlpha != nullptr && !destAlpha->IsEmpty()) {
        for (int64_t y = y1; y <= y2; ++y) {
            uint8_t* out = destAlpha->GetScanLine(static_cast<int32_t>(y));
            const uint8_t* in = alphaTakesPart ? sourceAlpha->GetScanLine(rows[static_cast<size_t>(y - y1)]) : nullptr;
            // Transparency is a ceiling, not a factor: at 128, a source alpha of 200 becomes 128
            // and one of 50 stays 50. Without a source alpha in use, the limit itself is written.
            for (int64_t x = x1; x <= x2; ++x)
                out[x] = in != nullptr ? std::min(in[cols[static_cast<size_t>(x - x1)]], limit) : limit;
        }
        // Values below 255 can only have come from the source alpha or a lower limit; otherwise
        // the flag is left as it was.
        if (alphaTakesPart || limit != 255)
            destAlpha->SetFull(false);
    }
    // Colours replace what Dest held and are not blended with it; the opacity is recorded only in
    // Dest's alpha.
    for (int64_t y = y1; y <= y2; ++y) {
        const int32_t sy = rows[static_cast<size_t>(y - y1)];
        const uint8_t* from = GetScanLine(sy);
        uint8_t* to = Dest.GetScanLine(static_cast<int32_t>(y));
        for (int64_t x = x1; x <= x2; ++x)
            WritePixel(*this, from, cols[static_cast<size_t>(x - x1)], sy, to + 3 * x);
    }
}
