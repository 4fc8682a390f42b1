// The icon and cursor readers and signature tests: the directory, the picture's information header, its colour
// table, colour rows and AND mask.
#include "codecs/ico/ico.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/bmp/bmp.h"
#include "codecs/bmp/bmp_format.h"
#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/page_walks.h"
#include "codecs/common/row_padding.h"
#include "codecs/common/two_colour_table.h"
#include "codecs/ico/ico_format.h"
#include "codecs/params/io_params.h"
#include "codecs/png/png.h"
#include "core/base/bit_counts.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

namespace qm::ico_reader {

using namespace qm::ico;

namespace {

struct THeader
{
    uint16_t Reserved = 0;
    uint16_t Type = 0;
    uint16_t Count = 0;
};

THeader ParseHeader(const uint8_t* Bytes)
{
    qm::RecordReader r(Bytes, kHeaderSize);
    THeader h;
    h.Reserved = r.ReadU16();
    h.Type = r.ReadU16();
    h.Count = r.ReadU16();
    return h;
}

// The directory test both signature tests share; the position is restored.
bool TryStream(TStream* Stream, TFileKind Kind)
{
    const int64_t start = Stream->GetPosition();
    const int64_t size = Stream->GetSize() - start;
    bool ok = false;
    std::array<uint8_t, kHeaderSize> head{};
    if (size > 22 && Stream->Read(head.data(), kHeaderSize) == kHeaderSize) {
        const THeader h = ParseHeader(head.data());
        ok = h.Reserved == 0 && h.Type == Kind && h.Count != 0;
        std::array<uint8_t, kEntrySize> bytes{};
        for (int32_t i = 0; ok && i < h.Count; ++i) {
            if (Stream->Read(bytes.data(), kEntrySize) != kEntrySize) {
                ok = false;
                break;
            }
            const TDirEntry e = ParseEntry(bytes.data());
            const int64_t entryEnd = kHeaderSize + int64_t{kEntrySize} * (i + 1);
            ok = e.Reserved == 0 && e.Size != 0 && e.Offset >= entryEnd;
        }
    }
    Stream->SetPosition(start);
    return ok;
}

// What the picture's information header says.
struct TInfo
{
    int32_t Width = 0;
    int32_t Height = 0; // twice the picture's: colour rows and mask rows
    int32_t BitCount = 0;
    int32_t PelsX = 0;
    int32_t PelsY = 0;
};

bool ReadInfo(TStream* Stream, int64_t Position, TInfo& Info, TProgressRec& Progress)
{
    std::array<uint8_t, kInfoHeaderSize> bytes{};
    if (!qm::SeekWithin(Stream, Position, Progress) || !qm::ReadExact(Stream, bytes.data(), kInfoHeaderSize, Progress))
        return false;
    qm::RecordReader r(bytes);
    r.Seek(qm::bmp::ihWidth);
    Info.Width = r.ReadI32();
    Info.Height = r.ReadI32();
    r.Seek(qm::bmp::ihBitCount);
    Info.BitCount = r.ReadU16();
    r.Seek(qm::bmp::ihXPelsPerMeter);
    Info.PelsX = r.ReadI32();
    Info.PelsY = r.ReadI32();
    return true;
}

// The picture one reader chose: its size, depth, colour count and which background transparent pixels take.
struct TPicture
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Depth = 0;
    int32_t Colours = 0; // entries of the colour table
    TRGB Background = kWhite;
};

// A side from the directory byte: 0 stands for 256.
int32_t EntrySide(uint8_t EntryByte)
{
    return EntryByte != 0 ? EntryByte : 256;
}

// The colour table: ColorMap becomes Colours entries (blue, green, red of each 4-byte entry).
bool ReadColourTable(TStream* Stream, int32_t Colours, TIOParamsVals& Params, TProgressRec& Progress)
{
    Params.ColorMap.clear();
    std::vector<uint8_t> table(static_cast<size_t>(Colours) * 4);
    if (!qm::ReadExact(Stream, table.data(), static_cast<int64_t>(table.size()), Progress))
        return false;
    Params.ColorMap.resize(static_cast<size_t>(Colours));
    for (size_t i = 0; i < Params.ColorMap.size(); ++i)
        Params.ColorMap[i] = TRGB{table[i * 4], table[i * 4 + 1], table[i * 4 + 2]};
    return true;
}

void SetSizes(TIOParamsVals& Params, const TPicture& P)
{
    Params.Width = P.Width;
    Params.Height = P.Height;
    Params.OriginalWidth = P.Width;
    Params.OriginalHeight = P.Height;
}

bool AndBit(const uint8_t* Row, int32_t X)
{
    return (Row[X >> 3] & (0x80 >> (X & 7))) != 0;
}

// The pixels of one picture: colour rows and AND mask, both bottom-up, into the bitmap and the alpha mask.
class TPixelDecoder
{
public:
    TPixelDecoder(TStream* Stream, TCVBitmap& Bitmap, const TPicture& P, TCVMask* Alpha, TProgressRec& Progress)
        : FStream(Stream), FBitmap(Bitmap), FP(P), FAlpha(Alpha), FProgress(Progress),
          FColourRow(PaddedRowBytes(P.Width, P.Depth)), FAndRow(PaddedRowBytes(P.Width, 1))
    {
    }

    void Decode(const std::vector<TRGB>& Map)
    {
        FProgress.PercentFactor = 100.0 / FP.Height;
        FProgress.Done = 0;
        switch (FP.Depth) {
        case 1:
            if (qm::IsBlackAndWhite(Map))
                Decode1(qm::WhiteFirst(Map));
            else
                DecodeIndexed(Map);
            break;
        case 4:
        case 8:
            DecodeIndexed(Map);
            break;
        case 24:
            Decode24();
            break;
        case 32:
            Decode32();
            break;
        default:
            break;
        }
    }

private:
    // Colour rows or a mask shorter than the header says fail the load through the abort flag: rows made up as
    // zero would pass for the file's picture.
    std::vector<uint8_t> ReadBlock(int64_t RowBytes)
    {
        std::vector<uint8_t> block(static_cast<size_t>(RowBytes * FP.Height));
        qm::ReadExact(FStream, block.data(), static_cast<int64_t>(block.size()), FProgress);
        return block;
    }

    const uint8_t* StoredRow(const std::vector<uint8_t>& Block, int64_t RowBytes, int32_t Y) const
    {
        // Row Y from the top is stored Height - 1 - Y rows from the start.
        return Block.data() + static_cast<size_t>(RowBytes * (FP.Height - 1 - Y));
    }

    bool Report(int32_t Y) { return qm::ReportProgress(FProgress, Y + 1); }

    // Black and white: the bits as they are, inverted when the table holds white first (a set bit is white).
    void Decode1(bool WhiteFirst)
    {
        const std::vector<uint8_t> colours = ReadBlock(FColourRow);
        const std::vector<uint8_t> andMask = ReadBlock(FAndRow);
        const bool invert = qm::IsWhite(FP.Background);
        const size_t copy = static_cast<size_t>(std::min<int64_t>(FColourRow, FBitmap.GetRowLen()));
        for (int32_t y = 0; y < FP.Height; ++y) {
            uint8_t* row = FBitmap.GetScanLine(y);
            std::memcpy(row, StoredRow(colours, FColourRow, y), copy);
            if (WhiteFirst)
                for (size_t i = 0; i < copy; ++i)
                    row[i] = static_cast<uint8_t>(~row[i]);
            const uint8_t* andRow = StoredRow(andMask, FAndRow, y);
            for (int32_t x = 0; x < FP.Width; ++x) {
                if (!AndBit(andRow, x))
                    continue;
                if (FAlpha != nullptr)
                    FAlpha->GetScanLine(y)[x] = 0;
                // Against a white background the transparent black turns white (and a white one black).
                if (invert)
                    row[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
            }
            if (Report(y))
                return;
        }
    }

    uint8_t IndexAt(const uint8_t* Row, int32_t X) const
    {
        switch (FP.Depth) {
        case 8:
            return Row[X];
        case 4:
            return (X & 1) != 0 ? Row[X >> 1] & 0x0F : Row[X >> 1] >> 4;
        default:
            return (Row[X >> 3] >> (7 - (X & 7))) & 1;
        }
    }

    void DecodeIndexed(const std::vector<TRGB>& Map)
    {
        const std::vector<uint8_t> colours = ReadBlock(FColourRow);
        const std::vector<uint8_t> andMask = ReadBlock(FAndRow);
        for (int32_t y = 0; y < FP.Height; ++y) {
            const uint8_t* src = StoredRow(colours, FColourRow, y);
            const uint8_t* andRow = StoredRow(andMask, FAndRow, y);
            uint8_t* dst = FBitmap.GetScanLine(y);
            for (int32_t x = 0; x < FP.Width; ++x) {
                TRGB c = FP.Background;
                if (AndBit(andRow, x)) {
                    if (FAlpha != nullptr)
                        FAlpha->GetScanLine(y)[x] = 0;
                } else {
                    const uint8_t index = IndexAt(src, x);
                    // A cursor's table may be shorter than its depth allows: an index past it is black.
                    c = index < Map.size() ? Map[index] : kBlack;
                }
                std::memcpy(dst + 3 * static_cast<size_t>(x), &c, 3);
            }
            if (Report(y))
                return;
        }
    }

    void Decode24()
    {
        const std::vector<uint8_t> colours = ReadBlock(FColourRow);
        const size_t bytes = static_cast<size_t>(FP.Width) * 3;
        for (int32_t y = 0; y < FP.Height; ++y) {
            std::memcpy(FBitmap.GetScanLine(y), StoredRow(colours, FColourRow, y), bytes);
            if (Report(y))
                return;
        }
    }

    void Decode32()
    {
        const std::vector<uint8_t> colours = ReadBlock(FColourRow);
        bool anyAlpha = false;
        for (int32_t y = 0; y < FP.Height; ++y) {
            const uint8_t* src = StoredRow(colours, FColourRow, y);
            uint8_t* dst = FBitmap.GetScanLine(y);
            uint8_t* alpha = FAlpha != nullptr ? FAlpha->GetScanLine(y) : nullptr;
            for (int32_t x = 0; x < FP.Width; ++x) {
                std::memcpy(dst + 3 * static_cast<size_t>(x), src + 4 * static_cast<size_t>(x), 3);
                anyAlpha = anyAlpha || src[4 * x + 3] != 0;
                if (alpha != nullptr)
                    alpha[x] = src[4 * x + 3];
            }
            if (Report(y))
                return;
        }
        // Pictures made before alpha bytes were in use leave them 0 and carry their transparency in the AND mask.
        if (FAlpha == nullptr || anyAlpha || qm::StreamBytesLeft(FStream) < FAndRow * FP.Height)
            return;
        const std::vector<uint8_t> andMask = ReadBlock(FAndRow);
        for (int32_t y = 0; y < FP.Height; ++y) {
            const uint8_t* andRow = StoredRow(andMask, FAndRow, y);
            uint8_t* alpha = FAlpha->GetScanLine(y);
            for (int32_t x = 0; x < FP.Width; ++x)
                alpha[x] = AndBit(andRow, x) ? 0 : 255;
        }
    }

    TStream* FStream;
    TCVBitmap& FBitmap;
    const TPicture& FP;
    TCVMask* FAlpha;
    TProgressRec& FProgress;
    int64_t FColourRow;
    int64_t FAndRow;
};

// Allocation through the guard, the alpha mask, then the decoder of the depth. False when the picture cannot
// be allocated (the abort flag is then set).
bool ReadPixels(TStream* Stream, TCVBitmap& Bitmap, const TPicture& P, const TIOParamsVals& Params,
                TProgressRec& Progress, std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha)
{
    // Black-and-white 1-bit pictures keep their bits; the decoders of other depths and tables write colours.
    const TCVPixelFormat format = P.Depth == 1 && qm::IsBlackAndWhite(Params.ColorMap) ? cv1g : cv24RGB;
    qm::TCodecAllocation request;
    request.Width = P.Width;
    request.Height = P.Height;
    request.BitsPerPixel = CVPixelFormatBitCount[format];
    request.BytesLeft = qm::StreamBytesLeft(Stream);
    request.MaxExpansion = qm::kRawDataExpansion * std::max(1, 24 / std::clamp(P.Depth, 1, 24));
    if (!qm::CheckCodecAllocation(Progress, request))
        return false;
    if (!Bitmap.Allocate(P.Width, P.Height, format)) {
        qm::SetAborted(Progress);
        return false;
    }
    qm::ClearBitmapRows(Bitmap);
    TCVMask* alpha = nullptr;
    if (!IgnoreAlpha) {
        alpha = qm::StartOpaqueMask(AlphaMask, P.Width, P.Height, Progress);
        if (alpha == nullptr)
            return false;
        alpha->Full = false;
    }
    qm::TAccessScope access(Bitmap, TCVDataAccess{cvdWrite});
    TPixelDecoder(Stream, Bitmap, P, alpha, Progress).Decode(Params.ColorMap);
    return true;
}

void SetResolution(TIOParamsVals& Params, const TInfo& Info)
{
    Params.SetDpiX(qm::bmp::DpiFromPelsPerMeter(Info.PelsX, gDefaultDPIX));
    Params.SetDpiY(qm::bmp::DpiFromPelsPerMeter(Info.PelsY, gDefaultDPIY));
}

// The directory's next entries up to Entries in all, read exactly from the stream's position; false with the
// abort flag set when cut.
bool ReadDirectory(TStream* Stream, int32_t Entries, std::vector<TDirEntry>& Directory, TProgressRec& Progress)
{
    const size_t first = Directory.size();
    if (static_cast<size_t>(Entries) <= first)
        return true;
    std::vector<uint8_t> bytes((static_cast<size_t>(Entries) - first) * kEntrySize);
    if (!qm::ReadExact(Stream, bytes.data(), static_cast<int64_t>(bytes.size()), Progress))
        return false;
    for (size_t i = 0; i < bytes.size(); i += kEntrySize)
        Directory.push_back(ParseEntry(bytes.data() + i));
    return true;
}

int32_t DepthFromEntry(const TDirEntry& E)
{
    if (E.BitCount != 0)
        return E.BitCount;
    return E.ColourCount != 0 ? _NColToBitsPixel(E.ColourCount) : 24;
}

void ListSizes(const std::vector<TDirEntry>& Directory, TIOParamsVals& Params)
{
    Params.ICO_Sizes.fill(TSize{});
    Params.ICO_BitCount.fill(0);
    size_t listed = 0;
    for (size_t i = 0; i < std::min<size_t>(Directory.size(), IOMaxICOImages); ++i) {
        const TDirEntry& e = Directory[i];
        Params.ICO_Sizes[listed] = TSize{EntrySide(e.Width), EntrySide(e.Height)};
        Params.ICO_BitCount[listed] = DepthFromEntry(e);
        ++listed;
    }
}

// Sets the sample layout of a depth: up to 8 bits one sample of that depth; 32 bits four samples of 8; others
// three of 8.
void SetSampleLayout(TIOParamsVals& Params, int32_t Depth)
{
    if (Depth <= 8) {
        Params.BitsPerSample = Depth;
        Params.SamplesPerPixel = 1;
    } else {
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = Depth == 32 ? 4 : 3;
    }
}

// The header and the directory up to the picture wanted (at least MinEntries of it); false when the stream
// cannot give them (the abort flag is set) or the index lies outside the file (nothing failed, nothing changed).
bool ReadHeaderAndDirectory(TStream* Stream, int32_t Index, int32_t MinEntries, THeader& H,
                            std::vector<TDirEntry>& Directory, TProgressRec& Progress)
{
    std::array<uint8_t, kHeaderSize> head{};
    if (!qm::ReadExact(Stream, head.data(), kHeaderSize, Progress))
        return false;
    H = ParseHeader(head.data());
    if (Index < 0 || Index >= H.Count)
        return false;
    // Entries a read of an earlier page kept are not read again.
    if (!Directory.empty() &&
        !qm::SeekWithin(Stream, Stream->GetPosition() + static_cast<int64_t>(Directory.size()) * kEntrySize, Progress))
        return false;
    return ReadDirectory(Stream, std::min<int32_t>(H.Count, std::max(Index + 1, MinEntries)), Directory, Progress);
}

void Finish(std::unique_ptr<TCVMask>& AlphaMask, bool FreeFull)
{
    if (!AlphaMask)
        return;
    AlphaMask->SyncFull();
    if (FreeFull && AlphaMask->Full)
        AlphaMask.reset();
    else
        AlphaMask->SyncRect();
}

// An entry stored as a PNG file (the usual form of 256-pixel icons), at the stream's position: the PNG reader
// decodes it into cv1g or cv24RGB, and its alpha channel moves to AlphaMask as the other entries' transparency.
void ReadPngEntry(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress,
                  std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha)
{
    const bool native = Params.IsNativePixelFormat;
    Params.IsNativePixelFormat = false;
    ReadPNGStream(Stream, Bitmap, Params, Progress, Preview);
    Params.IsNativePixelFormat = native;
    if (Preview || !Bitmap.GetHasAlphaChannel())
        return;
    if (!IgnoreAlpha && qm::StartOpaqueMask(AlphaMask, Bitmap.GetWidth(), Bitmap.GetHeight(), Progress) != nullptr) {
        TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
            std::memcpy(AlphaMask->GetScanLine(y), alpha.GetScanLine(y), static_cast<size_t>(Bitmap.GetWidth()));
        Finish(AlphaMask, true);
    }
    Bitmap.RemoveAlphaChannel(false, 0);
}

} // namespace
} // namespace qm::ico_reader

bool ICOTryStream(TStream* Stream)
{
    return qm::ico_reader::TryStream(Stream, qm::ico::fkIcon);
}

bool CURTryStream(TStream* Stream)
{
    return qm::ico_reader::TryStream(Stream, qm::ico::fkCursor);
}

int32_t _EnumICOImStream(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    std::array<uint8_t, qm::ico::kHeaderSize> head{};
    const bool whole = Stream->Read(head.data(), qm::ico::kHeaderSize) == qm::ico::kHeaderSize;
    Stream->SetPosition(start);
    return whole ? qm::ico_reader::ParseHeader(head.data()).Count : 0;
}

void ICOReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress,
                   std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha)
{
    const int64_t start = Stream->GetPosition();
    std::array<uint8_t, 2> signature{};
    if (Stream->Read(signature.data(), 2) == 2 && signature[0] == qm::bmp::kSignature0 &&
        signature[1] == qm::bmp::kSignature1) {
        Stream->SetPosition(start);
        BMPReadStream(Stream, Bitmap, Stream->GetSize() - start, Params, Progress, Preview, false, AlphaMask,
                      IgnoreAlpha);
        return;
    }
    Stream->SetPosition(start);
    qm::ico_reader::THeader h;
    // A load of many entries reads the directory once: each entry's read takes what the ones before it read.
    std::vector<qm::ico::TDirEntry> own;
    auto* kept = qm::TPageWalkScope::KeptWalk<std::vector<qm::ico::TDirEntry>>(Stream, start);
    std::vector<qm::ico::TDirEntry>& directory = kept != nullptr ? *kept : own;
    if (!qm::ico_reader::ReadHeaderAndDirectory(Stream, Params.ICO_ImageIndex, IOMaxICOImages, h, directory, Progress))
        return;
    qm::ico_reader::ListSizes(directory, Params);

    const qm::ico::TDirEntry entry = directory[static_cast<size_t>(Params.ICO_ImageIndex)];
    const int64_t at = qm::AddStreamOffset(start, entry.Offset);
    if (!qm::SeekWithin(Stream, at, Progress))
        return;
    if (IsPNGStream(Stream)) {
        qm::ico_reader::ReadPngEntry(Stream, Bitmap, Params, Preview, Progress, AlphaMask, IgnoreAlpha);
        return;
    }
    qm::ico_reader::TInfo info;
    if (!qm::ico_reader::ReadInfo(Stream, at, info, Progress))
        return;
    qm::ico_reader::SetResolution(Params, info);

    qm::ico_reader::TPicture p;
    p.Depth = info.BitCount != 0 ? info.BitCount : entry.BitCount;
    if (p.Depth == 0 && entry.ColourCount != 0)
        p.Depth = _NColToBitsPixel(entry.ColourCount);
    if (p.Depth == 0) {
        qm::SetAborted(Progress);
        return;
    }
    p.Colours = p.Depth <= 8 ? 1 << p.Depth : 0;
    qm::ico_reader::SetSampleLayout(Params, p.Depth);
    p.Width = qm::ico_reader::EntrySide(entry.Width);
    p.Height = qm::ico_reader::EntrySide(entry.Height);
    // A directory that disagrees with a plausible header gives way to the header.
    if (info.Width > 0 && info.Width != p.Width && info.Width < 2048 && info.Height >= 0 && info.Height < 2048) {
        p.Width = info.Width;
        p.Height = info.Height / 2;
    }
    p.Background = Params.ICO_Background;
    Params.ColorMap.clear();
    if (p.Colours != 0 && !qm::ico_reader::ReadColourTable(Stream, p.Colours, Params, Progress))
        return;
    qm::ico_reader::SetSizes(Params, p);
    if (Preview || p.Width == 0 || p.Height == 0)
        return;
    if (qm::ico_reader::ReadPixels(Stream, Bitmap, p, Params, Progress, AlphaMask, IgnoreAlpha) && !IgnoreAlpha)
        qm::ico_reader::Finish(AlphaMask, true);
}

void CURReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress,
                   std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha)
{
    const int64_t start = Stream->GetPosition();
    qm::ico_reader::THeader h;
    std::vector<qm::ico::TDirEntry> directory;
    if (!qm::ico_reader::ReadHeaderAndDirectory(Stream, Params.CUR_ImageIndex, 0, h, directory, Progress))
        return;
    const qm::ico::TDirEntry& entry = directory.back();
    qm::ico_reader::TInfo info;
    if (!qm::ico_reader::ReadInfo(Stream, qm::AddStreamOffset(start, entry.Offset), info, Progress))
        return;
    qm::ico_reader::SetResolution(Params, info);

    qm::ico_reader::TPicture p;
    p.Width = qm::ico_reader::EntrySide(entry.Width);
    p.Height = qm::ico_reader::EntrySide(entry.Height);
    Params.CUR_XHotSpot = entry.Planes;
    Params.CUR_YHotSpot = entry.BitCount;
    p.Depth = info.BitCount != 0 ? info.BitCount : entry.ColourCount != 0 ? _NColToBitsPixel(entry.ColourCount) : 0;
    if (p.Depth == 0) {
        qm::SetAborted(Progress);
        return;
    }
    // The table has the entry's colour count (255 standing for 256); pictures deeper than 8 bits with no count
    // have no table at all.
    p.Colours = entry.ColourCount == 255 ? 256
                : entry.ColourCount != 0 ? entry.ColourCount
                : p.Depth <= 8           ? 1 << p.Depth
                                         : 0;
    // Cursors of every depth decode as icons do: 24-bit pictures opaque, 32-bit ones with their alpha.
    qm::ico_reader::SetSampleLayout(Params, p.Depth);
    p.Background = Params.CUR_Background;
    if (!qm::ico_reader::ReadColourTable(Stream, p.Colours, Params, Progress))
        return;
    qm::ico_reader::SetSizes(Params, p);
    if (Preview || p.Width == 0 || p.Height == 0)
        return;
    if (qm::ico_reader::ReadPixels(Stream, Bitmap, p, Params, Progress, AlphaMask, IgnoreAlpha) && !IgnoreAlpha)
        qm::ico_reader::Finish(AlphaMask, false);
}
