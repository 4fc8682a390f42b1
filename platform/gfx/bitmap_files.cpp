// BMP files and packed DIBs of class-library bitmaps, and icon files, decoded by Qt's image readers.
#include "platform/gfx/bitmap_files.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Turns BMP files, packed DIBs and icon files into bitmaps, and bitmaps back into packed DIBs.
// Reading has two halves: the raw header decides the target pixel format, Qt decodes the pixels,
// and CopyImage joins both in the bitmap, so a rejected file is noticed before the bitmap is
// touched. The conversions between file and DIB never decode pixels; they work out offsets from
// the header and move byte ranges. Header fields are assembled byte by byte in little-endian
// order, so the input needs no alignment.
uint32_t ReadLE16(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8);
}

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Writes the low Bytes bytes of v, lowest first; Bytes = 2 serves the header's 16-bit fields and
// leaves the bytes after them alone.
void WriteLE(uint32_t v, uint8_t* p, int Bytes = 4)
{
    for (int i = 0; i < Bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr size_t kMinDIBHeaderSize = 40;
constexpr size_t kCoreHeaderSize = 12;
constexpr uint32_t kBitFields = 3;

// The pixel format a BMP file's header asks for; pfCustom when the header cannot be read.
TPixelFormat FormatOfBmpHeader(std::span<const uint8_t> File)
{
    const size_t headerAt = qm::kBmpFileHeaderSize;
    // This test also guards ReadBmpFile, which looks at the first two bytes only after a format
    // other than pfCustom has come back.
    if (File.size() < headerAt + kCoreHeaderSize)
        return pfCustom;
    const uint8_t* header = File.data() + headerAt;
    const uint32_t headerSize = ReadLE32(header);
    if (headerSize == kCoreHeaderSize)
        return ReadLE16(header + 10) == 1 ? pf1bit : ReadLE16(header + 10) == 4 ? pf4bit : pf8bit;
    if (headerSize < kMinDIBHeaderSize || File.size() < headerAt + kMinDIBHeaderSize)
        return pfCustom;
    switch (ReadLE16(header + 14)) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16: {
        // Without masks 16 bits are 5-5-5; with them, a 6-bit green mask makes 5-6-5.
        if (ReadLE32(header + 16) != kBitFields)
            return pf15bit;
        // The green mask is the second of three 4-byte masks, at 14 + 40 + 4 = byte 58. A longer
        // header holds its masks at the same place, so one offset serves both layouts.
        const size_t greenAt = headerAt + kMinDIBHeaderSize + 4;
        return File.size() >= greenAt + 4 && ReadLE32(File.data() + greenAt) == 0x07E0 ? pf16bit : pf15bit;
    }
    case 32:
        return pf32bit;
    default:
        return pf24bit;
    }
}

QImage Decode(std::span<const uint8_t> Data, const char* Format)
{
    // fromRawData wraps the caller's bytes without copying them, so Data must stay valid until the
    // read below is done. A failed read gives a null image, which the callers test for.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(Data.data()), static_cast<qsizetype>(Data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, Format);
    return reader.read();
}

// Copies a decoded picture into a bitmap of Format, of the picture's size: indexed pictures keep their colours
// and indices where the format holds them, all else goes through colours.
void CopyImage(const QImage& Image, TPixelFormat Format, TBitmap& Bitmap)
{
    const bool indexed = Format == pf1bit || Format == pf4bit || Format == pf8bit;
    // A 4-bit format holds 1 << 4 = 16 colours: a picture with 16 entries keeps its table, one
    // with 17 is matched by colour in the last branch.
    const bool keepIndices =
        indexed && Image.colorCount() > 0 && Image.colorCount() <= (1 << TBitmapStorageBits(Format));
    // Emptied first, so that no pixel is converted on the way to the new format.
    Bitmap.SetSize(0, 0);
    Bitmap.SetPixelFormat(Format);
    Bitmap.SetSize(Image.width(), Image.height());
    if (keepIndices) {
        std::array<TRGBQuad, 256> colours{};
        for (int i = 0; i < Image.colorCount(); ++i) {
            const QRgb c = Image.color(i);
            colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                                               static_cast<uint8_t>(qRed(c)), 0};
        }
        Bitmap.SetColorTable(0, static_cast<uint32_t>(Image.colorCount()), colours.data());
        // Each index is stored through its colour, which finds that entry (or an equal one before it).
        for (int32_t y = 0; y < Image.height(); ++y)
            for (int32_t x = 0; x < Image.width(); ++x)
                qm::EncodeTBitmapPixel(Bitmap.ScanLine(y), x, Format, colours.data(),
                                       static_cast<uint32_t>(Image.colorCount()),
                                       colours[static_cast<size_t>(Image.pixelIndex(x, y))]);
    } else if (Format == pf32bit) {
        // The fourth byte keeps the picture's opacity, as a 32-bit DIB's reserved byte does.
        const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
        // On a little-endian machine an ARGB32 pixel lies in memory as blue, green, red, alpha, so
        // whole rows can be copied, 4 bytes a pixel.
        for (int32_t y = 0; y < Image.height(); ++y)
            std::memcpy(Bitmap.ScanLine(y), argb.constScanLine(y), static_cast<size_t>(Image.width()) * 4);
    } else {
        std::array<TRGBQuad, 256> colours{};
        // Here an indexed format is matched against the table the bitmap itself has after the
        // format change, because the picture's own colours were missing or too many.
        const uint32_t count = Bitmap.GetColorTable(0, 256, colours.data());
        const QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
        for (int32_t y = 0; y < Image.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int32_t x = 0; x < Image.width(); ++x)
                qm::EncodeTBitmapPixel(Bitmap.ScanLine(y), x, Format, colours.data(), count,
                                       {static_cast<uint8_t>(qBlue(from[x])), static_cast<uint8_t>(qGreen(from[x])),
                                        static_cast<uint8_t>(qRed(from[x])), 0});
        }
    }
    Bitmap.SetModified(true);
}

} // namespace

namespace qm {

// Only the 14-byte file header is made; the DIB follows it unchanged. The work lies in finding the
// pixel offset, which a packed DIB leaves implied by its header.
std::optional<std::vector<uint8_t>> BmpFileOfDIB(std::span<const uint8_t> Dib)
{
    if (Dib.size() < kMinDIBHeaderSize)
        return std::nullopt;
    const uint32_t headerSize = ReadLE32(Dib.data());
    const uint32_t bitCount = ReadLE16(Dib.data() + 14);
    const uint32_t compression = ReadLE32(Dib.data() + 16);
    const uint32_t used = ReadLE32(Dib.data() + 32);
    // A zero count means the full table for up to 8 bits and none above. The sums are 64-bit
    // because a large count times 4 would wrap in 32 bits and slip past the size check.
    const uint64_t colours = used != 0 ? used : (bitCount <= 8 ? uint64_t{1} << bitCount : 0);
    const uint64_t masks = headerSize == kMinDIBHeaderSize && compression == kBitFields ? 12 : 0;
    // An 8-bit DIB with a 40-byte header and a zero count gives 14 + 40 + 4 * 256 = 1078; a 24-bit
    // one without a table gives 54.
    const uint64_t offset = kBmpFileHeaderSize + uint64_t{headerSize} + 4 * colours + masks;
    const uint64_t fileSize = kBmpFileHeaderSize + Dib.size();
    if (headerSize < kMinDIBHeaderSize || offset > fileSize || fileSize > UINT32_MAX)
        return std::nullopt;
    std::vector<uint8_t> file(kBmpFileHeaderSize, 0);
    file[0] = 'B';
    file[1] = 'M';
    WriteLE(static_cast<uint32_t>(fileSize), file.data() + 2);
    WriteLE(static_cast<uint32_t>(offset), file.data() + 10);
    file.insert(file.end(), Dib.begin(), Dib.end());
    return file;
}

std::optional<std::vector<uint8_t>> DIBOfBmpFile(std::span<const uint8_t> File)
{
    const uint8_t* file = File.data();
    const uint64_t size = File.size();
    if (size < kBmpFileHeaderSize + kMinDIBHeaderSize || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const uint8_t* header = file + kBmpFileHeaderSize;
    const uint64_t headerSize = ReadLE32(header);
    const uint32_t bitCount = ReadLE16(header + 14);
    const uint32_t compression = ReadLE32(header + 16);
    const uint32_t used = ReadLE32(header + 32);
    const uint64_t offset = ReadLE32(file + 10);
    const uint64_t colours = used != 0 ? used : (bitCount <= 8 ? uint64_t{1} << bitCount : 0);
    const bool fields = compression == kBitFields;
    // With a 108-byte header the masks are read at 14 + 40 = 54, inside the header, and the colour
    // table starts at 14 + 108 = 122. With a 40-byte header the masks also start at 54, but the
    // table comes after them, at 66.
    const uint64_t masksAt =
        headerSize >= kMinDIBHeaderSize + 12 ? kBmpFileHeaderSize + kMinDIBHeaderSize : kBmpFileHeaderSize + headerSize;
    const uint64_t tableAt = kBmpFileHeaderSize + headerSize + (fields && headerSize == kMinDIBHeaderSize ? 12 : 0);
    const uint64_t tableEnd = tableAt + 4 * colours;
    // The pixel offset may lie beyond the table's end, but not before it or past the file's end.
    // Bytes between table and pixels are dropped, since a packed DIB has no field to record such a
    // gap.
    if (headerSize < kMinDIBHeaderSize || tableEnd > size || offset < tableEnd || offset > size)
        return std::nullopt;
    std::vector<uint8_t> dib(header, header + kMinDIBHeaderSize);
    // The copied size field still holds the file's header length and must say 40 now that the rest
    // is cut off.
    WriteLE(static_cast<uint32_t>(kMinDIBHeaderSize), dib.data());
    if (fields)
        dib.insert(dib.end(), file + masksAt, file + masksAt + 12);
    dib.insert(dib.end(), file + tableAt, file + tableEnd);
    dib.insert(dib.end(), file + offset, file + size);
    return dib;
}

std::vector<uint8_t> PackedDIBOf(const TBitmap& Bitmap)
{
    const TPixelFormat format = Bitmap.GetPixelFormat();
    const int32_t bits = TBitmapStorageBits(format);
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    const auto rowLen = static_cast<size_t>(AlignedRowLen(width, bits));
    std::array<TRGBQuad, 256> colours{};
    const uint32_t count = Bitmap.GetColorTable(0, 256, colours.data());
    const size_t masks = format == pf16bit ? 12 : 0;

    // The vector starts zeroed, so header fields not written below stay 0.
    std::vector<uint8_t> dib(kMinDIBHeaderSize + masks + 4 * size_t{count} + rowLen * static_cast<size_t>(height));
    uint8_t* header = dib.data();
    WriteLE(kMinDIBHeaderSize, header);
    WriteLE(static_cast<uint32_t>(width), header + 4);
    // A positive height declares bottom-up rows, which the copy loop at the end matches by
    // starting from the last scan line.
    WriteLE(static_cast<uint32_t>(height), header + 8);
    WriteLE(1, header + 12, 2);
    WriteLE(static_cast<uint32_t>(bits), header + 14, 2);
    // Only 5-6-5 needs masks: 16 bits without them mean 5-5-5, the same rule FormatOfBmpHeader
    // reads by.
    WriteLE(masks != 0 ? kBitFields : 0, header + 16);
    WriteLE(static_cast<uint32_t>(rowLen * static_cast<size_t>(height)), header + 20);
    WriteLE(count, header + 32);
    uint8_t* at = header + kMinDIBHeaderSize;
    if (masks != 0) {
        for (const uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) {
            WriteLE(mask, at);
            at += 4;
        }
    }
    std::memcpy(at, colours.data(), 4 * size_t{count});
    at += 4 * size_t{count};
    for (int32_t y = height - 1; y >= 0; --y, at += rowLen)
        std::memcpy(at, Bitmap.ScanLine(y), rowLen);
    return dib;
}

bool ReadBmpFile(std::span<const uint8_t> File, TBitmap& Bitmap)
{
    const TPixelFormat format = FormatOfBmpHeader(File);
    if (format == pfCustom || File[0] != 'B' || File[1] != 'M')
        return false;
    const QImage image = Decode(File, "BMP");
    if (image.isNull())
        return false;
    CopyImage(image, format, Bitmap);
    return true;
}

size_t IconFileSize(std::span<const uint8_t> Head)
{
    constexpr size_t kHeader = 6;
    constexpr size_t kEntry = 16;
    if (Head.size() < kHeader || ReadLE16(Head.data()) != 0 || ReadLE16(Head.data() + 2) != 1)
        return 0;
    const uint32_t count = ReadLE16(Head.data() + 4);
    // The whole directory must be in Head before any entry is read: two images need 6 + 16 * 2 =
    // 38 bytes.
    if (count == 0 || Head.size() < kHeader + kEntry * count)
        return 0;
    size_t end = kHeader + kEntry * count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = Head.data() + kHeader + kEntry * i;
        // An entry keeps its image's length at byte 8 and its offset at byte 12. One entry with
        // length 1000 and offset 22 gives 1022. Images may be listed in any order, hence the
        // maximum; the result can exceed Head's size, as only the directory is read.
        end = std::max(end, size_t{ReadLE32(entry + 12)} + ReadLE32(entry + 8));
    }
    return end;
}

bool ReadIconFile(std::span<const uint8_t> File, TBitmap& Bitmap)
{
    if (IconFileSize(File) == 0)
        return false;
    const QImage image = Decode(File, "ICO");
    if (image.isNull())
        return false;
    // Icons always become 32-bit, whatever depth they were stored in, because that branch of
    // CopyImage is the one that keeps opacity.
    CopyImage(image, pf32bit, Bitmap);
    return true;
}

} // namespace qm
