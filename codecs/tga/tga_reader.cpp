// The Targa reader and signature test: footer and extension area first, then the header, the colour map and
// the rows, raw or run-length, a run carrying over from one row into the next.
#include "codecs/tga/tga.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "codecs/tga/tga_layout.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/colour/channel_widening.h"
#include "platform/base/datetime.h"

namespace qm::tga_reader {

using namespace qm::tga;

namespace {

bool ValidType(uint8_t Type)
{
    return (Type >= 1 && Type <= 3) || (Type >= 9 && Type <= 11);
}

bool ValidDepth(uint8_t Depth)
{
    return Depth == 1 || Depth == 4 || Depth == 8 || Depth == 16 || Depth == 24 || Depth == 32;
}

std::string FieldText(const uint8_t* Field, size_t Size)
{
    if (Size == 0)
        return {};
    const auto* end = static_cast<const uint8_t*>(std::memchr(Field, 0, Size));
    return std::string(reinterpret_cast<const char*>(Field), end != nullptr ? static_cast<size_t>(end - Field) : Size);
}

// The stamp when every part is in range and the calendar takes it; nothing otherwise.
void ReadDate(const uint8_t* Stamp, TIOParamsVals& Params)
{
    const uint16_t month = GetWord(Stamp), day = GetWord(Stamp + 2), year = GetWord(Stamp + 4);
    const uint16_t hour = GetWord(Stamp + 6), minute = GetWord(Stamp + 8), second = GetWord(Stamp + 10);
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 2499 || hour >= 24 || minute >= 60 ||
        second >= 60)
        return;
    TDateTime date = 0;
    TDateTime time = 0;
    if (TryEncodeDate(year, month, day, date) && TryEncodeTime(hour, minute, second, 0, time))
        Params.TGA_Date = date + time;
}

double Ratio(const uint8_t* Field, double Default)
{
    const uint16_t num = GetWord(Field), den = GetWord(Field + 2);
    return num != 0 && den != 0 ? static_cast<double>(num) / den : Default;
}

using TFooter = std::array<uint8_t, kFooterSize>;

// The footer of the newer version, when the file from Start holds one; the position is left anywhere.
bool ReadFooter(TStream* Stream, int64_t Start, TFooter& Footer)
{
    const int64_t size = Stream->GetSize();
    if (size - Start < kFooterSize)
        return false;
    Stream->SetPosition(size - kFooterSize);
    return Stream->Read(Footer.data(), kFooterSize) == kFooterSize &&
           std::memcmp(Footer.data() + 8, kSignature, sizeof(kSignature)) == 0;
}

// The extension area the footer points to, in the newer version; the position is left anywhere.
void ReadExtension(TStream* Stream, int64_t Start, TIOParamsVals& Params)
{
    Params.TGA_Author.clear();
    Params.TGA_ImageName.clear();
    Params.TGA_Date = Date();
    Params.TGA_Background = TRGB{0, 0, 0};
    Params.TGA_AspectRatio = 1.0;
    Params.TGA_Gamma = 2.2;
    TFooter footer{};
    if (!ReadFooter(Stream, Start, footer))
        return;
    const int64_t size = Stream->GetSize();
    const int64_t offset = GetLong(footer.data());
    std::array<uint8_t, kExtensionSize> ext{};
    // The offset comes from the file: an area that does not lie wholly before the footer is not read.
    if (offset < kHeaderSize || Start + offset + kExtensionSize > size - kFooterSize)
        return;
    Stream->SetPosition(Start + offset);
    if (Stream->Read(ext.data(), kExtensionSize) != kExtensionSize)
        return;
    Params.TGA_Author = FieldText(ext.data() + kAuthorAt, kNameField);
    ReadDate(ext.data() + kDateAt, Params);
    Params.TGA_ImageName = FieldText(ext.data() + kJobAt, kNameField);
    Params.TGA_Background = TRGB{ext[kKeyColourAt + 3], ext[kKeyColourAt + 2], ext[kKeyColourAt + 1]};
    Params.TGA_AspectRatio = Ratio(ext.data() + kAspectAt, 1.0);
    Params.TGA_Gamma = Ratio(ext.data() + kGammaAt, 2.2);
}

// Where the pixel data must end: before the footer, and before the extension and developer areas it points
// to when they lie past Start; the stream's end in a file without a footer. Data that run on into those areas
// (an ID length that moved the pixels' start, say) are no pixels.
int64_t PixelDataEnd(TStream* Stream, int64_t Start)
{
    const int64_t size = Stream->GetSize();
    TFooter footer{};
    if (!ReadFooter(Stream, Start, footer))
        return size;
    int64_t end = size - kFooterSize;
    for (const int64_t offset : {int64_t{GetLong(footer.data())}, int64_t{GetLong(footer.data() + 4)}})
        if (offset >= kHeaderSize && Start + offset < end)
            end = Start + offset;
    return end;
}

// The pixel data through a buffer refilled from the stream, up to the position End; past it, nothing more.
class TByteSource
{
public:
    TByteSource(TStream* Stream, int64_t End)
        : FStream(Stream), FLeft(std::max<int64_t>(0, End - Stream->GetPosition()))
    {
    }
    bool Read(uint8_t* Out, size_t Count)
    {
        while (Count > 0) {
            if (FPos == FLen && !Refill())
                return false;
            const size_t n = std::min(Count, FLen - FPos);
            std::memcpy(Out, FBuffer.data() + FPos, n);
            FPos += n;
            Out += n;
            Count -= n;
        }
        return true;
    }

private:
    bool Refill()
    {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(FLeft, static_cast<int64_t>(FBuffer.size())));
        const int32_t got = want > 0 ? FStream->Read(FBuffer.data(), want) : 0;
        FPos = 0;
        FLen = got > 0 ? static_cast<size_t>(got) : 0;
        FLeft -= static_cast<int64_t>(FLen);
        return FLen > 0;
    }

    TStream* FStream;
    int64_t FLeft;
    std::array<uint8_t, 8192> FBuffer{};
    size_t FPos = 0;
    size_t FLen = 0;
};

struct TPalette
{
    std::array<TRGB, 256> Colours{};
    std::array<uint8_t, 256> Alpha{};
    bool HasAlpha = false;
};

// Blue in the low five bits, then green and red, each widened to the full 0-255 range.
TRGB Colour16(uint16_t Word)
{
    return TRGB{qm::WidenChannel(Word & 31u, 5), qm::WidenChannel((Word >> 5) & 31u, 5),
                qm::WidenChannel((Word >> 10) & 31u, 5)};
}

void DefaultPalette(TPalette& Palette)
{
    for (int32_t j = 0; j < 8; ++j)
        for (int32_t k = 0; k < 8; ++k)
            for (int32_t l = 0; l < 4; ++l)
                Palette.Colours[static_cast<size_t>(j * 32 + k * 4 + l)] =
                    TRGB{static_cast<uint8_t>(l * 64 + 60), static_cast<uint8_t>(k * 32 + 28),
                         static_cast<uint8_t>(j * 32 + 28)};
    Palette.Alpha.fill(255);
}

// Entries go to positions First .. First + Length - 1; those past 255 are read and dropped.
bool ReadColourMap(TStream* Stream, const THeader& H, TPalette& Palette, TProgressRec& Progress)
{
    const int32_t entryBytes = H.MapEntryBits == 15 || H.MapEntryBits == 16 ? 2
                               : H.MapEntryBits == 24                       ? 3
                               : H.MapEntryBits == 32                       ? 4
                                                                            : 0;
    std::vector<uint8_t> map(static_cast<size_t>(H.MapLength) * static_cast<size_t>(entryBytes));
    if (!map.empty() && !qm::ReadExact(Stream, map.data(), static_cast<int64_t>(map.size()), Progress))
        return false;
    for (int32_t i = 0; entryBytes > 0 && i < H.MapLength; ++i) {
        const int32_t index = H.MapFirst + i;
        if (index > 255)
            break;
        const uint8_t* e = map.data() + static_cast<size_t>(i * entryBytes);
        TRGB& c = Palette.Colours[static_cast<size_t>(index)];
        c = entryBytes == 2 ? Colour16(GetWord(e)) : TRGB{e[0], e[1], e[2]};
        if (entryBytes == 4) {
            Palette.Alpha[static_cast<size_t>(index)] = e[3];
            Palette.HasAlpha = true;
        }
    }
    return true;
}

// Decodes rows into a 1-bit or 3-byte-per-pixel row buffer and an optional alpha row.
class TRowDecoder
{
public:
    TRowDecoder(TByteSource& Source, const THeader& H, const TPalette& Palette, bool WithAlpha)
        : FSource(Source), FDepth(H.Depth), FWidth(H.Width), FPalette(Palette), FWithAlpha(WithAlpha)
    {
    }

    // Each decoder fills one row; false when the data end before the row does (what was read stays).
    bool Raw(uint8_t* Row, uint8_t* Alpha)
    {
        if (FDepth == 1)
            return FSource.Read(Row, (static_cast<size_t>(FWidth) + 7) / 8);
        if (FDepth == 4) {
            std::vector<uint8_t> packed((static_cast<size_t>(FWidth) + 1) / 2);
            if (!FSource.Read(packed.data(), packed.size()))
                return false;
            for (int32_t x = 0; x < FWidth; ++x) {
                const uint8_t b = packed[static_cast<size_t>(x / 2)];
                Put(Row, Alpha, x, PaletteValue(x % 2 == 0 ? b >> 4 : b & 15));
            }
            return true;
        }
        for (int32_t x = 0; x < FWidth; ++x) {
            TValue v;
            if (!ReadValue(v))
                return false;
            Put(Row, Alpha, x, v);
        }
        return true;
    }

    // Packets until the row is full; a packet longer than the row goes on at the start of the next.
    bool RunLength(uint8_t* Row, uint8_t* Alpha)
    {
        int32_t x = 0;
        while (x < FWidth) {
            if (FLeft == 0) {
                uint8_t h = 0;
                if (!FSource.Read(&h, 1))
                    return false;
                FIsRun = (h & 0x80) != 0;
                FLeft = (h & 0x7F) + 1;
                if (FIsRun && !ReadValue(FRunValue))
                    return false;
            }
            for (; FLeft > 0 && x < FWidth; --FLeft, ++x) {
                TValue v = FRunValue;
                if (!FIsRun && !ReadValue(v))
                    return false;
                Put(Row, Alpha, x, v);
            }
        }
        return true;
    }

    // After the last row: true when the last packet ended with the picture. One that runs past it means the
    // packets do not describe this picture (data read from the wrong place, say).
    bool EndedWithThePicture() const { return FLeft == 0; }

private:
    struct TValue
    {
        TRGB Colour{0, 0, 0};
        uint8_t Alpha = 255;
    };

    TValue PaletteValue(uint8_t Index) const
    {
        return {FPalette.Colours[Index], FPalette.HasAlpha ? FPalette.Alpha[Index] : uint8_t{255}};
    }

    bool ReadValue(TValue& V)
    {
        std::array<uint8_t, 4> b{};
        const size_t bytes = static_cast<size_t>(FDepth / 8);
        if (!FSource.Read(b.data(), bytes))
            return false;
        switch (FDepth) {
        case 8:
            V = PaletteValue(b[0]);
            break;
        case 16:
            V = {Colour16(GetWord(b.data())), 255};
            break;
        case 24:
            V = {TRGB{b[0], b[1], b[2]}, 255};
            break;
        default:
            V = {TRGB{b[0], b[1], b[2]}, b[3]};
            break;
        }
        return true;
    }

    void Put(uint8_t* Row, uint8_t* Alpha, int32_t X, const TValue& V) const
    {
        std::memcpy(Row + static_cast<size_t>(X) * 3, &V.Colour, 3);
        if (Alpha != nullptr && FWithAlpha)
            Alpha[X] = V.Alpha;
    }

    TByteSource& FSource;
    int32_t FDepth;
    int32_t FWidth;
    const TPalette& FPalette;
    bool FWithAlpha;
    int32_t FLeft = 0;
    bool FIsRun = false;
    TValue FRunValue;
};

// Reverses the pixels of a row (bits for 1-bit rows) and of its alpha row.
void MirrorRow(uint8_t* Row, uint8_t* Alpha, int32_t Width, bool OneBit)
{
    if (OneBit) {
        std::vector<uint8_t> copy(Row, Row + (Width + 7) / 8);
        std::fill(Row, Row + copy.size(), uint8_t{0});
        for (int32_t x = 0; x < Width; ++x) {
            const int32_t from = Width - 1 - x;
            if (((copy[static_cast<size_t>(from / 8)] >> (7 - from % 8)) & 1) != 0)
                Row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        return;
    }
    for (int32_t a = 0, b = Width - 1; a < b; ++a, --b) {
        std::swap_ranges(Row + a * 3, Row + a * 3 + 3, Row + b * 3);
        if (Alpha != nullptr)
            std::swap(Alpha[a], Alpha[b]);
    }
}

void SetSizeParams(const THeader& H, TIOParamsVals& Params)
{
    Params.Width = Params.OriginalWidth = H.Width;
    Params.Height = Params.OriginalHeight = H.Height;
    Params.SetDpiX(gDefaultDPIX);
    Params.SetDpiY(gDefaultDPIY);
    switch (H.Depth) {
    case 1:
        Params.BitsPerSample = 1, Params.SamplesPerPixel = 1;
        break;
    case 8:
        Params.BitsPerSample = 8, Params.SamplesPerPixel = 1;
        break;
    case 16:
        Params.BitsPerSample = 5, Params.SamplesPerPixel = 3;
        break;
    case 24:
        Params.BitsPerSample = 8, Params.SamplesPerPixel = 3;
        break;
    case 32:
        Params.BitsPerSample = 8, Params.SamplesPerPixel = 4;
        break;
    default:
        break; // depth 4 leaves them as they were
    }
}

void ReadRows(TStream* Stream, int64_t DataEnd, TCVBitmap& Bitmap, const THeader& H, const TPalette& Palette,
              TCVMask* Mask, TProgressRec& Progress)
{
    const bool oneBit = H.Depth == 1;
    std::vector<uint8_t> row(oneBit ? (static_cast<size_t>(H.Width) + 7) / 8 : static_cast<size_t>(H.Width) * 3);
    std::vector<uint8_t> alpha(Mask != nullptr ? static_cast<size_t>(H.Width) : 0, 255);
    uint8_t* alphaRow = Mask != nullptr ? alpha.data() : nullptr;
    TByteSource source(Stream, DataEnd);
    TRowDecoder decoder(source, H, Palette, Mask != nullptr);
    const bool topDown = (H.Descriptor & 0x20) != 0;
    const bool mirrored = (H.Descriptor & 0x10) != 0;
    Progress.PercentFactor = 100.0 / H.Height;
    for (int32_t i = 0; i < H.Height; ++i) {
        std::fill(row.begin(), row.end(), uint8_t{0});
        const bool whole = H.Type >= 9 ? decoder.RunLength(row.data(), alphaRow) : decoder.Raw(row.data(), alphaRow);
        if (mirrored)
            MirrorRow(row.data(), alphaRow, H.Width, oneBit);
        const int32_t y = topDown ? i : H.Height - 1 - i;
        std::memcpy(Bitmap.GetScanLine(y), row.data(), row.size());
        if (Mask != nullptr)
            std::memcpy(Mask->GetScanLine(y), alpha.data(), alpha.size());
        // Data that end before the last row (a cut file, or an ID field that took the pixels' bytes): the rows
        // read stay, the rest 0, and the load fails.
        if (!whole) {
            qm::SetAborted(Progress);
            return;
        }
        if (qm::ReportProgress(Progress, i + 1))
            return;
    }
    if (!decoder.EndedWithThePicture())
        qm::SetAborted(Progress);
}

// After the rows: a mask without any value above 0 is dropped.
void FinishMask(std::unique_ptr<TCVMask>& Mask)
{
    if (!Mask)
        return;
    Mask->SyncRect();
    Mask->SyncFull();
    if (Mask->IsEmpty())
        Mask.reset();
}

} // namespace
} // namespace qm::tga_reader

namespace qm::tga {

THeader ParseHeader(const uint8_t* B)
{
    THeader h;
    h.IdLength = B[0];
    h.MapType = B[1];
    h.Type = B[2];
    h.MapFirst = GetWord(B + 3);
    h.MapLength = GetWord(B + 5);
    h.MapEntryBits = B[7];
    h.XOrigin = GetWord(B + 8);
    h.YOrigin = GetWord(B + 10);
    h.Width = GetWord(B + 12);
    h.Height = GetWord(B + 14);
    h.Depth = B[16];
    h.Descriptor = B[17];
    return h;
}

} // namespace qm::tga

bool TryTGA(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    std::array<uint8_t, qm::tga::kHeaderSize> b{};
    const bool read = Stream->Read(b.data(), qm::tga::kHeaderSize) == qm::tga::kHeaderSize;
    Stream->SetPosition(start);
    if (!read)
        return false;
    const qm::tga::THeader h = qm::tga::ParseHeader(b.data());
    return qm::tga_reader::ValidType(h.Type) && qm::tga_reader::ValidDepth(h.Depth) && h.MapType <= 1 && h.Width != 0 &&
           h.Height != 0;
}

void ReadTGAStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview,
                   std::unique_ptr<TCVMask>& Mask, bool IgnoreAlpha)
{
    const int64_t start = Stream->GetPosition();
    qm::tga_reader::ReadExtension(Stream, start, Params);
    const int64_t dataEnd = qm::tga_reader::PixelDataEnd(Stream, start);
    Stream->SetPosition(start);
    std::array<uint8_t, qm::tga::kHeaderSize> b{};
    if (!qm::ReadExact(Stream, b.data(), qm::tga::kHeaderSize, Progress))
        return;
    const qm::tga::THeader h = qm::tga::ParseHeader(b.data());
    Params.TGA_XPos = h.XOrigin;
    Params.TGA_YPos = h.YOrigin;
    // Run-length data at depth 1 or 4 have no packet layout that fits their packed rows.
    if (!qm::tga_reader::ValidType(h.Type) || !qm::tga_reader::ValidDepth(h.Depth) || (h.Type >= 9 && h.Depth < 8)) {
        qm::SetAborted(Progress);
        return;
    }
    std::vector<uint8_t> id(h.IdLength);
    if (!id.empty() && !qm::ReadExact(Stream, id.data(), h.IdLength, Progress))
        return;
    Params.TGA_Descriptor = qm::tga_reader::FieldText(id.data(), id.size());
    qm::tga_reader::TPalette palette;
    qm::tga_reader::DefaultPalette(palette);
    if (h.MapType == 1) {
        if (!qm::tga_reader::ReadColourMap(Stream, h, palette, Progress))
            return;
        const size_t count = std::min<size_t>(h.MapLength, 256);
        Params.ColorMap.assign(palette.Colours.begin(), palette.Colours.begin() + static_cast<ptrdiff_t>(count));
        Params.TGA_GrayLevel = false;
    } else if (h.Depth == 8) {
        for (int32_t i = 0; i < 256; ++i)
            palette.Colours[static_cast<size_t>(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        Params.TGA_GrayLevel = true;
    } else if (h.Depth == 1) {
        palette.Colours[0] = TRGB{0, 0, 0};
        palette.Colours[1] = TRGB{255, 255, 255};
    }
    Params.TGA_Compressed = h.Type >= 9;
    qm::tga_reader::SetSizeParams(h, Params);
    if (Preview || h.Width == 0 || h.Height == 0) {
        if (!Preview)
            qm::SetAborted(Progress);
        return;
    }
    const bool oneBit = h.Depth == 1;
    if (!qm::CheckCodecAllocation(Progress, {h.Width, h.Height, oneBit ? 1 : 24, qm::StreamBytesLeft(Stream),
                                             h.Type >= 9 ? qm::kPackedDataExpansion : qm::kRawDataExpansion}) ||
        !Bitmap.Allocate(h.Width, h.Height, oneBit ? cv1g : cv24RGB)) {
        qm::SetAborted(Progress);
        return;
    }
    qm::ClearBitmapRows(Bitmap);
    TCVMask* mask = nullptr;
    if (!IgnoreAlpha && (h.Depth == 32 || (palette.HasAlpha && (h.Depth == 4 || h.Depth == 8)))) {
        mask = qm::StartOpaqueMask(Mask, h.Width, h.Height, Progress);
        if (mask == nullptr)
            return;
    }
    qm::tga_reader::ReadRows(Stream, dataEnd, Bitmap, h, palette, mask, Progress);
    qm::tga_reader::FinishMask(Mask);
}
