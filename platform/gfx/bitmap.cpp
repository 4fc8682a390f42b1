// The class library's bitmap: its row buffer, size and format changes with pixel conversion, and its colour table.
#include "platform/gfx/bitmap.h"

#include "platform/base/exceptions.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The sixteen colours of the standard 4-bit table, in the order the system's colour tables use.
constexpr TRGBQuad kSixteenColors[16] = {
    {0, 0, 0, 0},     {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},   {128, 0, 0, 0}, {128, 0, 128, 0},
    {128, 128, 0, 0}, {192, 192, 192, 0}, {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0}, {0, 255, 255, 0},
    {255, 0, 0, 0},   {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
};

bool IsIndexed(TPixelFormat f)
{
    return f == pf1bit || f == pf4bit || f == pf8bit;
}

uint32_t ColorCountOf(TPixelFormat f)
{
    // Formats without a table give 0, which later makes GetColorTable and SetColorTable return at
    // once.
    return IsIndexed(f) ? (1u << TBitmapStorageBits(f)) : 0u;
}

// The table an indexed bitmap gets when it takes the format: black and white; the sixteen colours;
// for 8 bits the 6 x 6 x 6 colour cube followed by a ramp of 40 greys.
void StandardColorTable(TPixelFormat f, TRGBQuad* table)
{
    // Clears all 256 entries first, so that entry 0 of the 1-bit table is black and entries past
    // the format's count hold zeros.
    std::fill(table, table + 256, TRGBQuad{});
    if (f == pf1bit) {
        table[1] = {255, 255, 255, 0};
    } else if (f == pf4bit) {
        std::copy(std::begin(kSixteenColors), std::end(kSixteenColors), table);
    } else if (f == pf8bit) {
        // Blue changes fastest and red slowest, in steps of 51. Entry 100 has blue 100 % 6 = 4,
        // green 16 % 6 = 4 and red 100 / 36 = 2, that is 204, 204 and 102.
        for (int i = 0; i < 216; ++i)
            table[i] = {static_cast<uint8_t>((i % 6) * 51), static_cast<uint8_t>((i / 6 % 6) * 51),
                        static_cast<uint8_t>((i / 36) * 51), 0};
        for (int k = 0; k < 40; ++k) {
            // Runs from 0 at k = 0 to 255 at k = 39. Both ends repeat cube entries 0 and 215,
            // which win in NearestIndex because they come first.
            const auto v = static_cast<uint8_t>(k * 255 / 39);
            table[216 + k] = {v, v, v, 0};
        }
    }
}

uint32_t ReadIndex(const uint8_t* row, int32_t x, int32_t bits)
{
    switch (bits) {
    case 1:
        // The leftmost pixel sits in the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2
        // = 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

void WriteIndex(uint8_t* row, int32_t x, int32_t bits, uint32_t v)
{
    switch (bits) {
    case 1: {
        const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
        // Any nonzero v sets the bit, and the other seven pixels of the byte stay as they are.
        row[x >> 3] = static_cast<uint8_t>(v ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        // Even pixels take the high half of the byte, odd ones the low half; the neighbour's half
        // is kept.
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0u) | (v & 0x0Fu)) : static_cast<uint8_t>((b & 0x0Fu) | (v << 4));
        break;
    }
    default:
        row[x] = static_cast<uint8_t>(v);
    }
}

TRGBQuad Decode(const uint8_t* row, int32_t x, TPixelFormat f, const TRGBQuad* table)
{
    switch (f) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
        TRGBQuad c = table[ReadIndex(row, x, TBitmapStorageBits(f))];
        // SetColorTable stores reserved bytes as given, so they are cleared here to keep decoded
        // colours uniform.
        c.rgbReserved = 0;
        return c;
    }
    case pf15bit:
    case pf16bit: {
        // Built byte by byte, low byte first, so the result depends on neither the machine's byte
        // order nor the row's alignment.
        const uint32_t v = row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
        if (f == pf15bit)
            return {static_cast<uint8_t>((v & 31) << 3), static_cast<uint8_t>(((v >> 5) & 31) << 3),
                    static_cast<uint8_t>(((v >> 10) & 31) << 3), 0};
        // The bits lost in storage come back as zeros: a full 5-bit channel of 31 decodes to 248,
        // and a full 6-bit green of 63 to 252.
        return {static_cast<uint8_t>((v & 31) << 3), static_cast<uint8_t>(((v >> 5) & 63) << 2),
                static_cast<uint8_t>((v >> 11) << 3), 0};
    }
    case pf24bit:
        return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default:
        return {row[4 * x], row[4 * x + 1], row[4 * x + 2], 0};
    }
}

// The entry nearest to c by squared distance; the first such entry on ties, as the system's matching does.
uint32_t NearestIndex(const TRGBQuad& c, const TRGBQuad* table, uint32_t count)
{
    uint32_t best = 0;
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t db = c.rgbBlue - table[i].rgbBlue;
        const int32_t dg = c.rgbGreen - table[i].rgbGreen;
        const int32_t dr = c.rgbRed - table[i].rgbRed;
        // At most 3 * 255 * 255 = 195075, well within 32 bits and below the starting distance, so
        // the first entry is always taken as a candidate.
        const int32_t d = db * db + dg * dg + dr * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void Encode(uint8_t* row, int32_t x, TPixelFormat f, const TRGBQuad* table, uint32_t count, const TRGBQuad& c)
{
    switch (f) {
    case pf1bit:
    case pf4bit:
    case pf8bit:
        WriteIndex(row, x, TBitmapStorageBits(f), NearestIndex(c, table, count));
        break;
    case pf15bit:
    case pf16bit: {
        // In 16 bits, red 255, green 128 and blue 8 become 31 << 11, 32 << 5 and 1, together
        // 0xFC01, stored as the bytes 01 FC.
        const uint32_t v = f == pf15bit ? ((c.rgbRed >> 3u) << 10) | ((c.rgbGreen >> 3u) << 5) | (c.rgbBlue >> 3u)
                                        : ((c.rgbRed >> 3u) << 11) | ((c.rgbGreen >> 2u) << 5) | (c.rgbBlue >> 3u);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    case pf24bit:
        row[3 * x] = c.rgbBlue;
        row[3 * x + 1] = c.rgbGreen;
        row[3 * x + 2] = c.rgbRed;
        break;
    default:
        row[4 * x] = c.rgbBlue;
        row[4 * x + 1] = c.rgbGreen;
        row[4 * x + 2] = c.rgbRed;
        row[4 * x + 3] = 0;
    }
}

// Copies the first `width` pixels of a row in the same format, leaving the bits after them as they are.
void CopyRowPixels(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bits)
{
    // Whole bytes are copied at once and only a partly used last byte goes pixel by pixel.
    // Thirteen 1-bit pixels copy one byte, then pixels 8 to 12 singly. At 8 bits and more
    // firstLoose equals width, so WriteIndex is never asked for a 16-, 24- or 32-bit pixel.
    const int64_t wholeBytes = static_cast<int64_t>(width) * bits / 8;
    std::memcpy(dst, src, static_cast<size_t>(wholeBytes));
    const int32_t firstLoose = static_cast<int32_t>(wholeBytes * 8 / bits);
    for (int32_t x = firstLoose; x < width; ++x)
        WriteIndex(dst, x, bits, ReadIndex(src, x, bits));
}

} // namespace

int32_t TBitmapStorageBits(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pfDevice:
    case pf32bit:
        return 32;
    default:
        return 0;
    }
}

int64_t qm::AlignedRowLen(int64_t Width, int32_t Bits)
{
    // Thirteen pixels of 24 bits are 312 bits; (312 + 31) >> 5 gives 10 words, so 40 bytes. A
    // width of 0 gives 0.
    return ((Width * Bits + 31) >> 5) * 4;
}

TRGBQuad qm::DecodeTBitmapPixel(const uint8_t* Row, int32_t X, TPixelFormat Format, const TRGBQuad* Colors)
{
    return Decode(Row, X, Format, Colors);
}

void qm::EncodeTBitmapPixel(uint8_t* Row, int32_t X, TPixelFormat Format, const TRGBQuad* Colors, uint32_t Count,
                            const TRGBQuad& Color)
{
    Encode(Row, X, Format, Colors, Count, Color);
}

void TBitmap::FreeBuffer::operator()(uint8_t* p) const noexcept
{
    // Pairs with the calloc in ChangeStorage; the default deleter's delete would not match it.
    std::free(p);
}

TBitmap::TBitmap() = default;
// Defined here, where canvas.h makes TCanvas a complete type, as destroying the unique_ptr to it
// requires. FCanvas is the last member and so is destroyed first, while the pixels still exist.
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t Width, int32_t Height)
{
    // An unchanged size keeps the buffer, so addresses from ScanLine stay valid.
    if (Width == FWidth && Height == FHeight)
        return;
    ChangeStorage(Width, Height, FPixelFormat);
}

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    // Returning early also keeps a colour table set by the caller, which a real format change
    // replaces with the standard one.
    if (Value == FPixelFormat)
        return;
    ChangeStorage(FWidth, FHeight, Value);
}

// Makes the new buffer first, so that a failure leaves the bitmap as it was; then carries the
// overlapping pixels over, converting them when the format changes.
void TBitmap::ChangeStorage(int32_t Width, int32_t Height, TPixelFormat Format)
{
    if (Width < 0 || Height < 0)
        throw EInvalidGraphic("Invalid bitmap size");
    const int32_t bits = TBitmapStorageBits(Format);
    if (bits == 0)
        throw EInvalidGraphic("Invalid pixel format");
    const int64_t rowLen = qm::AlignedRowLen(Width, bits);
    Buffer pixels;
    // With either side 0 the buffer stays null, while the sizes are still recorded below.
    if (rowLen > 0 && Height > 0) {
        // Dividing first tests for overflow without computing the product that would overflow.
        if (Height > std::numeric_limits<int64_t>::max() / rowLen)
            throw EOutOfMemory("Out of memory");
        const auto size = static_cast<size_t>(rowLen * Height);
        // Zeroed memory is what clears the area outside the carried-over pixels; in indexed
        // formats those pixels become index 0.
        pixels.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        if (!pixels)
            throw EOutOfMemory("Out of memory");
    }

    // The new table is built in a copy because Decode still needs the old FColors while Encode
    // matches against the new entries. When the format stays, the copy simply carries the present
    // table over.
    TRGBQuad colors[256];
    std::copy(std::begin(FColors), std::end(FColors), colors);
    const bool formatChanges = Format != FPixelFormat;
    if (formatChanges)
        StandardColorTable(Format, colors);
    const uint32_t colorCount = ColorCountOf(Format);

    const int32_t w = std::min(Width, FWidth);
    const int32_t h = std::min(Height, FHeight);
    // With w and h both positive, the old and new sizes are both nonempty, so neither buffer is
    // null inside the loop.
    for (int32_t y = 0; y < h && w > 0; ++y) {
        const uint8_t* src = FPixels.get() + y * FRowLen;
        uint8_t* dst = pixels.get() + y * rowLen;
        if (!formatChanges) {
            CopyRowPixels(src, dst, w, bits);
            continue;
        }
        // Each pixel passes through a full colour: a pure red 24-bit pixel going to 8 bits matches
        // cube entry 5 * 36 = 180 exactly.
        for (int32_t x = 0; x < w; ++x)
            Encode(dst, x, Format, colors, colorCount, Decode(src, x, FPixelFormat, FColors));
    }

    // A painter held over the old pixels must not outlive them.
    if (FCanvas)
        FCanvas->SurfaceChanging();
    // Frees the old rows, so it must follow both the copying and the notice to the canvas. Nothing
    // from here on can throw, which keeps the size, format and table in step with the buffer.
    FPixels = std::move(pixels);
    FRowLen = rowLen;
    FWidth = Width;
    FHeight = Height;
    FPixelFormat = Format;
    FColorCount = colorCount;
    std::copy(std::begin(colors), std::end(colors), FColors);
}

TCanvas* TBitmap::GetCanvas()
{
    // The bitmap owns the canvas and returns the same one on later calls; callers must not delete
    // it.
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>(*this);
    return FCanvas.get();
}

uint8_t* TBitmap::ScanLine(int32_t Row)
{
    // Shares the const overload's range check; the const removed here was only added by as_const.
    return const_cast<uint8_t*>(std::as_const(*this).ScanLine(Row));
}

const uint8_t* TBitmap::ScanLine(int32_t Row) const
{
    // The null test matters for a bitmap of width 0 with a positive height, where the row number
    // alone would pass.
    if (Row < 0 || Row >= FHeight || !FPixels)
        throw EInvalidGraphic("Scan line index out of range");
    return FPixels.get() + Row * FRowLen;
}

uint32_t TBitmap::GetColorTable(uint32_t Start, uint32_t Count, TRGBQuad* Colors) const
{
    // Also keeps the unsigned subtraction below from wrapping. With 256 entries, a Start of 250
    // and a Count of 10 handle the 6 that exist.
    if (Start >= FColorCount)
        return 0;
    const uint32_t n = std::min(Count, FColorCount - Start);
    std::copy(FColors + Start, FColors + Start + n, Colors);
    return n;
}

uint32_t TBitmap::SetColorTable(uint32_t Start, uint32_t Count, const TRGBQuad* Colors)
{
    if (Start >= FColorCount)
        return 0;
    const uint32_t n = std::min(Count, FColorCount - Start);
    // Pixels keep their indices, so they take on the new colours without any row being rewritten.
    // FModified is left alone.
    std::copy(Colors, Colors + n, FColors + Start);
    return n;
}
