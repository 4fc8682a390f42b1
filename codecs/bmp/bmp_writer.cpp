// The BMP writer: placeholder headers, palette, rows (raw, packed nibbles or run-length), then the headers again.
#include "codecs/bmp/bmp.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "codecs/bmp/bmp_format.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "core/base/numeric.h"
#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"

namespace qm::bmp_writer {

using namespace qm::bmp;

namespace {

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kWhite{255, 255, 255};

// A 1- or 4-bit request wins over everything else, then a single sample per pixel gives 8. An
// 8-bit, three-sample request gives 32 when the bitmap has an alpha channel and 24 when it has
// none. WriteAlpha plays no part here: it only decides what MakeRgba puts in the fourth byte.
int32_t OutputDepth(const TIOParamsVals& Params, const TCVBitmap& Bitmap)
{
    if (Params.BitsPerSample == 1 || Params.BitsPerSample == 4)
        return Params.BitsPerSample;
    if (Params.SamplesPerPixel == 1)
        return 8;
    return Bitmap.GetHasAlphaChannel() ? 32 : 24;
}

// A copy of Bitmap converted to Format; nil when it cannot be made.
std::unique_ptr<TCVBitmap> ConvertedCopy(TCVBitmap& Bitmap, TCVPixelFormat Format)
{
    auto copy = std::make_unique<TCVBitmap>();
    copy->Assign(&Bitmap);
    // The conversion works on the copy, so the caller's bitmap keeps its format even when
    // SetPixelFormat fails.
    if (copy->IsEmpty() || !copy->SetPixelFormat(Format))
        return nullptr;
    return copy;
}

// Needs a bitmap with one byte per pixel. A Limit of 256 admits every byte, so only the 4-bit
// case, with Limit 16, can turn a picture down.
bool IndicesBelow(TCVBitmap& Bitmap, int32_t Limit)
{
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        if (std::any_of(row, row + Bitmap.GetWidth(), [&](uint8_t v) { return v >= Limit; }))
            return false;
    }
    return true;
}

// The rows the writer stores and the palette in front of them.
struct TSource
{
    // Does not own: points at the caller's bitmap or at Owned, so it is valid only while both this
    // struct and that bitmap live.
    TCVBitmap* Rows = nullptr;
    std::unique_ptr<TCVBitmap> Owned; // a converted copy, when the bitmap's own rows do not serve
    std::vector<TRGB> Palette;        // 1-, 4- and 8-bit output
    std::unique_ptr<TCVQuantizer> Quantizer;
    bool OwnIndices = false; // 4 and 8 bits: the rows are already palette indices

    // Avoids a copy when the format already matches. On failure Rows is null and the source must
    // not be handed to TRowWriter.
    bool Use(TCVBitmap& Bitmap, TCVPixelFormat Format)
    {
        if (Bitmap.GetPixelFormat() == Format) {
            Rows = &Bitmap;
            return true;
        }
        Owned = ConvertedCopy(Bitmap, Format);
        Rows = Owned.get();
        return Rows != nullptr;
    }
};

// 1 bit: a cv1g picture as it is; a picture of exactly two colours keeps them, the darker as entry 0; any
// other becomes black and white by the bitmap's dithering.
bool PrepareMono(TCVBitmap& Bitmap, TSource& S)
{
    TRGB c0{};
    TRGB c1{};
    // The assignment inside the condition keeps the two-colour copy alive in S.Owned. When it
    // comes back null, control falls through to the black and white palette, and Use makes a copy
    // of its own.
    if (Bitmap.GetPixelFormat() != cv1g && (S.Owned = _ConvertTo1bitEx(Bitmap, c0, c1)) != nullptr) {
        S.Rows = S.Owned.get();
        S.Palette = {c0, c1};
        return true;
    }
    S.Palette = {kBlack, kWhite};
    return S.Use(Bitmap, cv1g);
}

// 4 and 8 bits: a cv8p picture keeps its indices when they all fit the depth (a 4-bit file holds only 16);
// any other picture is quantised from its colours.
bool PrepareIndexed(TCVBitmap& Bitmap, int32_t Depth, TSource& S)
{
    const int32_t colours = 1 << Depth;
    if (Bitmap.GetPixelFormat() == cv8p && IndicesBelow(Bitmap, colours)) {
        S.Rows = &Bitmap;
        S.OwnIndices = true;
    } else if (!S.Use(Bitmap, cv24RGB)) {
        return false;
    }
    // The table gets its full 16 or 256 entries before the quantiser is given it, so that it
    // agrees with the colour count in the header and with the clamp in MakeIndices. Rows must be
    // set by now, because the quantiser is built from it.
    S.Palette.assign(static_cast<size_t>(colours), kBlack);
    S.Quantizer = std::make_unique<TCVQuantizer>(*S.Rows, S.Palette, colours);
    return true;
}

bool PrepareSource(TCVBitmap& Bitmap, int32_t Depth, TSource& S)
{
    if (Depth == 1)
        return PrepareMono(Bitmap, S);
    if (Depth == 4 || Depth == 8)
        return PrepareIndexed(Bitmap, Depth, S);
    // 24 and 32 bits share the same colour rows. The alpha byte of 32-bit output is joined later,
    // row by row, in MakeRgba.
    return S.Use(Bitmap, cv24RGB);
}

// What the information header says, placeholder and final alike.
struct THeaderFields
{
    // Filled once before the rows are written. Only BitCount and SizeImage change for the final
    // header.
    TIOBMPVersion Version = ioBMP_BM3;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0; // 0 in the placeholder
    uint32_t Compression = bcNone;
    uint32_t SizeImage = 0;
    int32_t PelsX = 0;
    int32_t PelsY = 0;
    uint32_t ColoursUsed = 0;
    uint32_t ColoursImportant = 0;
};

// Two signature bytes, the size, two zero words and the offset: 2 + 4 + 2 + 2 + 4 = 14 bytes. The
// caller writes kFileHeaderSize bytes from the result, so the two must agree.
std::vector<uint8_t> FileHeaderBytes(uint32_t FileSize, uint32_t PixelOffset)
{
    qm::RecordWriter w;
    w.WriteU8(kSignature0);
    w.WriteU8(kSignature1);
    w.WriteU32(FileSize);
    w.WriteU16(0);
    w.WriteU16(0);
    w.WriteU32(PixelOffset);
    return w.Take();
}

// The length depends on Version alone. That lets the final header overwrite the placeholder
// exactly, without touching the palette behind it.
std::vector<uint8_t> InfoHeaderBytes(const THeaderFields& F)
{
    qm::RecordWriter w;
    if (F.Version == ioBMP_BMOS2V1) {
        w.WriteU32(kOS2V1HeaderSize);
        // The casts lose nothing, because Describable has refused sizes above 0xFFFF for this
        // header.
        w.WriteU16(static_cast<uint16_t>(F.Width));
        w.WriteU16(static_cast<uint16_t>(F.Height));
        w.WriteU16(1);
        w.WriteU16(static_cast<uint16_t>(F.BitCount));
        return w.Take();
    }
    // The OS/2 2.x header is the 40-byte one with zeros behind it.
    const int32_t size = F.Version == ioBMP_BMOS2V2 ? kOS2V2HeaderSize : kInfoHeaderSize;
    qm::TDIBInfoHeader h;
    h.biSize = static_cast<uint32_t>(size);
    h.biWidth = F.Width;
    h.biHeight = F.Height;
    h.biBitCount = static_cast<uint16_t>(F.BitCount);
    h.biCompression = F.Compression;
    h.biSizeImage = F.SizeImage;
    h.biXPelsPerMeter = F.PelsX;
    h.biYPelsPerMeter = F.PelsY;
    h.biClrUsed = F.ColoursUsed;
    h.biClrImportant = F.ColoursImportant;
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    qm::WriteDIBInfoHeader(h, bytes.data());
    return bytes;
}

std::vector<uint8_t> PaletteBytes(const std::vector<TRGB>& Palette, bool ThreeBytes)
{
    std::vector<uint8_t> bytes;
    for (const TRGB& c : Palette) {
        bytes.insert(bytes.end(), {c.b, c.g, c.r});
        if (!ThreeBytes)
            bytes.push_back(0);
    }
    return bytes;
}

// Run-length coding of one row of indices (one per byte), ending with the end-of-line code.
class TRleEncoder
{
public:
    TRleEncoder(bool Rle4, std::vector<uint8_t>& Out) : FRle4(Rle4), FOut(Out) {}

    // Pixels from start up to p are literals not yet written; a pair of equal neighbours ends them
    // and begins a run. In RLE8 the row 5 5 5 7 8 9 becomes the run (3, 5), then the absolute
    // group (0, 3) 7 8 9 with one zero of padding, then the end-of-line code.
    void EncodeRow(const uint8_t* Px, int32_t Count)
    {
        int32_t start = 0;
        int32_t p = 0;
        while (p < Count) {
            // Bounds the pending stretch in long rows without repeats. FlushLiterals splits what
            // it is given, so the length passed here may exceed one group.
            if (p - start > kMaxRun) {
                FlushLiterals(Px + start, p - start);
                start = p;
            }
            // The test of p + 1 comes first so that the last pixel is not compared with a byte
            // past the row.
            if (p + 1 < Count && Px[p] == Px[p + 1]) {
                FlushLiterals(Px + start, p - start);
                int32_t run = 1;
                while (p + run < Count && Px[p + run] == Px[p] && run < kMaxRun)
                    ++run;
                // Multiplying by 17 puts a 4-bit index in both nibbles: 5 becomes 0x55. This holds
                // only for indices up to 15, which the source preparation and the clamp in
                // MakeIndices ensure.
                Emit(static_cast<uint8_t>(run), FRle4 ? static_cast<uint8_t>(Px[p] * 17) : Px[p]);
                p += run;
                start = p;
            } else {
                ++p;
            }
        }
        FlushLiterals(Px + start, p - start);
        Emit(0, rleEndOfLine);
    }

private:
    void Emit(uint8_t A, uint8_t B) { FOut.insert(FOut.end(), {A, B}); }

    // Pending literals in groups of at most 255: one pixel as a run of one, two as runs (RLE8) or one run of
    // two nibbles (RLE4), three or more as an absolute run padded to an even byte count.
    void FlushLiterals(const uint8_t* Px, int32_t Count)
    {
        while (Count > 0) {
            const int32_t n = std::min(Count, kMaxRun);
            // One or two pixels cannot be an absolute group: after a zero byte, the values 0, 1
            // and 2 are the end-of-line, end-of-bitmap and delta codes.
            if (n == 1) {
                Emit(1, FRle4 ? static_cast<uint8_t>(Px[0] << 4) : Px[0]);
            } else if (n == 2 && FRle4) {
                Emit(2, static_cast<uint8_t>((Px[0] << 4) | Px[1]));
            } else if (n == 2) {
                Emit(1, Px[0]);
                Emit(1, Px[1]);
            } else {
                Emit(0, static_cast<uint8_t>(n));
                const size_t before = FOut.size();
                if (FRle4) {
                    // Two indices to a byte, the first in the high nibble. An odd count leaves the
                    // last low nibble zero.
                    for (int32_t i = 0; i < n; i += 2)
                        FOut.push_back(static_cast<uint8_t>((Px[i] << 4) | (i + 1 < n ? Px[i + 1] : 0)));
                } else {
                    FOut.insert(FOut.end(), Px, Px + n);
                }
                // Only the data after the count pair is measured. Five RLE4 pixels take three
                // bytes and get a zero; four take two bytes and need none.
                if (((FOut.size() - before) & 1) != 0)
                    FOut.push_back(0);
            }
            Px += n;
            Count -= n;
        }
    }

    bool FRle4;
    // Appended to and not cleared here, so whoever owns the buffer empties it between rows.
    std::vector<uint8_t>& FOut;
};

// Rows from the bottom up, each made in one buffer and written in one write.
class TRowWriter
{
public:
    TRowWriter(qm::TCodecWriter& Out, TCVBitmap& Bitmap, TSource& S, int32_t Depth, bool Rle, bool WriteAlpha)
        : FOut(Out), FBitmap(Bitmap), FS(S), FDepth(Depth), FRle(Rle), FWriteAlpha(WriteAlpha),
          FWidth(Bitmap.GetWidth()), FRow(static_cast<size_t>(CVBitmapRowLen(FWidth, Depth, 32)), 0)
    {
        // One byte per pixel even at 4 bits, because the run-length coder and PackIndices both
        // take unpacked indices. At other depths the buffer stays empty.
        if (Depth == 4 || Depth == 8)
            FIndices.resize(static_cast<size_t>(FWidth));
    }

    bool WriteRow(int32_t Y)
    {
        switch (FDepth) {
        case 1: {
            TCVBitmap& rows = *FS.Rows;
            // The source row may be longer or shorter than the 32-bit aligned file row, so the
            // smaller length is copied. The bits past the width are then cleared, so leftovers of
            // the source row do not reach the file.
            std::memcpy(FRow.data(), rows.GetScanLine(Y), std::min<size_t>(FRow.size(), rows.GetRowLen()));
            qm::ClearBitsPast(FRow.data(), FWidth, static_cast<int64_t>(FRow.size()));
            break;
        }
        case 4:
        case 8:
            MakeIndices(Y);
            // Coded rows vary in length and have no 32-bit padding, so they bypass FRow and the
            // common write below.
            if (FRle)
                return WriteRleRow();
            PackIndices();
            break;
        case 24:
            // Copied without swapping, which relies on cv24RGB rows already having the file's
            // blue, green, red order. The padding keeps the zeros FRow was created with: at width
            // 5, 15 bytes are copied and the 16th stays zero.
            std::memcpy(FRow.data(), FS.Rows->GetScanLine(Y), static_cast<size_t>(FWidth) * 3);
            break;
        default:
            MakeRgba(Y);
            break;
        }
        return FOut.Write(FRow.data(), static_cast<int64_t>(FRow.size()));
    }

private:
    void MakeIndices(int32_t Y)
    {
        const uint8_t* src = FS.Rows->GetScanLine(Y);
        // These indices were checked against the depth in PrepareIndexed, so they need no clamp.
        if (FS.OwnIndices) {
            std::memcpy(FIndices.data(), src, FIndices.size());
            return;
        }
        const auto* rgb = reinterpret_cast<const TRGB*>(src);
        const int32_t top = (1 << FDepth) - 1;
        // The quantiser answers with an entry of its palette; -1 (a colour it never saw) becomes entry 0.
        for (int32_t x = 0; x < FWidth; ++x) {
            const int32_t index = FS.Quantizer->GetRGBIndex(rgb[x]);
            FIndices[static_cast<size_t>(x)] = static_cast<uint8_t>(std::clamp(index, 0, top));
        }
    }

    void PackIndices()
    {
        if (FDepth == 8) {
            std::memcpy(FRow.data(), FIndices.data(), FIndices.size());
            return;
        }
        // The nibbles are combined with OR below, so anything left from the previous row would mix
        // into this one.
        std::fill(FRow.begin(), FRow.end(), 0);
        // Even columns fill the high nibble and odd ones the low: indices 3 and 10 give 0x3A.
        for (size_t x = 0; x < FIndices.size(); ++x)
            FRow[x / 2] = static_cast<uint8_t>(FRow[x / 2] | ((x & 1) == 0 ? FIndices[x] << 4 : FIndices[x]));
    }

    bool WriteRleRow()
    {
        // The buffer is reused for each row; without this the earlier rows would be written again.
        FRleBytes.clear();
        TRleEncoder(FDepth == 4, FRleBytes).EncodeRow(FIndices.data(), FWidth);
        return FOut.Write(FRleBytes.data(), static_cast<int64_t>(FRleBytes.size()));
    }

    void MakeRgba(int32_t Y)
    {
        const auto* rgb = reinterpret_cast<const TRGB*>(FS.Rows->GetScanLine(Y));
        // Alpha comes from the caller's bitmap, not from FS.Rows, which may be a converted copy.
        // OutputDepth picks 32 only for a bitmap with an alpha channel, so there is one to ask for
        // here.
        const uint8_t* alpha = FWriteAlpha ? FBitmap.GetAlphaChannel()->GetScanLine(Y) : nullptr;
        for (int32_t x = 0; x < FWidth; ++x) {
            uint8_t* p = FRow.data() + 4 * static_cast<size_t>(x);
            p[0] = rgb[x].b;
            p[1] = rgb[x].g;
            p[2] = rgb[x].r;
            // Without WriteAlpha every pixel is stored as opaque.
            p[3] = alpha != nullptr ? alpha[x] : 255;
        }
    }

    qm::TCodecWriter& FOut;
    TCVBitmap& FBitmap;
    TSource& FS;
    int32_t FDepth;
    bool FRle;
    bool FWriteAlpha;
    // Must stay declared before FRow: members are initialised in declaration order, and the size
    // of FRow is computed from this one.
    int32_t FWidth;
    std::vector<uint8_t> FRow;
    std::vector<uint8_t> FIndices;
    std::vector<uint8_t> FRleBytes;
};

// A picture the chosen header can describe: OS/2 1.x sizes are 16-bit, and every file size 32-bit.
bool Describable(TCVBitmap& Bitmap, int32_t Depth, bool Os2V1, bool Rle)
{
    // An upper bound for all versions: the OS/2 2.x header and a full palette at four bytes an
    // entry.
    constexpr int64_t kMaxHeaders = kFileHeaderSize + kOS2V2HeaderSize + 4 * kMaxPaletteEntries;
    if (Os2V1 && (Bitmap.GetWidth() > 0xFFFF || Bitmap.GetHeight() > 0xFFFF))
        return false;
    const int64_t rowLen = CVBitmapRowLen(Bitmap.GetWidth(), Depth, 32);
    // Dividing the space left by the height avoids forming the full product. The height must not
    // be zero, so the caller tests IsEmpty first. Run-length output has no size known in advance
    // and is measured after writing instead.
    return Rle || rowLen <= (int64_t{std::numeric_limits<uint32_t>::max()} - kMaxHeaders) / Bitmap.GetHeight();
}

} // namespace
} // namespace qm::bmp_writer

// Chooses the depth, prepares rows and palette, writes headers with unknown sizes, then the
// pixels, and finally seeks back to fill the headers in. Stream must therefore be seekable. The
// refusals before the first write set the abort flag and leave Params as it was; later,
// Params.ColorMap holds the palette for depths up to 8.
void BMPWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool WriteAlpha)
{
    const int32_t depth = qm::bmp_writer::OutputDepth(Params, Bitmap);
    const bool os2v1 = Params.BMP_Version == ioBMP_BMOS2V1;
    // A run-length request that does not fit the depth or the header is not an error: the picture
    // is stored uncompressed. The OS/2 1.x header has no compression field to announce it.
    const bool rle = Params.BMP_Compression == ioBMP_RLE && !os2v1 && (depth == 4 || depth == 8);
    if (Bitmap.IsEmpty() || !qm::bmp_writer::Describable(Bitmap, depth, os2v1, rle)) {
        qm::SetAborted(Progress);
        return;
    }
    // Opened before PrepareSource, which already reads scan lines, and held until the last row is
    // out.
    qm::TAccessScope access(Bitmap, TCVDataAccess{cvdRead});
    qm::bmp_writer::TSource source;
    if (!qm::bmp_writer::PrepareSource(Bitmap, depth, source)) {
        qm::SetAborted(Progress);
        return;
    }
    if (depth <= 8)
        Params.ColorMap = source.Palette;

    qm::TCodecWriter out(Stream, Progress);
    // The picture may begin anywhere in the stream, so the sizes and offsets in the headers are
    // counted from here.
    const int64_t start = Stream->GetPosition();
    qm::bmp_writer::THeaderFields fields;
    fields.Version = Params.BMP_Version;
    fields.Width = Bitmap.GetWidth();
    fields.Height = Bitmap.GetHeight();
    fields.Compression = rle ? (depth == 4 ? qm::bmp::bcRLE4 : qm::bmp::bcRLE8) : qm::bmp::bcNone;
    fields.PelsX = qm::bmp::PelsPerMeter(Params.GetDpiX(), gDefaultDPIX);
    fields.PelsY = qm::bmp::PelsPerMeter(Params.GetDpiY(), gDefaultDPIY);
    fields.ColoursUsed = depth <= 8 ? 1u << depth : 0;
    fields.ColoursImportant = depth == 32 ? 1u : depth == 24 ? qm::bmp::kTrueColourCount : fields.ColoursUsed;
    // The temporary vector lives until the end of the statement, so its data pointer is valid
    // during the write.
    out.Write(qm::bmp_writer::FileHeaderBytes(0, 0).data(), qm::bmp::kFileHeaderSize);
    const std::vector<uint8_t> placeholder = qm::bmp_writer::InfoHeaderBytes(fields);
    out.Write(placeholder.data(), static_cast<int64_t>(placeholder.size()));
    if (depth <= 8) {
        const std::vector<uint8_t> palette = qm::bmp_writer::PaletteBytes(source.Palette, os2v1);
        out.Write(palette.data(), static_cast<int64_t>(palette.size()));
    }
    // Taken after the palette, so it serves both as the pixel offset in the file header and as the
    // base of SizeImage.
    const int64_t pixelStart = Stream->GetPosition();

    const int32_t height = Bitmap.GetHeight();
    // The height cannot be zero, since an empty bitmap was refused above.
    Progress.PercentFactor = 100.0 / height;
    Progress.Done = 0;
    qm::bmp_writer::TRowWriter rows(out, Bitmap, source, depth, rle, WriteAlpha);
    // The height in the header is positive, which in a BMP means that the bottom row is stored
    // first.
    for (int32_t y = height - 1; y >= 0; --y) {
        qm::ReportProgress(Progress, height - 1 - y);
        if (out.Failed() || !rows.WriteRow(y))
            break;
    }
    // Follows the end-of-line code of the last row and counts towards SizeImage, because end is
    // measured after it.
    if (rle && !out.Failed()) {
        const uint8_t endOfBitmap[2] = {0, qm::bmp::rleEndOfBitmap};
        out.Write(endOfBitmap, 2);
    }
    // A failed write leaves the placeholder in place, with zero sizes and a bit count of 0.
    if (out.Failed())
        return;

    const int64_t end = Stream->GetPosition();
    // Needed for run-length output, whose size Describable did not limit; beyond this the casts
    // below would cut the sizes off.
    if (end - start > std::numeric_limits<uint32_t>::max()) {
        qm::SetAborted(Progress);
        return;
    }
    fields.BitCount = depth;
    fields.SizeImage = static_cast<uint32_t>(end - pixelStart);
    Stream->Seek(start, soBeginning);
    out.Write(
        qm::bmp_writer::FileHeaderBytes(static_cast<uint32_t>(end - start), static_cast<uint32_t>(pixelStart - start))
            .data(),
        qm::bmp::kFileHeaderSize);
    const std::vector<uint8_t> header = qm::bmp_writer::InfoHeaderBytes(fields);
    out.Write(header.data(), static_cast<int64_t>(header.size()));
    // Puts the position behind the picture again, so that a caller who goes on writing does not
    // overwrite the palette or pixels.
    Stream->Seek(end, soBeginning);
}
