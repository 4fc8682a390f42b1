// The Targa writer: header, image ID, colour map, rows (run-length for 8- and 24-bit output), extension area
// and footer of the newer format version.
#include "codecs/tga/tga.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/common/codec_io.h"
#include "codecs/common/picture_in_format.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "codecs/tga/tga_layout.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/datetime.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"

namespace qm::tga_writer {

using namespace qm::tga;

namespace {

constexpr size_t kMaxDescriptor = 254; // the ID length byte counts the NUL too
constexpr size_t kMaxName = kNameField - 1;

// One sample per pixel gives 1, 4 or 8 bits, and any other sample count gives colour. Alpha is
// stored only for a mask that is present and not Full, so depth 32 always comes with a non-null
// mask, which ConvertRow relies on.
int32_t OutputDepth(const TIOParamsVals& Params, const TCVMask* Mask)
{
    if (Params.SamplesPerPixel == 1)
        return Params.BitsPerSample == 1 ? 1 : Params.BitsPerSample == 4 ? 4 : 8;
    return Mask != nullptr && !Mask->Full ? 32 : 24;
}

// Run-length packets of one row of Count pixels of PixelBytes bytes; packets never leave the row.
std::vector<uint8_t> EncodeRow(const uint8_t* Row, int32_t Count, size_t PixelBytes)
{
    // At each position the equal pixels are counted first, and two or more become a run packet;
    // otherwise a literal packet collects pixels until the next run begins. With one-byte pixels,
    // A A B C C becomes 0x81 A, 0x00 B, 0x81 C: the low seven bits hold the count less one, the
    // high bit marks a run.
    std::vector<uint8_t> out;
    auto same = [&](int32_t a, int32_t b) {
        return std::memcmp(Row + static_cast<size_t>(a) * PixelBytes, Row + static_cast<size_t>(b) * PixelBytes,
                           PixelBytes) == 0;
    };
    int32_t i = 0;
    while (i < Count) {
        int32_t run = 1;
        while (i + run < Count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>((run - 1) | 0x80));
            out.insert(out.end(), Row + static_cast<size_t>(i) * PixelBytes,
                       Row + static_cast<size_t>(i + 1) * PixelBytes);
            i += run;
            continue;
        }
        int32_t n = 0;
        // n counts pixels that differ from their right neighbour, so the literal stops before a
        // pixel that starts a run. The limit of 127 leaves room for the row's last pixel, which
        // has no neighbour to compare: 127 + 1 = 128 pixels, the most a header byte can state.
        while (i + n < Count - 1 && n < 127 && !same(i + n, i + n + 1))
            ++n;
        if (i + n == Count - 1 && n < 128)
            ++n; // the row's last pixel joins the packet
        n = std::max(n, 1);
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), Row + static_cast<size_t>(i) * PixelBytes, Row + static_cast<size_t>(i + n) * PixelBytes);
        i += n;
    }
    return out;
}

// Extension ratios are written over a fixed denominator of 10000: a gamma of 2.2 becomes 22000 /
// 10000. Values above 6.5535 are held at 65535, and negative ones become 0, which the reader's
// Ratio takes as unset and replaces by its default.
uint16_t Numerator(double Value)
{
    const double scaled = std::trunc(Value * 10000.0);
    return static_cast<uint16_t>(std::clamp(scaled, 0.0, 65535.0));
}

std::array<uint8_t, kExtensionSize> ExtensionArea(const TIOParamsVals& Params)
{
    // The area starts zeroed, so fields not set below stay 0 and a name cut to 40 characters keeps
    // a NUL in its 41-byte field.
    std::array<uint8_t, kExtensionSize> e{};
    PutWord(e.data(), kExtensionSize);
    const std::string author = Params.TGA_Author.substr(0, kMaxName);
    std::memcpy(e.data() + kAuthorAt, author.data(), author.size());
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDate(Params.TGA_Date, year, month, day);
    DecodeTime(Params.TGA_Date, hour, minute, second, ms);
    // Month comes before day and year, the order in which ReadDate takes the six words.
    const std::array<uint16_t, 6> stamp{month, day, year, hour, minute, second};
    for (size_t i = 0; i < stamp.size(); ++i)
        PutWord(e.data() + kDateAt + i * 2, stamp[i]);
    const std::string job = Params.TGA_ImageName.substr(0, kMaxName);
    std::memcpy(e.data() + kJobAt, job.data(), job.size());
    e[kKeyColourAt + 1] = Params.TGA_Background.r;
    e[kKeyColourAt + 2] = Params.TGA_Background.g;
    e[kKeyColourAt + 3] = Params.TGA_Background.b;
    PutWord(e.data() + kAspectAt, Numerator(Params.TGA_AspectRatio));
    PutWord(e.data() + kAspectAt + 2, 10000);
    PutWord(e.data() + kGammaAt, Numerator(Params.TGA_Gamma));
    PutWord(e.data() + kGammaAt + 2, 10000);
    return e;
}

// The picture the rows come from, its palette and quantiser, at the output depth.
struct TSource
{
    // Not owned: points to the caller's bitmap, or to the one held by OneBit or Converted, so this
    // struct must outlive the row loop.
    TCVBitmap* Picture = nullptr;
    std::unique_ptr<TCVBitmap> OneBit;
    std::unique_ptr<qm::TPictureInFormat> Converted;
    std::unique_ptr<TCVQuantizer> Quantizer;
    std::vector<TRGB> Palette{TRGB{0, 0, 0}, TRGB{255, 255, 255}};
};

bool PrepareSource(TCVBitmap& Bitmap, int32_t Depth, TIOParamsVals& Params, TSource& S)
{
    S.Picture = &Bitmap;
    const bool rgb = Bitmap.GetPixelFormat() == cv24RGB;
    // A colour picture is reduced to one bit by _ConvertTo1bitEx first; when that returns nothing,
    // a cv1g conversion takes its place, and only its failure makes the call fail.
    if (Depth == 1 && rgb) {
        TRGB c0{}, c1{};
        S.OneBit = _ConvertTo1bitEx(Bitmap, c0, c1);
        if (!S.OneBit) {
            S.Converted = std::make_unique<qm::TPictureInFormat>(Bitmap, cv1g);
            S.Picture = S.Converted->Get();
        } else {
            S.Picture = S.OneBit.get();
        }
        return S.Picture != nullptr;
    }
    if ((Depth == 4 || Depth == 8) && rgb) {
        // The map gets 16 or 256 entries, and the caller's ColorMap is replaced. The quantiser is
        // built with that map, so the palette is copied from it only afterwards.
        Params.ColorMap.assign(static_cast<size_t>(1) << Depth, TRGB{0, 0, 0});
        S.Quantizer =
            std::make_unique<TCVQuantizer>(Bitmap, Params.ColorMap, static_cast<int32_t>(Params.ColorMap.size()));
        S.Palette = Params.ColorMap;
    }
    return true;
}

struct TTgaWriter
{
    qm::TCodecWriter& Out;
    TSource& Source;
    int32_t Depth;
    bool Grey;
    bool Compressed;
    const TCVMask* Mask;

    // One row at the output depth (3 bytes a pixel for 24 and 32, the alpha added after).
    std::vector<uint8_t> ConvertRow(int32_t Y, int32_t Width) const
    {
        const int32_t xBits = Source.Picture->GetPixelFormat() == cv1g ? 1 : 24;
        // At depth 32 the colours are converted as 24-bit, and the alpha is interleaved further
        // down.
        const int32_t yBits = Depth == 32 ? 24 : Depth;
        std::vector<uint8_t> row(static_cast<size_t>(Width) * 3 + 8, 0);
        const int32_t len = _ConvertXBitsToYBits(Source.Picture->GetScanLine(Y), row.data(),
                                                 static_cast<uint16_t>(xBits), static_cast<uint16_t>(yBits),
                                                 static_cast<uint16_t>(Width), Source.Palette, Source.Quantizer.get());
        row.resize(static_cast<size_t>(len));
        qm::ClearBitsPast(row.data(), int64_t{Width} * yBits, len);
        // Grey is set only at depth 8, so each byte is a palette index here. It is replaced by the
        // grey value of its colour, as the file then carries no map; the index is clamped to the
        // last palette entry.
        if (Grey)
            for (uint8_t& index : row)
                index = static_cast<uint8_t>(
                    _RGBToGray(Source.Palette[std::min<size_t>(index, Source.Palette.size() - 1)]));
        if (Depth == 32) {
            std::vector<uint8_t> bgra(static_cast<size_t>(Width) * 4);
            const uint8_t* alpha = Mask->GetScanLine(Y);
            for (int32_t x = 0; x < Width; ++x) {
                std::memcpy(&bgra[static_cast<size_t>(x) * 4], &row[static_cast<size_t>(x) * 3], 3);
                bgra[static_cast<size_t>(x) * 4 + 3] = alpha[x];
            }
            return bgra;
        }
        return row;
    }

    bool WriteRow(int32_t Y, int32_t Width)
    {
        const std::vector<uint8_t> row = ConvertRow(Y, Width);
        if (!Compressed)
            return Out.Write(row.data(), static_cast<int64_t>(row.size()));
        // Compression is switched off for depths 1 and 32 before the rows start, which leaves
        // pixels of one or three bytes.
        const std::vector<uint8_t> packets = EncodeRow(row.data(), Width, Depth == 8 ? 1 : 3);
        return Out.Write(packets.data(), static_cast<int64_t>(packets.size()));
    }
};

std::array<uint8_t, kHeaderSize> Header(const TIOParamsVals& Params, int32_t Depth, bool Grey, bool Compressed,
                                        int32_t Width, int32_t Height, size_t IdLength, size_t MapEntries)
{
    std::array<uint8_t, kHeaderSize> h{};
    h[0] = static_cast<uint8_t>(IdLength);
    const bool mapped = Depth == 8 && !Grey;
    h[1] = mapped ? 1 : 0;
    // Mapped is 1, true colour 2, grey or one-bit 3; run-length adds 8, so a compressed 24-bit
    // picture is type 10.
    h[2] = static_cast<uint8_t>((mapped ? 1 : Depth >= 24 ? 2 : 3) + (Compressed ? 8 : 0));
    if (mapped) {
        PutWord(&h[5], static_cast<uint32_t>(MapEntries));
        h[7] = 24;
    }
    PutWord(&h[8], static_cast<uint32_t>(Params.TGA_XPos));
    PutWord(&h[10], static_cast<uint32_t>(Params.TGA_YPos));
    PutWord(&h[12], static_cast<uint32_t>(Width));
    PutWord(&h[14], static_cast<uint32_t>(Height));
    h[16] = static_cast<uint8_t>(Depth);
    // Bit 0x20 says the top row comes first, matching the row loop in WriteTGAStream; the 8 is the
    // number of alpha bits per pixel.
    h[17] = static_cast<uint8_t>(0x20 | (Depth == 32 ? 8 : 0));
    return h;
}

} // namespace
} // namespace qm::tga_writer

void WriteTGAStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, TCVMask* Mask)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (format != cv24RGB && format != cv1g)
        return;
    const int32_t colourDepth = qm::tga_writer::OutputDepth(Params, Mask);
    // The flag is cleared in Params itself, so the header and the row writer agree and the caller
    // sees what was stored.
    if (colourDepth == 1 || colourDepth == 32)
        Params.TGA_Compressed = false;
    qm::tga_writer::TSource source;
    if (!qm::tga_writer::PrepareSource(Bitmap, colourDepth, Params, source)) {
        qm::SetAborted(Progress);
        return;
    }
    // No reader agrees on 4-bit indices: a 16-colour picture is stored with 8-bit indices into a 16-entry map.
    const int32_t depth = colourDepth == 4 ? 8 : colourDepth;
    const int32_t width = source.Picture->GetWidth();
    const int32_t height = source.Picture->GetHeight();
    // The header holds each dimension in 16 bits. The mask must cover the picture because
    // ConvertRow reads an alpha value for each pixel of each row.
    if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
        (Mask != nullptr && depth == 32 && (Mask->GetWidth() < width || Mask->GetHeight() < height))) {
        qm::SetAborted(Progress);
        return;
    }
    // Tests the colour depth, not the stored one, so a 16-colour picture keeps its map even when
    // TGA_GrayLevel is set.
    const bool grey = colourDepth == 8 && Params.TGA_GrayLevel;
    const int64_t start = Stream->GetPosition();
    qm::TCodecWriter out(Stream, Progress);
    const std::string id = Params.TGA_Descriptor.substr(0, qm::tga_writer::kMaxDescriptor);
    const auto header = qm::tga_writer::Header(Params, depth, grey, Params.TGA_Compressed, width, height, id.size() + 1,
                                               source.Palette.size());
    out.Write(header.data(), qm::tga::kHeaderSize);
    out.Write(id.c_str(), static_cast<int64_t>(id.size()) + 1);
    if (header[1] == 1) {
        std::vector<uint8_t> map(source.Palette.size() * 3, 0);
        for (size_t i = 0; i < source.Palette.size(); ++i)
            std::memcpy(&map[i * 3], &source.Palette[i], 3);
        out.Write(map.data(), static_cast<int64_t>(map.size()));
    }
    qm::tga_writer::TTgaWriter rows{out, source, depth, grey, Params.TGA_Compressed, Mask};
    Progress.PercentFactor = 100.0 / height;
    for (int32_t y = 0; y < height; ++y) {
        // A failed write or a stop request ends here, before the extension area and footer are
        // written.
        if (!rows.WriteRow(y, width) || qm::ReportProgress(Progress, y + 1))
            return;
    }
    const auto ext = qm::tga_writer::ExtensionArea(Params);
    // Taken before the area is written, and relative to where the picture began, since the reader
    // adds its own start to the offset.
    const int64_t extAt = Stream->GetPosition() - start;
    out.Write(ext.data(), qm::tga::kExtensionSize);
    // The second offset stays 0, which PixelDataEnd ignores as it is below the header size. The
    // signature with its NUL fills bytes 8 to 25, and the footer goes last because ReadFooter
    // looks for it in the stream's final 26 bytes.
    std::array<uint8_t, qm::tga::kFooterSize> footer{};
    qm::tga::PutLong(footer.data(), static_cast<uint32_t>(extAt));
    std::memcpy(footer.data() + 8, qm::tga::kSignature, sizeof(qm::tga::kSignature));
    out.Write(footer.data(), qm::tga::kFooterSize);
}
