// Packed device-independent bitmaps: the owned block, the header record, export, checked import and gamma.
#include "core/bitmap/dib_exchange.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/bit_counts.h"
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/print_log.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "core/bitmap/video_frames.h"
#include "platform/base/records.h"

namespace {

// Bytes of a row of Width pixels of Bits bits, padded to 32 bits.
int64_t DIBRowLen(int64_t width, int32_t bits)
{
    return CVBitmapRowLen(width, bits, 32);
}

// A range of bytes of a block, or nothing when it does not lie wholly inside it. Offsets and lengths come
// from headers, so they are 64-bit and checked before any pointer is formed.
std::optional<std::span<const uint8_t>> Within(std::span<const uint8_t> block, int64_t offset, int64_t length)
{
    // The block size becomes signed 64-bit so that it compares directly with offsets and lengths
    // worked out from 32-bit header fields.
    const auto size = static_cast<int64_t>(block.size());
    // The end is tested as length > size - offset, because offset + length could overflow. The
    // earlier offset > size test keeps that subtraction from going negative.
    if (offset < 0 || length < 0 || offset > size || length > size - offset)
        return std::nullopt;
    return block.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
}

// ---------------------------------------------------------------------------------------------------- export

constexpr int32_t kDIBSpareBytes = 4; // the block is allocated four bytes longer than it needs

// The formats whose rows can be copied into a DIB as they are. WritePackedDIB, ExportBits,
// ExportTableBytes and WriteRow handle the same set, so a new format has to be added to each of
// them.
bool IsExportFormat(TCVPixelFormat format)
{
    return format == cv1g || format == cv8p || format == cv8g || format == cv24RGB;
}

int32_t ExportBits(TCVPixelFormat format)
{
    switch (format) {
    case cv1g:
        return 1;
    case cv8p:
    case cv8g:
        return 8;
    case cv24RGB:
        return 24;
    default:
        return 0;
    }
}

// Each colour takes 4 bytes: 2 entries make 8 bytes for 1 bit, and 256 entries make 1024 for 8
// bits. A cv8p picture with a shorter palette still gets the full table.
int64_t ExportTableBytes(TCVPixelFormat format)
{
    switch (format) {
    case cv1g:
        return 8;
    case cv8p:
    case cv8g:
        return 1024;
    default:
        return 0;
    }
}

// A half-open rectangle in picture pixels: x2 and y2 lie one past the last column and row, so the
// width is x2 - x1.
struct TExportRect
{
    int32_t x1, y1, x2, y2;
};

// 0 for a far edge means the picture's edge; everything is then kept inside the picture.
TExportRect ClampToPicture(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height)
{
    TExportRect r{};
    // The far edges are settled first because the near edges are then clamped to them, which keeps
    // x1 <= x2 and y1 <= y2. In a picture 100 wide, x1 = 150 and x2 = 0 give x2 = 100 and x1 =
    // 100, a width of 0 and never a negative one.
    r.x2 = x2 == 0 ? width : std::clamp(x2, 0, width);
    r.y2 = y2 == 0 ? height : std::clamp(y2, 0, height);
    r.x1 = std::clamp(x1, 0, r.x2);
    r.y1 = std::clamp(y1, 0, r.y2);
    return r;
}

int32_t PixelsPerMeter(int32_t dpi)
{
    // One metre is about 39.37 inches, and the result is truncated, not rounded: 96 dpi gives
    // 3779.5 and is stored as 3779.
    return qm::TruncToInt32(dpi * 39.3700787);
}

// Relies on a table that is already zero: only the bytes that differ from 0 are written, so unused
// entries stay black.
void WriteColorTable(TCVBaseBitmap& bitmap, uint8_t* table)
{
    switch (bitmap.GetPixelFormat()) {
    case cv1g:
        // Entry 0 stays black from the zero-filled block; entry 1 becomes white, its fourth byte
        // included.
        std::memset(table + 4, 0xFF, 4);
        break;
    case cv8p: {
        // The table has room for 256 entries, so a longer palette is cut off there instead of
        // running into the rows.
        const int32_t count = std::clamp(bitmap.GetPaletteLen(), 0, 256);
        for (int32_t i = 0; i < count; ++i) {
            const TRGB c = bitmap.GetPalette(i);
            table[4 * i] = c.b;
            table[4 * i + 1] = c.g;
            table[4 * i + 2] = c.r;
        }
        break;
    }
    case cv8g:
        for (int32_t i = 0; i < 256; ++i)
            std::memset(table + 4 * i, i, 3);
        break;
    default:
        break;
    }
}

// Copies pixels x1 to x1 + width - 1 of one picture row to the start of dest. The caller has
// already clamped the range to the picture; nothing is checked here.
void WriteRow(TCVBaseBitmap& bitmap, int32_t row, int32_t x1, int32_t width, uint8_t* dest)
{
    const uint8_t* source = bitmap.GetScanLine(row);
    switch (bitmap.GetPixelFormat()) {
    case cv1g:
        // A 1-bit run may start in the middle of a byte, so it cannot be copied with memcpy. The
        // 64-bit row length is capped at INT32_MAX because it is passed as a 32-bit value.
        _CopyBits(dest, source, 0, x1, width, static_cast<int32_t>(std::min<int64_t>(bitmap.GetRowLen(), INT32_MAX)));
        break;
    case cv8p:
    case cv8g:
        std::memcpy(dest, source + x1, static_cast<size_t>(width));
        break;
    case cv24RGB:
        std::memcpy(dest, source + 3 * static_cast<int64_t>(x1), 3 * static_cast<size_t>(width));
        break;
    default:
        break;
    }
}

const char* ExportFormatLogLine(TCVPixelFormat format)
{
    switch (format) {
    case cv1g:
        return "_CopyBitmaptoDIBEx: cv1g";
    case cv8p:
    case cv8g:
        return "_CopyBitmaptoDIBEx: cv8g or cv8p";
    case cv24RGB:
        return "_CopyBitmaptoDIBEx: cv24RGB";
    default:
        return nullptr;
    }
}

// Lays out one block: header, colour table, rows from bottom to top, then the spare bytes. A
// 24-bit rectangle of 10 by 2 pixels has rows of 30 bytes padded to 32, so it needs 40 + 0 + 64 +
// 4 = 108 bytes. An empty block means that the size overflowed or memory ran out.
qm::TDIBBlock WritePackedDIB(TCVBaseBitmap& bitmap, const TExportRect& r, int32_t dpix, int32_t dpiy)
{
    const TCVPixelFormat format = bitmap.GetPixelFormat();
    const int32_t width = r.x2 - r.x1;
    const int32_t height = r.y2 - r.y1;
    const int32_t bits = ExportBits(format);
    const int64_t rowLen = DIBRowLen(width, bits);
    const int64_t table = ExportTableBytes(format);
    int64_t size = 0;
    // Width and height can each be close to 2^31, and at 3 bytes a pixel their product no longer
    // fits in 64 bits. A wrapped size would allocate a small block that the row loop then
    // overruns.
    if (__builtin_mul_overflow(rowLen, static_cast<int64_t>(height), &size) ||
        __builtin_add_overflow(size, table + qm::kDIBInfoHeaderSize + kDIBSpareBytes, &size))
        return {};
    CVPrintLogWrite("_CopyBitmaptoDIBEx: allocate " + std::to_string(size) + " bytes");
    qm::TDIBBlock block = qm::TDIBBlock::Allocate(static_cast<size_t>(size));
    if (!block)
        return {};
    // Fields not assigned below keep the defaults of the record, and the image size is among them.
    qm::TDIBInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biXPelsPerMeter = PixelsPerMeter(dpix);
    header.biYPelsPerMeter = PixelsPerMeter(dpiy);
    // The log line doubles as the test for a supported format. Another format gets here only when
    // its 24-bit copy came out empty; it skips this part and yields a header with no colour table
    // or rows.
    if (const char* line = ExportFormatLogLine(format)) {
        CVPrintLogWrite(line);
        header.biBitCount = static_cast<uint16_t>(bits);
        // The rows start right behind the full colour table, the place a reader computes from the
        // header when the table has its full size.
        uint8_t* rows = block.Data() + qm::kDIBInfoHeaderSize + table;
        WriteColorTable(bitmap, block.Data() + qm::kDIBInfoHeaderSize);
        // The block is zero-filled, so the bytes behind each row's pixels and the spare bytes stay zero.
        for (int32_t i = 0; i < height; ++i)
            WriteRow(bitmap, r.y2 - 1 - i, r.x1, width, rows + i * rowLen);
    }
    qm::WriteDIBInfoHeader(header, block.Data());
    return block;
}

// ---------------------------------------------------------------------------------------------------- import

enum class TDecode : uint8_t
{
    None, // a layout that is not converted (run-length, unknown codes): the import refuses it
    Mono,
    Indexed4,
    Indexed8,
    Bits16,
    Rgb24,
    Rgb32,
    Yuv,
};

// The 16-bit bit-field rule: each mask is taken as a run of R, G and B bits, red highest, and shifted so that
// each channel lands in the high bits of its byte.
struct TBitFields
{
    // The defaults describe 5-5-5 pixels and serve 16-bit DIBs that carry no masks. The shifts
    // follow the formula in MakeBitFields: 5 + 5 + 5 - 8 = 7, 5 + 5 - 8 = 2 and 8 - 5 = 3.
    uint32_t Red = 0x7C00;
    uint32_t Green = 0x03E0;
    uint32_t Blue = 0x001F;
    int32_t RedShift = 7;
    int32_t GreenShift = 2;
    int32_t BlueShift = 3;
};

// Everything the conversion needs, decided and checked before the bitmap is touched.
struct TImportPlan
{
    // Also the result of a successful import, which is why a plan with 0 here must never be
    // returned.
    int32_t BitCount = 0;
    int32_t Width = 0;
    // The height without its sign; the sign survives in TopDownRows and YuvTopDown.
    int32_t Rows = 0;
    bool TopDownRows = false; // DIB row 0 is the picture's top row
    TCVPixelFormat Format = cv24RGB;
    TDecode Decode = TDecode::None;
    // A view of the caller's bytes, not a copy: the plan must not outlive the block it was made
    // from.
    std::span<const uint8_t> Data;
    // Stays 0 for YUV frames, whose size is checked with YUVFrameSize and which never pass through
    // ConvertRows.
    int64_t RowLen = 0;
    std::array<TRGB, 256> Palette{};
    TBitFields Fields;
    qm::TYUVLayout Layout = qm::yuvYUY2;
    bool YuvTopDown = false;
};

struct TFourCCRoute
{
    uint32_t Code;
    qm::TYUVLayout Layout;
    bool FlagWhenHeightPositive; // the row-order flag is biHeight > 0 when true, biHeight < 0 when false
};

// Several codes share one layout. The flag makes the same height mean different things: with
// biHeight 240, YUY2 sets YuvTopDown to true while Y41P sets it to false.
constexpr std::array<TFourCCRoute, 15> kFourCCRoutes{{
    {qm::FourCC('I', '4', '2', '0'), qm::yuvI420, true},
    {qm::FourCC('I', 'Y', 'U', 'V'), qm::yuvI420, true},
    {qm::FourCC('Y', '2', '1', '1'), qm::yuvY211, true},
    {qm::FourCC('I', 'Y', 'U', '1'), qm::yuvIYU1, true},
    {qm::FourCC('I', 'Y', 'U', '2'), qm::yuvIYU2, true},
    {qm::FourCC('Y', 'V', '1', '2'), qm::yuvYV12, true},
    {qm::FourCC('Y', 'U', 'Y', '2'), qm::yuvYUY2, true},
    {qm::FourCC('Y', 'U', 'N', 'V'), qm::yuvYUY2, true},
    {qm::FourCC('Y', 'V', 'U', '9'), qm::yuvYVU9, true},
    {qm::FourCC('Y', 'V', 'Y', 'U'), qm::yuvYVYU, true},
    {qm::FourCC('U', 'Y', 'V', 'Y'), qm::yuvUYVY, true},
    {qm::FourCC('U', 'Y', 'N', 'V'), qm::yuvUYVY, true},
    {qm::FourCC('C', 'L', 'J', 'R'), qm::yuvCLJR, true},
    {qm::FourCC('Y', '4', '1', 'P'), qm::yuvY41P, false},
    {qm::FourCC('c', 'y', 'u', 'v'), qm::yuvUYVY, false},
}};

// The match is exact, including upper and lower case. A code that is not in the table gives
// nullptr, which leaves the plan at TDecode::None and so refuses the import.
const TFourCCRoute* FindFourCC(uint32_t code)
{
    for (const TFourCCRoute& route : kFourCCRoutes)
        if (route.Code == code)
            return &route;
    return nullptr;
}

bool ShiftInRange(int32_t shift)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, and the
    // counts here come from masks in the input.
    return shift >= 0 && shift < 32;
}

// Masks whose widths would make a shift negative or 32 and more describe no 16-bit pixel: refused.
bool MakeBitFields(uint32_t red, uint32_t green, uint32_t blue, TBitFields& fields)
{
    const int32_t r = _GetBitCount(red);
    const int32_t g = _GetBitCount(green);
    const int32_t b = _GetBitCount(blue);
    // With 5-6-5 masks (0xF800, 0x07E0, 0x001F) the shifts are 16 - 8 = 8, 11 - 8 = 3 and 8 - 5 =
    // 3. With 3-3-2 masks the green shift would be 5 - 8 = -3, so they are refused.
    fields = {red, green, blue, r + g + b - 8, g + b - 8, 8 - b};
    return ShiftInRange(fields.RedShift) && ShiftInRange(fields.GreenShift) && ShiftInRange(fields.BlueShift);
}

bool IsDIBBitCount(int32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The colour table of an indexed DIB; entries past biClrUsed read as black.
bool ReadPalette(std::span<const uint8_t> dib, const qm::TDIBInfoHeader& h, TImportPlan& plan, int64_t& tableEnd)
{
    // 2, 16 or 256 entries for 1, 4 or 8 bits. Refusing a larger biClrUsed also keeps the loop
    // below inside the 256 entries of Palette.
    const int64_t full = int64_t{1} << h.biBitCount;
    if (h.biClrUsed > full)
        return false;
    // A count of 0 in the header stands for the full table, not for an empty one.
    const int64_t entries = h.biClrUsed == 0 ? full : h.biClrUsed;
    const auto table = Within(dib, h.biSize, 4 * entries);
    if (!table)
        return false;
    for (int64_t i = 0; i < entries; ++i)
        plan.Palette[static_cast<size_t>(i)] = TRGB{(*table)[4 * i], (*table)[4 * i + 1], (*table)[4 * i + 2]};
    // The pixels of a packed DIB follow the entries that are really stored. An 8-bit DIB with a
    // 40-byte header and 16 colours has its pixels at 40 + 64 = 104.
    tableEnd = h.biSize + 4 * entries;
    return true;
}

// Uncompressed and bit-field layouts. Returns false to refuse; leaves Decode None for layouts not converted.
bool PlanUncompressed(std::span<const uint8_t> dib, const qm::TDIBInfoHeader& h, TImportPlan& plan, int64_t& dataOffset)
{
    const int32_t bits = h.biBitCount;
    if (!IsDIBBitCount(bits))
        return false;
    const uint32_t c = h.biCompression;
    // True with Decode still None is not a success: PlanImport refuses such a plan further on.
    if (c == qm::BI_RLE8 || c == qm::BI_RLE4)
        return true; // run-length data is not expanded
    // Colour tables of 16, 24 and 32-bit DIBs (biClrUsed entries, after the masks) lie before the pixels.
    const int64_t optionalTable = 4 * static_cast<int64_t>(h.biClrUsed);
    switch (bits) {
    case 1:
    case 4:
    case 8:
        if (!ReadPalette(dib, h, plan, dataOffset))
            return false;
        plan.Decode = bits == 1 ? TDecode::Mono : bits == 4 ? TDecode::Indexed4 : TDecode::Indexed8;
        return true;
    case 16:
        if (c == qm::BI_BITFIELDS) {
            // Three masks of 4 bytes each, directly behind the header. Within is needed because
            // the header may be the last thing in the block.
            const auto masks = Within(dib, h.biSize, 12);
            if (!masks)
                return false;
            qm::RecordReader reader(*masks);
            const uint32_t red = reader.ReadU32();
            const uint32_t green = reader.ReadU32();
            const uint32_t blue = reader.ReadU32();
            if (!MakeBitFields(red, green, blue, plan.Fields))
                return false;
            dataOffset = h.biSize + 12 + optionalTable;
        } else {
            // Without masks, Fields keeps its 5-5-5 defaults.
            dataOffset = h.biSize + optionalTable;
        }
        plan.Decode = TDecode::Bits16;
        return true;
    case 24:
        // 24-bit pixels with another compression code leave Decode at None and are refused by
        // PlanImport.
        if (c == qm::BI_RGB) {
            dataOffset = h.biSize + optionalTable;
            plan.Decode = TDecode::Rgb24;
        }
        return true;
    case 32:
        // Masks of a 32-bit DIB are stepped over but not read; DecodePixel takes the first three
        // bytes of each pixel as they stand.
        dataOffset = h.biSize + (c == qm::BI_BITFIELDS ? 12 : 0) + optionalTable;
        plan.Decode = TDecode::Rgb32;
        return true;
    default:
        return false;
    }
}

// Checks the header against the bytes given and decides the conversion; empty to refuse.
std::optional<TImportPlan> PlanImport(std::span<const uint8_t> dib, const std::span<const uint8_t>* bits)
{
    const std::optional<qm::TDIBInfoHeader> header = qm::ReadDIBInfoHeader(dib);
    if (!header)
        return std::nullopt;
    const qm::TDIBInfoHeader& h = *header;
    // INT32_MIN has no positive counterpart in 32 bits, so negating it below would overflow. A
    // width of at least 1 also keeps RowLen above 0, which the division further down needs.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return std::nullopt;
    TImportPlan plan;
    plan.BitCount = h.biBitCount;
    plan.Width = h.biWidth;
    plan.Rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    plan.TopDownRows = h.biHeight < 0;
    // Only 1-bit DIBs keep their depth; the others are expanded to 24 bits, so no palette has to
    // be set on the bitmap.
    plan.Format = h.biBitCount == 1 ? cv1g : cv24RGB;

    // YUV frames keep this offset: their data is taken to start right behind the header.
    int64_t dataOffset = h.biSize;
    // The codes up to BI_BITFIELDS are small numbers, while a four-character code is a large one,
    // so a single comparison separates the two families.
    if (h.biCompression <= qm::BI_BITFIELDS) {
        if (!PlanUncompressed(dib, h, plan, dataOffset))
            return std::nullopt;
        plan.RowLen = DIBRowLen(plan.Width, h.biBitCount);
    } else if (const TFourCCRoute* route = FindFourCC(h.biCompression)) {
        // Bit count 0 is the result that says "refused": a frame declaring it would be converted and reported as
        // not imported.
        if (plan.Format != cv24RGB || h.biBitCount == 0)
            return std::nullopt;
        plan.Decode = TDecode::Yuv;
        plan.Layout = route->Layout;
        plan.YuvTopDown = route->FlagWhenHeightPositive ? h.biHeight > 0 : h.biHeight < 0;
    }
    // Nothing stands behind the declared size of a layout that is not converted: a picture of that size would be
    // blank, and could be as large as the header cares to say.
    if (plan.Decode == TDecode::None)
        return std::nullopt;

    // With separate pixels the offset is not used, though the palette and masks are still read
    // from dib. Without them the offset must lie inside the block, because subspan past the end is
    // undefined.
    if (bits == nullptr && dataOffset > static_cast<int64_t>(dib.size()))
        return std::nullopt;
    plan.Data = bits != nullptr ? *bits : dib.subspan(static_cast<size_t>(dataOffset));
    const int64_t available = static_cast<int64_t>(plan.Data.size());
    if (plan.Decode == TDecode::Yuv) {
        const std::optional<int64_t> frame = qm::YUVFrameSize(plan.Layout, plan.Width, plan.Rows);
        if (!frame || *frame > available)
            return std::nullopt;
    } else if (plan.Rows > available / plan.RowLen) {
        // Dividing avoids the overflow that Rows * RowLen could have. With rows of 16 bytes and
        // 159 bytes available there are 9 whole rows, so a height of 10 is refused.
        return std::nullopt;
    }
    return plan;
}

// Row converters: each fills one bitmap row of RowBytes bytes from one DIB row; bytes behind the pixels are 0.
void DecodeMono(const TImportPlan& p, const uint8_t* src, uint8_t* dst, int64_t rowBytes)
{
    const int64_t used = std::min<int64_t>((p.Width + 7) / 8, rowBytes);
    std::memcpy(dst, src, static_cast<size_t>(used));
    // Clears the bits behind the last pixel in its byte. For a width of 10, 2 bits are used in the
    // second byte: 0xFF00 >> 2 is 0x3FC0, whose low byte 0xC0 keeps just the top two bits.
    if (p.Width % 8 != 0 && used == (p.Width + 7) / 8)
        dst[used - 1] &= static_cast<uint8_t>(0xFF00u >> (p.Width % 8));
    std::memset(dst + used, 0, static_cast<size_t>(rowBytes - used));
}

// Widens each channel without filling its low bits, so full 5-bit white, 0x7FFF, becomes 248, 248,
// 248 and not 255. Blue shifts left because its bits already sit at the bottom of the pixel.
TRGB Decode16(const TBitFields& f, uint32_t p)
{
    TRGB c;
    c.r = static_cast<uint8_t>((p & f.Red) >> f.RedShift);
    c.g = static_cast<uint8_t>((p & f.Green) >> f.GreenShift);
    c.b = static_cast<uint8_t>(((p & 0xFF) & (f.Blue & 0xFF)) << f.BlueShift);
    return c;
}

TRGB DecodePixel(const TImportPlan& p, const uint8_t* src, int32_t x)
{
    switch (p.Decode) {
    case TDecode::Indexed4: {
        const uint8_t byte = src[x / 2];
        // The high half of the byte is the left pixel: 0x3A gives entry 3 for even x and entry 10
        // for odd x.
        return p.Palette[(x & 1) != 0 ? byte & 0x0F : byte >> 4];
    }
    case TDecode::Indexed8:
        return p.Palette[src[x]];
    case TDecode::Bits16:
        // The two bytes are joined low byte first, whatever the byte order of the machine.
        return Decode16(p.Fields, src[2 * x] | (src[2 * x + 1] << 8));
    case TDecode::Rgb32:
        return TRGB{src[4 * x], src[4 * x + 1], src[4 * x + 2]};
    default:
        return TRGB{src[3 * x], src[3 * x + 1], src[3 * x + 2]};
    }
}

void DecodeColourRow(const TImportPlan& p, const uint8_t* src, uint8_t* dst, int64_t rowBytes)
{
    // Never more pixels than the target row can hold, so a shorter bitmap row cuts the picture
    // instead of being overrun.
    const int32_t width = static_cast<int32_t>(std::min<int64_t>(p.Width, rowBytes / 3));
    // Treats the row as an array of TRGB, which works only while TRGB is exactly three bytes with
    // no padding.
    auto* out = reinterpret_cast<TRGB*>(dst);
    if (p.Decode == TDecode::Rgb24)
        std::memcpy(dst, src, 3 * static_cast<size_t>(width));
    else
        for (int32_t x = 0; x < width; ++x)
            out[x] = DecodePixel(p, src, x);
    const int64_t used = 3 * static_cast<int64_t>(width);
    std::memset(dst + used, 0, static_cast<size_t>(rowBytes - used));
}

void ConvertRows(const TImportPlan& plan, TCVBaseBitmap& bitmap)
{
    const int64_t rowBytes = bitmap.GetRowLen();
    for (int32_t r = 0; r < plan.Rows; ++r) {
        const uint8_t* src = plan.Data.data() + r * plan.RowLen;
        // Rows of a DIB with positive height are stored bottom first: of 5 rows, DIB row 0 goes to
        // picture row 4.
        uint8_t* dst = bitmap.GetScanLine(plan.TopDownRows ? r : plan.Rows - 1 - r);
        if (plan.Decode == TDecode::Mono)
            DecodeMono(plan, src, dst, rowBytes);
        else
            DecodeColourRow(plan, src, dst, rowBytes);
    }
}

int32_t ImportDIB(std::span<const uint8_t> dib, TCVBaseBitmap& bitmap, const std::span<const uint8_t>* bits)
{
    // All checks come before the bitmap is touched, so the converters can index the source without
    // testing it again.
    const std::optional<TImportPlan> plan = PlanImport(dib, bits);
    if (!plan) {
        bitmap.Allocate(0, 0, cv24RGB);
        return 0;
    }
    // The size is read back because the converters write plan->Rows rows through GetScanLine; a
    // bitmap that ended up with another size would be written outside its pixels.
    if (!bitmap.Allocate(plan->Width, plan->Rows, plan->Format) || bitmap.GetWidth() != plan->Width ||
        bitmap.GetHeight() != plan->Rows)
        return 0;
    if (plan->Decode == TDecode::Yuv)
        qm::CopyYUVFrameToBitmap(plan->Layout, plan->Data, bitmap, plan->YuvTopDown);
    else
        ConvertRows(*plan, bitmap);
    // Never 0, since PlanImport refuses a bit count of 0, so callers can tell success from
    // refusal.
    return plan->BitCount;
}

int32_t ImportIntoTBitmap(std::span<const uint8_t> dib, TBitmap& bitmap, const std::span<const uint8_t>* bits)
{
    TCVBitmap wrapper;
    // Nothing is copied back after the import, so the result depends on the wrapper working on the
    // caller's bitmap itself.
    wrapper.EncapsulateTBitmap(&bitmap, false);
    return ImportDIB(dib, wrapper, bits);
}

} // namespace

namespace qm {

void TDIBBlock::FreeBytes::operator()(uint8_t* p) const noexcept
{
    // Must match the calloc in Allocate; delete on this memory would be undefined.
    std::free(p);
}

TDIBBlock TDIBBlock::Allocate(size_t Size)
{
    TDIBBlock block;
    if (Size == 0)
        return block;
    // The zero fill is part of the contract: WritePackedDIB leaves row padding, spare bytes and
    // black colour entries unwritten.
    block.FBytes.reset(static_cast<uint8_t*>(std::calloc(Size, 1)));
    // The size is set only with real memory behind it, so a failed allocation has no bytes and no
    // length.
    if (block.FBytes)
        block.FSize = Size;
    return block;
}

std::optional<TDIBInfoHeader> ReadDIBInfoHeader(std::span<const uint8_t> Bytes)
{
    // The reads must follow the field order of the stored record. Running out of bytes is noticed
    // once, through Ok(), after the last field.
    RecordReader reader(Bytes);
    TDIBInfoHeader h;
    h.biSize = reader.ReadU32();
    h.biWidth = reader.ReadI32();
    h.biHeight = reader.ReadI32();
    h.biPlanes = reader.ReadU16();
    h.biBitCount = reader.ReadU16();
    h.biCompression = reader.ReadU32();
    h.biSizeImage = reader.ReadU32();
    h.biXPelsPerMeter = reader.ReadI32();
    h.biYPelsPerMeter = reader.ReadI32();
    h.biClrUsed = reader.ReadU32();
    h.biClrImportant = reader.ReadU32();
    // Longer headers are accepted, but only the common fields are read; later offsets start from
    // biSize and so skip the rest. The upper limit keeps that start inside the block.
    if (!reader.Ok() || h.biSize < kDIBInfoHeaderSize || h.biSize > Bytes.size())
        return std::nullopt;
    return h;
}

void WriteDIBInfoHeader(const TDIBInfoHeader& Header, uint8_t* Dest)
{
    RecordWriter writer;
    writer.WriteU32(Header.biSize);
    writer.WriteI32(Header.biWidth);
    writer.WriteI32(Header.biHeight);
    writer.WriteU16(Header.biPlanes);
    writer.WriteU16(Header.biBitCount);
    writer.WriteU32(Header.biCompression);
    writer.WriteU32(Header.biSizeImage);
    writer.WriteI32(Header.biXPelsPerMeter);
    writer.WriteI32(Header.biYPelsPerMeter);
    writer.WriteU32(Header.biClrUsed);
    writer.WriteU32(Header.biClrImportant);
    // Dest must have room for kDIBInfoHeaderSize bytes. It needs no alignment, because the record
    // is copied as bytes.
    std::memcpy(Dest, writer.Bytes().data(), kDIBInfoHeaderSize);
}

std::optional<TCheckedDIB> CheckPackedDIB(std::span<const uint8_t> Dib, const std::span<const uint8_t>* Bits)
{
    // Runs the same plan as an import, so a DIB that passes here is one the import would accept,
    // without any pixels being converted.
    const std::optional<TImportPlan> plan = PlanImport(Dib, Bits);
    if (!plan)
        return std::nullopt;
    // Reading the header again cannot fail: PlanImport has just read it from the same bytes.
    TCheckedDIB checked{*ReadDIBInfoHeader(Dib), {}, {}};
    const TDIBInfoHeader& h = checked.Header;
    if (plan->Decode == TDecode::Mono || plan->Decode == TDecode::Indexed4 || plan->Decode == TDecode::Indexed8) {
        // The same count as in ReadPalette, which has already refused anything above the full
        // table, so Palette is not overrun.
        const uint32_t entries = h.biClrUsed == 0 ? 1u << h.biBitCount : h.biClrUsed;
        for (uint32_t i = 0; i < entries; ++i) {
            const TRGB c = plan->Palette[i];
            checked.Colors.push_back(TRGBQuad{c.b, c.g, c.r, 0});
        }
    }
    // Points into Dib or Bits, so the result is valid only as long as those bytes are.
    checked.Data = plan->Data;
    return checked;
}

} // namespace qm

qm::TDIBBlock _CopyBitmaptoDIBEx(TCVBaseBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dpix,
                                 int32_t dpiy)
{
    CVPrintLogWrite("_CopyBitmaptoDIBEx: begin");
    if (!IsExportFormat(Bitmap.GetPixelFormat())) {
        CVPrintLogWrite("_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse");
        TCVBitmap copy;
        copy.Assign(&Bitmap);
        // An empty copy must not recurse; it goes on with the original bitmap and ends as a header
        // without rows.
        if (!copy.IsEmpty()) {
            copy.SetPixelFormat(cv24RGB);
            // Without this test a failed conversion would come back here in an unsupported format
            // and recurse again. With it the recursion goes one level deep.
            if (copy.GetPixelFormat() != cv24RGB || copy.IsEmpty())
                return {}; // the conversion found no memory
            return _CopyBitmaptoDIBEx(copy, x1, y1, x2, y2, dpix, dpiy);
        }
    }
    const TExportRect r = ClampToPicture(x1, y1, x2, y2, Bitmap.GetWidth(), Bitmap.GetHeight());
    return WritePackedDIB(Bitmap, r, dpix, dpiy);
}

int32_t _CopyDIB2BitmapEx(std::span<const uint8_t> Dib, TCVBaseBitmap& Bitmap)
{
    return ImportDIB(Dib, Bitmap, nullptr);
}

int32_t _CopyDIB2BitmapEx(std::span<const uint8_t> Dib, TCVBaseBitmap& Bitmap, std::span<const uint8_t> Bits)
{
    // The pointer to the parameter is good only during this call, which suffices because ImportDIB
    // does not keep it.
    return ImportDIB(Dib, Bitmap, &Bits);
}

int32_t _CopyDIB2Bitmap(std::span<const uint8_t> Dib, TBitmap& Bitmap)
{
    return ImportIntoTBitmap(Dib, Bitmap, nullptr);
}

int32_t _CopyDIB2Bitmap(std::span<const uint8_t> Dib, TBitmap& Bitmap, std::span<const uint8_t> Bits)
{
    return ImportIntoTBitmap(Dib, Bitmap, &Bits);
}

// Changes the pixels in place. Anything other than a well-formed uncompressed 24-bit DIB is left
// untouched, and the caller is not told.
void CVDIBGamma(std::span<uint8_t> Dib, double Gamma)
{
    const std::optional<qm::TDIBInfoHeader> header = qm::ReadDIBInfoHeader(Dib);
    if (!header || header->biCompression != qm::BI_RGB || header->biBitCount != 24 || header->biWidth <= 0 ||
        header->biHeight == 0 || header->biHeight == INT32_MIN)
        return;
    const qm::TDIBInfoHeader& h = *header;
    // Widened before negating; only the number of rows matters here, since each byte is mapped
    // alike whatever the row order.
    const int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    const int64_t rowLen = DIBRowLen(h.biWidth, 24);
    const int64_t offset = h.biSize + 4 * static_cast<int64_t>(h.biClrUsed);
    const auto size = static_cast<int64_t>(Dib.size());
    // The first test keeps size - offset from being negative, and dividing by rowLen avoids an
    // overflow in rows * rowLen.
    if (offset > size || rows > (size - offset) / rowLen)
        return;
    std::array<uint8_t, 256> table{};
    // The factor is 1/255, so the curve runs over 0 to 1 and 0 and 255 keep their values for a
    // positive Gamma. With Gamma 2, the value 64 becomes 255 * sqrt(0.251) = 127.75, rounded to
    // 128.
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = blimit(qm::RoundToInt32(255 * CVPower(i * 0.00392156862745098, 1 / Gamma)));
    for (int64_t r = 0; r < rows; ++r) {
        uint8_t* row = Dib.data() + offset + r * rowLen;
        // Stops at the last pixel, so the padding bytes keep their values. One table serves all
        // three channels, which makes their order irrelevant.
        for (int64_t i = 0; i < 3 * static_cast<int64_t>(h.biWidth); ++i)
            row[i] = table[row[i]];
    }
}
