// The icon writers: the header and a placeholder directory, each picture (information header, palette, colour
// rows, AND mask), then the directory of the pictures written.
#include "codecs/ico/ico.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "codecs/bmp/bmp_format.h"
#include "codecs/ico/ico_format.h"
#include "codecs/params/io_params.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"
#include "processing/resample/resample.h"

namespace qm::ico_writer {

using namespace qm::ico;

namespace {

// The icon depth of the sample layout the parameters give (the file the picture was read from): 1, 4 or 8 for a
// single sample of that many bits, 24 and 32 for three and four 8-bit samples; 0 for a layout no icon has.
int32_t LayoutDepth(const TIOParamsVals& Params)
{
    if (Params.SamplesPerPixel == 1 &&
        (Params.BitsPerSample == 1 || Params.BitsPerSample == 4 || Params.BitsPerSample == 8))
        return Params.BitsPerSample;
    if (Params.BitsPerSample == 8 && (Params.SamplesPerPixel == 3 || Params.SamplesPerPixel == 4))
        return Params.SamplesPerPixel * 8;
    return 0;
}

// The colours of a 1-bit picture that does not hold exactly two: clear bits black, set bits white.
constexpr TRGB kOneBitColours[] = {kBlack, kWhite};

// How much of the picture its alpha channel hides: nothing (no value below 255), all or nothing of each pixel
// (every value 0 or 255, which a mask keeps), or more.
enum class TTransparency
{
    None,
    AllOrNothing,
    Partial,
};

TTransparency TransparencyOf(TCVBitmap& Bitmap)
{
    if (!Bitmap.GetHasAlphaChannel())
        return TTransparency::None;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    TTransparency found = TTransparency::None;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = alpha.GetScanLine(y);
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            if (row[x] != 0 && row[x] != 255)
                return TTransparency::Partial;
            if (row[x] == 0)
                found = TTransparency::AllOrNothing;
        }
    }
    return found;
}

// True when the picture has an alpha channel with a value below 255: those pixels take index 0.
bool HasTransparency(TCVBitmap& Bitmap)
{
    return TransparencyOf(Bitmap) != TTransparency::None;
}

// True when an icon of Depth shows every colour of the picture. At 1 bit the writer keeps the colours of a
// two-colour picture, and a single colour only when it is black or white. At 4 and 8 bits the palette holds the
// picture's own colours where they fit (for a palette picture, the first entries of its palette), one entry fewer
// where transparent pixels keep entry 0 black.
bool HoldsColours(TCVBitmap& Bitmap, int32_t Depth)
{
    if (Depth > 8)
        return true;
    const int32_t entries = (1 << Depth) - (Depth > 1 && HasTransparency(Bitmap) ? 1 : 0);
    const std::optional<std::vector<TRGB>> colours = CVDistinctColours(Bitmap, entries);
    if (!colours)
        return false;
    const auto among = [](const TRGB& c, std::span<const TRGB> list) {
        return std::any_of(list.begin(), list.end(), [&](const TRGB& e) { return EqualRGB(e, c); });
    };
    if (Depth == 1)
        return colours->size() != 1 || among(colours->front(), kOneBitColours);
    if (Bitmap.GetPixelFormat() != cv8p)
        return true;
    std::vector<TRGB> palette;
    for (int32_t i = 0; i < std::min(entries, Bitmap.GetPaletteLen()); ++i)
        palette.push_back(Bitmap.GetPalette(i));
    return std::all_of(colours->begin(), colours->end(), [&](const TRGB& c) { return among(c, palette); });
}

// The depth a picture keeps when none is asked: its own where an icon has it (cv1g 1 bit, grey 8, cv32RGB 32 with
// its alpha), the depth a palette or RGB picture was read at where the parameters give one an icon has and it
// holds the picture's colours (a picture coloured after it was read keeps them), and 24 otherwise. 32 is kept only
// where the picture has an alpha channel: four 8-bit samples may as well have been CMYK. A picture read at 24 bits
// whose transparency is more than all or nothing (alpha added after it was read) takes 32, which keeps it: a 24-bit
// entry keeps only a mask. A colour picture is never made black and white unasked.
int32_t OwnDepth(TCVBitmap& Bitmap, const TIOParamsVals& Params)
{
    const int32_t withAlpha = Bitmap.GetHasAlphaChannel() ? 32 : 24;
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    int32_t layout = format == cv8p || format == cv24RGB ? LayoutDepth(Params) : 0;
    if (layout != 0 && !HoldsColours(Bitmap, layout))
        layout = 0;
    switch (format) {
    case cv1g:
        return 1;
    case cv8g:
        return 8;
    case cv8p:
        return layout >= 1 && layout <= 8 ? layout : 8;
    case cv24RGB:
        if (layout == 24 && TransparencyOf(Bitmap) == TTransparency::Partial)
            return 32;
        return layout == 32 || layout == 0 ? withAlpha : layout;
    case cv32RGB:
        return 32;
    default:
        return withAlpha;
    }
}

// The depth a picture is written at: 1, 4, 8 and 32 as asked, 0 the picture's own, anything else 24.
int32_t ResolveDepth(int32_t Asked, TCVBitmap& Bitmap, const TIOParamsVals& Params)
{
    switch (Asked) {
    case 1:
    case 4:
    case 8:
    case 32:
        return Asked;
    case 0:
        return OwnDepth(Bitmap, Params);
    default:
        return 24;
    }
}

// Whether an entry of Depth, Asked for, carries the mask of the picture's transparent pixels: at every depth but 24
// bits asked, which keep the picture opaque. At its own depth a 24-bit picture keeps its transparency in the mask,
// where it is all or nothing (OwnDepth takes 32 bits for more).
bool KeepsMask(int32_t Asked, int32_t Depth)
{
    return Depth != 24 || Asked == 0;
}

// The picture in the pixel format its depth is written from: cv1g for 1 bit, cv24RGB for the others. A copy is
// made where the bitmap is in another format; nil when it cannot be made. At 1 bit a picture of two colours
// keeps them in TwoColours (clear bits, set bits); any other is black and white.
TCVBitmap* InFormat(TCVBitmap& Bitmap, int32_t Depth, std::unique_ptr<TCVBitmap>& Owned, std::vector<TRGB>& TwoColours)
{
    TwoColours.assign(std::begin(kOneBitColours), std::end(kOneBitColours));
    const TCVPixelFormat format = Depth == 1 ? cv1g : cv24RGB;
    if (Bitmap.GetPixelFormat() == format)
        return &Bitmap;
    if (Depth == 1) {
        TRGB c0{}, c1{};
        Owned = _ConvertTo1bitEx(Bitmap, c0, c1);
        if (Owned) {
            TwoColours = {c0, c1};
            if (Bitmap.GetHasAlphaChannel())
                Owned->GetAlphaChannel()->Assign(Bitmap.GetAlphaChannel());
            return Owned.get();
        }
    }
    Owned = std::make_unique<TCVBitmap>();
    Owned->Assign(&Bitmap);
    if (Owned->IsEmpty() || !Owned->ConvertToPixelFormat(format))
        return nullptr;
    return Owned.get();
}

// One directory entry as written.
TDirEntry EntryFor(int32_t Width, int32_t Height, int32_t Depth, int64_t Size, int64_t Offset)
{
    TDirEntry e;
    // 256 is stored as 0, as readers take it.
    e.Width = static_cast<uint8_t>(Width & 0xFF);
    e.Height = static_cast<uint8_t>(Height & 0xFF);
    if (Depth == 24 || Depth == 32) {
        e.Planes = 1;
        e.BitCount = static_cast<uint16_t>(Depth);
    } else {
        e.ColourCount = static_cast<uint8_t>(std::min(1 << Depth, 255));
    }
    e.Size = static_cast<uint32_t>(Size);
    e.Offset = static_cast<uint32_t>(Offset);
    return e;
}

std::vector<uint8_t> HeaderAndDirectory(const std::vector<TDirEntry>& Directory)
{
    qm::RecordWriter w;
    w.WriteU16(0);
    w.WriteU16(fkIcon);
    w.WriteU16(static_cast<uint16_t>(Directory.size()));
    for (const TDirEntry& e : Directory)
        AppendEntry(w, e);
    return w.Take();
}

// Writes the pictures of one file, one at a time, and the directory at the end.
class TIconFileWriter
{
public:
    TIconFileWriter(TStream* Stream, TProgressRec& Progress, int32_t Pictures)
        : FStream(Stream), FProgress(Progress), FStart(Stream->GetPosition())
    {
        FProgress.PercentFactor = Pictures > 0 ? 100.0 / Pictures : 0.0;
        FProgress.Done = 0;
        // The directory's place, written again once the pictures are known.
        const std::vector<uint8_t> placeholder =
            HeaderAndDirectory(std::vector<TDirEntry>(static_cast<size_t>(Pictures)));
        Put(placeholder.data(), static_cast<int64_t>(placeholder.size()));
    }

    // False when the writer is to stop: a short write, or the abort flag before picture Index.
    bool Next(int32_t Index)
    {
        if (FShortWrite)
            return false;
        return !qm::ReportProgress(FProgress, Index);
    }

    // Writes one picture of Depth from Bitmap (cv1g for depth 1, with the colours of its clear and set bits in
    // TwoColours; else cv24RGB) and lists it.
    void WritePicture(TCVBitmap& Bitmap, int32_t Depth, bool Masked, const std::vector<TRGB>& TwoColours,
                      std::vector<TRGB>& Palette);

    // The directory of the pictures written, unless a write was short; the stream is left at the end.
    void Finish()
    {
        if (FShortWrite)
            return;
        const int64_t end = FStream->GetPosition();
        const std::vector<uint8_t> bytes = HeaderAndDirectory(FDirectory);
        FStream->SetPosition(FStart);
        // Fewer pictures than planned (a stop by the abort flag): the directory shrinks, and the placeholder
        // entries left behind it are unused bytes.
        Put(bytes.data(), static_cast<int64_t>(bytes.size()));
        FStream->SetPosition(end);
    }

private:
    // Every write goes through SafeStreamWrite. A short one sets the abort flag and stops the writer; its own
    // flag tells it apart from a stop asked by the owner, after which the directory is still written.
    bool Put(const void* Bytes, int64_t Count)
    {
        if (FShortWrite)
            return false;
        SafeStreamWrite(FStream, FShortWrite, Bytes, static_cast<int32_t>(Count));
        if (FShortWrite)
            qm::SetAborted(FProgress);
        return !FShortWrite;
    }
    bool PutInfoHeader(int32_t Width, int32_t Height, int32_t Depth);
    bool PutPalette(const std::vector<TRGB>& Palette);
    bool PutColourRows(TCVBitmap& Bitmap, int32_t Depth, const TCVQuantizer* Quantizer, int32_t FirstColour);
    bool PutAndMask(TCVBitmap& Bitmap, bool Masked);

    TStream* FStream;
    TProgressRec& FProgress;
    int64_t FStart;
    std::atomic<bool> FShortWrite{false};
    std::vector<TDirEntry> FDirectory;
};

bool TIconFileWriter::PutInfoHeader(int32_t Width, int32_t Height, int32_t Depth)
{
    qm::TDIBInfoHeader h;
    h.biSize = kInfoHeaderSize;
    h.biWidth = Width;
    h.biHeight = Height * 2;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(Depth);
    h.biCompression = qm::bmp::bcNone;
    // The colour rows and the AND mask, both padded.
    if (Depth != 24 && Depth != 32)
        h.biSizeImage = static_cast<uint32_t>(Height * (PaddedRowBytes(Width, Depth) + PaddedRowBytes(Width, 1)));
    // Icons carry no resolution: readers expect 0 here.
    std::array<uint8_t, kInfoHeaderSize> bytes{};
    qm::WriteDIBInfoHeader(h, bytes.data());
    return Put(bytes.data(), kInfoHeaderSize);
}

bool TIconFileWriter::PutPalette(const std::vector<TRGB>& Palette)
{
    std::vector<uint8_t> bytes;
    for (const TRGB& c : Palette)
        bytes.insert(bytes.end(), {c.b, c.g, c.r, 0});
    return Put(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Bottom-up rows: as stored for 1 and 24 bits, with the alpha byte for 32, palette indices for 4 and 8 (the
// quantiser's index from FirstColour on; index 0, black, for pixels not wholly opaque).
bool TIconFileWriter::PutColourRows(TCVBitmap& Bitmap, int32_t Depth, const TCVQuantizer* Quantizer,
                                    int32_t FirstColour)
{
    const int32_t width = Bitmap.GetWidth();
    const int64_t rowBytes = PaddedRowBytes(width, Depth);
    TCVBitmap* alpha = Bitmap.GetHasAlphaChannel() ? Bitmap.GetAlphaChannel() : nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int32_t y = Bitmap.GetHeight() - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* src = Bitmap.GetScanLine(y);
        const uint8_t* a = alpha != nullptr ? alpha->GetScanLine(y) : nullptr;
        if (Depth == 1 || Depth == 24) {
            // The picture's own bytes; the padding stays zero.
            std::memcpy(row.data(), src, static_cast<size_t>((int64_t{width} * Depth + 7) / 8));
        } else if (Depth == 32) {
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(&row[4 * static_cast<size_t>(x)], src + 3 * static_cast<size_t>(x), 3);
                row[4 * static_cast<size_t>(x) + 3] = a != nullptr ? a[x] : 255;
            }
        } else {
            const int32_t last = (1 << Depth) - 1 - FirstColour; // the quantiser's last colour
            for (int32_t x = 0; x < width; ++x) {
                int32_t index = 0;
                if (a == nullptr || a[x] == 255) {
                    TRGB c;
                    std::memcpy(&c, src + 3 * static_cast<size_t>(x), 3);
                    // A colour the quantiser does not know (-1) takes its first entry rather than the black.
                    index = std::clamp(Quantizer->GetRGBIndex(c), 0, last) + FirstColour;
                }
                if (Depth == 8)
                    row[static_cast<size_t>(x)] = static_cast<uint8_t>(index);
                else
                    row[static_cast<size_t>(x) >> 1] |= static_cast<uint8_t>((x & 1) != 0 ? index : index << 4);
            }
        }
        if (!Put(row.data(), rowBytes))
            return false;
    }
    return true;
}

// A set bit for every pixel whose alpha is below 255, except where Masked is false (24 bits asked), which keeps the
// picture opaque.
bool TIconFileWriter::PutAndMask(TCVBitmap& Bitmap, bool Masked)
{
    const int32_t width = Bitmap.GetWidth();
    const int64_t rowBytes = PaddedRowBytes(width, 1);
    TCVBitmap* alpha = Bitmap.GetHasAlphaChannel() && Masked ? Bitmap.GetAlphaChannel() : nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int32_t y = Bitmap.GetHeight() - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        if (alpha != nullptr) {
            const uint8_t* a = alpha->GetScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                if (a[x] < 255)
                    row[static_cast<size_t>(x) >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        if (!Put(row.data(), rowBytes))
            return false;
    }
    return true;
}

void TIconFileWriter::WritePicture(TCVBitmap& Bitmap, int32_t Depth, bool Masked, const std::vector<TRGB>& TwoColours,
                                   std::vector<TRGB>& Palette)
{
    const int64_t offset = FStream->GetPosition();
    std::unique_ptr<TCVQuantizer> quantizer;
    std::vector<TRGB> written;
    int32_t first = 0;
    if (Depth == 1) {
        written = TwoColours;
    } else if (Depth == 4 || Depth == 8) {
        // A picture with transparent pixels keeps entry 0 black for them; the quantiser fills the other entries
        // (all of them for an opaque picture), with the picture's own colours or grey levels where they fit.
        const int32_t colours = 1 << Depth;
        first = HasTransparency(Bitmap) ? 1 : 0;
        Palette.assign(static_cast<size_t>(colours), kBlack);
        quantizer = std::make_unique<TCVQuantizer>(Bitmap, std::span<TRGB>(Palette).first(colours - first),
                                                   colours - first, TCVGreyPalette::ExactFirst);
        written.assign(static_cast<size_t>(first), kBlack);
        written.insert(written.end(), Palette.begin(), Palette.end() - first);
    }
    if (!PutInfoHeader(Bitmap.GetWidth(), Bitmap.GetHeight(), Depth) || !PutPalette(written) ||
        !PutColourRows(Bitmap, Depth, quantizer.get(), first) || !PutAndMask(Bitmap, Masked))
        return;
    FDirectory.push_back(
        EntryFor(Bitmap.GetWidth(), Bitmap.GetHeight(), Depth, FStream->GetPosition() - offset, offset - FStart));
}

bool Writable(int32_t Width, int32_t Height)
{
    return Width > 0 && Height > 0 && Width <= kMaxSide && Height <= kMaxSide;
}

} // namespace
} // namespace qm::ico_writer

void ICOWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    std::span<const TSize> Sizes, std::span<const int32_t> BitCounts)
{
    // Only sizes the directory can hold are written.
    std::vector<std::pair<TSize, int32_t>> pictures;
    for (size_t i = 0; i < Sizes.size(); ++i)
        if (qm::ico_writer::Writable(Sizes[i].cx, Sizes[i].cy))
            pictures.emplace_back(Sizes[i], i < BitCounts.size() ? BitCounts[i] : 0);
    qm::ico_writer::TIconFileWriter writer(Stream, Progress, static_cast<int32_t>(pictures.size()));
    // ColorMap holds the palettes this writer makes.
    Params.ColorMap.clear();
    const TResampleFilter filter = Bitmap.GetPixelFormat() == cv1g ? rfNone : rfFastLinear;
    for (size_t i = 0; i < pictures.size() && writer.Next(static_cast<int32_t>(i)); ++i) {
        const auto [size, asked] = pictures[i];
        const int32_t depth = qm::ico_writer::ResolveDepth(asked, Bitmap, Params);
        TCVBitmap resampled;
        resampled.Assign(&Bitmap);
        if (resampled.GetWidth() != size.cx || resampled.GetHeight() != size.cy)
            _CVResampleCVBitmap2(resampled, filter, size.cx, size.cy);
        std::unique_ptr<TCVBitmap> converted;
        std::vector<TRGB> twoColours;
        TCVBitmap* source = qm::ico_writer::InFormat(resampled, depth, converted, twoColours);
        if (source == nullptr || source->GetWidth() != size.cx || source->GetHeight() != size.cy) {
            qm::SetAborted(Progress);
            break;
        }
        writer.WritePicture(*source, depth, qm::ico_writer::KeepsMask(asked, depth), twoColours, Params.ColorMap);
    }
    writer.Finish();
}

void ICOWriteStream2(TStream* Stream, std::span<const TICOPicture> Pictures, TProgressRec& Progress)
{
    // Every picture gets its entry: one the directory cannot hold fails the file before anything is written,
    // rather than leave the icon short of a picture.
    const bool writable = std::all_of(Pictures.begin(), Pictures.end(), [](const TICOPicture& p) {
        return p.Bitmap != nullptr && p.Params != nullptr &&
               qm::ico_writer::Writable(p.Bitmap->GetWidth(), p.Bitmap->GetHeight());
    });
    if (!writable) {
        qm::SetAborted(Progress);
        return;
    }
    const std::span<const TICOPicture> pictures = Pictures;
    qm::ico_writer::TIconFileWriter writer(Stream, Progress, static_cast<int32_t>(pictures.size()));
    for (size_t i = 0; i < pictures.size() && writer.Next(static_cast<int32_t>(i)); ++i) {
        TCVBitmap& bitmap = *pictures[i].Bitmap;
        TIOParamsVals& params = *pictures[i].Params;
        params.ColorMap.clear();
        const int32_t depth = qm::ico_writer::ResolveDepth(0, bitmap, params);
        std::unique_ptr<TCVBitmap> converted;
        std::vector<TRGB> twoColours;
        TCVBitmap* source = qm::ico_writer::InFormat(bitmap, depth, converted, twoColours);
        if (source == nullptr) {
            qm::SetAborted(Progress);
            break;
        }
        writer.WritePicture(*source, depth, qm::ico_writer::KeepsMask(0, depth), twoColours, params.ColorMap);
    }
    writer.Finish();
}
